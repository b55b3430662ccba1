#include "json/Value.h"

#include "platform/foundation/Text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>

namespace json {

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool asciiKeyEquals(std::u16string_view key, std::string_view ascii)
{
    return key.size() == ascii.size()
        && std::equal(
            ascii.begin(), ascii.end(), key.begin(), [](char a, char16_t k) { return char16_t(a) == k; });
}

// A slot in a table of `slotCount` (a power of two) for `key`, from a cheap summary of it: its
// length and its first and last code units, which differ for most unequal keys.
std::size_t slotOf(std::u16string_view key, std::size_t slotCount)
{
    std::uint64_t summary
        = key.empty() ? 0 : std::uint64_t {key.size()} << 32 | std::uint64_t {key.front()} << 16 | key.back();
    return static_cast<std::size_t>((summary * 0x9E3779B97F4A7C15) >> 32) & (slotCount - 1);
}

} // namespace

Dictionary::Dictionary(std::vector<Member> members)
    : m_members(std::move(members))
{
    adoptKeys();
    removeRepeatedKeys();
}

Dictionary::Dictionary(std::initializer_list<Member> members)
    : Dictionary(std::vector<Member>(members))
{
}

Dictionary::Dictionary(const Dictionary& other)
    : m_members(other.m_members)
{
    adoptKeys();
}

Dictionary& Dictionary::operator=(const Dictionary& other)
{
    if (this != &other)
        *this = Dictionary(other);
    return *this;
}

// Copies the members' keys, one after another, into one new block and points the keys there.
void Dictionary::adoptKeys()
{
    std::size_t length = 0;
    for (const Member& member : m_members)
        length += member.key.size();
    m_keyStorage = length ? std::make_unique_for_overwrite<char16_t[]>(length) : nullptr;
    char16_t* next = m_keyStorage.get();
    for (Member& member : m_members) {
        std::copy(member.key.begin(), member.key.end(), next);
        member.key = {next, member.key.size()};
        next += member.key.size();
    }
}

// Finds, for each member, the first earlier member with the same key; when there is one, that
// member takes the value and the later one goes. A few members are compared pair by pair; objects of
// up to 64 members (nearly every other object of a real reply) go through a small hash table on the
// stack; larger ones through an index sorted by key, so that a hostile object with many members
// colliding in the table still costs n log n.
void Dictionary::removeRepeatedKeys()
{
    constexpr std::size_t pairwiseLimit = 8, hashedLimit = 64;
    const std::size_t count = m_members.size();
    if (count < 2)
        return;
    std::vector<bool> repeated;
    auto markRepeat = [&](std::size_t first, std::size_t later) {
        if (repeated.empty())
            repeated.resize(count);
        m_members[first].value = std::move(m_members[later].value);
        repeated[later] = true;
    };

    if (count <= pairwiseLimit) {
        for (std::size_t later = 1; later < count; ++later) {
            for (std::size_t first = 0; first < later; ++first) {
                if (m_members[first].key == m_members[later].key) {
                    markRepeat(first, later);
                    break;
                }
            }
        }
    } else if (count <= hashedLimit) {
        // Open addressing over at least twice as many slots as members, each slot the index of a
        // member plus one (0 when free).
        std::array<std::uint8_t, 2 * hashedLimit> slots;
        const std::size_t slotCount = std::bit_ceil(2 * count);
        std::fill_n(slots.begin(), slotCount, 0);
        for (std::size_t later = 0; later < count; ++later) {
            const std::u16string_view key = m_members[later].key;
            for (std::size_t slot = slotOf(key, slotCount);; slot = (slot + 1) % slotCount) {
                if (!slots[slot]) {
                    slots[slot] = static_cast<std::uint8_t>(later + 1);
                    break;
                }
                if (std::size_t first = slots[slot] - 1u; m_members[first].key == key) {
                    markRepeat(first, later);
                    break;
                }
            }
        }
    } else {
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return m_members[a].key < m_members[b].key; });
        for (std::size_t i = 1; i < count; ++i) {
            std::size_t first = order[i - 1], later = order[i];
            if (m_members[first].key == m_members[later].key) {
                markRepeat(first, later);
                order[i] = first; // a third occurrence also goes to the first place
            }
        }
    }

    if (repeated.empty())
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (repeated[i])
            continue;
        if (kept != i)
            m_members[kept] = std::move(m_members[i]);
        ++kept;
    }
    m_members.erase(m_members.begin() + static_cast<std::ptrdiff_t>(kept), m_members.end());
}

const Value* Dictionary::find(std::string_view key) const
{
    if (!isAscii(key))
        return find(std::u16string_view(foundation::utf8ToUtf16(key)));
    for (const Member& member : m_members) {
        if (asciiKeyEquals(member.key, key))
            return &member.value;
    }
    return nullptr;
}

const Value* Dictionary::find(std::u16string_view key) const
{
    for (const Member& member : m_members) {
        if (member.key == key)
            return &member.value;
    }
    return nullptr;
}

bool Dictionary::operator==(const Dictionary& other) const
{
    if (size() != other.size())
        return false;
    return std::all_of(m_members.begin(), m_members.end(), [&](const Member& member) {
        const Value* otherValue = other.find(member.key);
        return otherValue && *otherValue == member.value;
    });
}

} // namespace json
