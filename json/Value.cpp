/*
 * Builds, copies, compares and looks up JSON value trees whose strings, elements and members lie
 * in one arena per tree. A `Value`, `Array` or `Dictionary` either owns its arena and destroys it
 * when it goes, or is a non-owning view into another owner's tree. Empty strings, arrays and
 * dictionaries point to shared static sentinels and need no arena. Each copy takes two passes:
 * `bytesToCopy` sizes the whole tree, one arena of that size is made, and `copiedInto` rebuilds
 * the tree in it from non-owning parts, so only the root owns. Dictionaries built here then drop
 * repeated keys with `removeRepeatedKeys`.
 */
#include "json/Value.h"

#include "platform/foundation/Text.h"
#include "json/Arena.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>
#include <utility>

namespace json {

// Its arena is null. No value owns it, since an empty string never sets ownership.
const Value::StringNode Value::kEmptyStringNode {nullptr};
const Array Value::kEmptyArray;
const Dictionary Value::kEmptyDictionary;

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool asciiKeyEquals(std::u16string_view key, std::string_view ascii)
{
    // Each ASCII byte is compared with the code unit of the same number, so no UTF-16 copy of the
    // key is made.
    return key.size() == ascii.size()
        && std::equal(
            ascii.begin(), ascii.end(), key.begin(), [](char a, char16_t k) { return char16_t(a) == k; });
}

// A slot in a table of `slotCount` (a power of two) for `key`, from a cheap summary of it: its
// length and its first and last code units, which differ for most unequal keys.
std::size_t slotOf(std::u16string_view key, std::size_t slotCount)
{
    // The length sits above bit 32, the first unit in bits 16 to 31 and the last in the low 16, so
    // "ab" gives 0x2'0061'0062. Keys with equal summaries, such as "acb" and "adb", start at the
    // same slot and are told apart by the full comparison while probing.
    std::uint64_t summary
        = key.empty() ? 0 : std::uint64_t {key.size()} << 32 | std::uint64_t {key.front()} << 16 | key.back();
    // The multiplication mixes the bits upward. Taking bits from 32 on and masking with `slotCount
    // - 1` picks a slot, which covers the table only when `slotCount` is a power of two.
    return static_cast<std::size_t>((summary * 0x9E3779B97F4A7C15) >> 32) & (slotCount - 1);
}

std::size_t bytesForUnits(std::size_t units)
{
    // Rounds the 2 bytes per unit up to a multiple of `Arena::kAlignment`, and the mask needs that
    // alignment to be a power of two. For example, 5 units are 10 bytes, rounded up to the next
    // multiple of the alignment.
    return (2 * units + Arena::kAlignment - 1) & ~(Arena::kAlignment - 1);
}

// `units` copied into `arena`.
std::u16string_view copiedUnits(std::u16string_view units, Arena& arena)
{
    if (units.empty())
        return {};
    auto* copy = static_cast<char16_t*>(arena.allocate(2 * units.size()));
    std::copy(units.begin(), units.end(), copy);
    return {copy, units.size()};
}

} // namespace

// --- Value

Value::Value(std::u16string_view string)
    : m_kind(Kind::String)
{
    // An empty string shares the static node and owns nothing. Any other string gets an arena of
    // its own, sized for the node header plus its units, and the node records that arena so
    // `releaseTree` can find it.
    m_length = static_cast<std::uint32_t>(string.size());
    if (string.empty()) {
        m_payload.string = &kEmptyStringNode;
        return;
    }
    Arena* arena = Arena::create(sizeof(StringNode) + 2 * string.size());
    auto* node = new (arena->allocate(sizeof(StringNode) + 2 * string.size())) StringNode {arena};
    std::copy(string.begin(), string.end(), const_cast<char16_t*>(node->units()));
    m_payload.string = node;
    m_ownsTree = true;
}

Value::Value(Array array)
    : m_kind(Kind::Array)
{
    m_payload.array = &kEmptyArray;
    if (array.empty())
        return;
    // An array that does not own its arena is a view into another tree that may go first, so its
    // contents are copied into a new arena.
    if (!array.m_ownsArena) {
        adoptCopyOf(Value(Parts {{.array = &array}, 0, Kind::Array}));
        return;
    }
    // The array's arena becomes this value's, with the array's description in it.
    Arena* arena = array.m_arena;
    m_payload.array
        = new (arena->allocate(sizeof(Array))) Array(array.m_elements, array.m_size, arena, false);
    m_ownsTree = true;
    // The description placed in the arena does not own it; this value does. The argument is
    // disowned and emptied so that its destructor leaves the arena alone.
    array.m_ownsArena = false;
    array = Array();
}

Value::Value(Dictionary dictionary)
    : m_kind(Kind::Dictionary)
{
    m_payload.dictionary = &kEmptyDictionary;
    if (dictionary.empty())
        return;
    if (!dictionary.m_ownsArena) {
        adoptCopyOf(Value(Parts {{.dictionary = &dictionary}, 0, Kind::Dictionary}));
        return;
    }
    Arena* arena = dictionary.m_arena;
    m_payload.dictionary = new (arena->allocate(sizeof(Dictionary)))
        Dictionary(dictionary.m_members, dictionary.m_size, arena, false);
    m_ownsTree = true;
    dictionary.m_ownsArena = false;
    dictionary = Dictionary();
}

Value::Value(const Value& other)
    : m_payload(other.m_payload)
    , m_length(other.m_length)
    , m_kind(other.m_kind)
{
    // `adoptCopyOf` replaces the fields copied above and copies any arena-backed contents, so the
    // two values never share a tree.
    adoptCopyOf(other);
}

Value& Value::operator=(const Value& other)
{
    if (this != &other)
        *this = Value(other);
    return *this;
}

Value::Value(Value&& other) noexcept
    : m_payload(other.m_payload)
    , m_length(other.m_length)
    , m_kind(other.m_kind)
    , m_ownsTree(other.m_ownsTree)
{
    // The source becomes a non-owning null, so only this value releases the tree.
    other.m_kind = Kind::Null;
    other.m_ownsTree = false;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this != &other) {
        if (m_ownsTree)
            releaseTree();
        m_payload = other.m_payload;
        m_length = other.m_length;
        m_kind = other.m_kind;
        m_ownsTree = other.m_ownsTree;
        other.m_kind = Kind::Null;
        other.m_ownsTree = false;
    }
    return *this;
}

void Value::adoptCopyOf(const Value& value)
{
    m_ownsTree = false;
    m_kind = value.m_kind;
    m_length = value.m_length;
    m_payload = value.m_payload;
    // Only a non-empty string, array or dictionary needs an arena. Empty ones are pointed at the
    // static sentinels, so the copy keeps no pointer into the source's tree.
    const bool needsArena = (m_kind == Kind::String && m_length != 0)
        || (m_kind == Kind::Array && !value.m_payload.array->empty())
        || (m_kind == Kind::Dictionary && !value.m_payload.dictionary->empty());
    if (!needsArena) {
        if (m_kind == Kind::String)
            m_payload.string = &kEmptyStringNode;
        else if (m_kind == Kind::Array)
            m_payload.array = &kEmptyArray;
        else if (m_kind == Kind::Dictionary)
            m_payload.dictionary = &kEmptyDictionary;
        return;
    }
    // This is two passes over the same tree: first the byte count, then the copy into one arena of
    // that size.
    Arena* arena = Arena::create(bytesToCopy(value));
    const Parts copy = copiedInto(value, *arena);
    m_payload = copy.payload;
    m_ownsTree = true;
}

void Value::releaseTree()
{
    // The root's string node or its array or dictionary description records the arena it lies in,
    // and destroying that arena frees the whole tree at once.
    Arena* arena = nullptr;
    switch (m_kind) {
    case Kind::String:
        arena = m_payload.string->arena;
        break;
    case Kind::Array:
        arena = m_payload.array->m_arena;
        break;
    case Kind::Dictionary:
        arena = m_payload.dictionary->m_arena;
        break;
    case Kind::Null:
    case Kind::Boolean:
    case Kind::Number:
        break;
    }
    m_ownsTree = false;
    Arena::destroy(arena);
}

std::size_t Value::bytesToCopy(const Value& value)
{
    switch (value.m_kind) {
    case Kind::String:
        return sizeof(StringNode) + bytesForUnits(value.m_length);
    case Kind::Array: {
        // An array adds its description and an element block of one `Value` each, plus,
        // recursively, what each element needs in turn.
        std::size_t bytes = sizeof(Array) + value.m_payload.array->size() * sizeof(Value);
        for (const Value& element : *value.m_payload.array)
            bytes += bytesToCopy(element);
        return bytes;
    }
    case Kind::Dictionary: {
        std::size_t bytes
            = sizeof(Dictionary) + value.m_payload.dictionary->size() * sizeof(Dictionary::Member);
        // Each member adds its key's units, rounded as for strings, plus what its value needs.
        for (const Dictionary::Member& member : *value.m_payload.dictionary)
            bytes += bytesForUnits(member.key.size()) + bytesToCopy(member.value);
        return bytes;
    }
    case Kind::Null:
    case Kind::Boolean:
    case Kind::Number:
        return 0;
    }
    return 0;
}

Value::Parts Value::copiedInto(const Value& value, Arena& arena)
{
    // Starts from the source's parts, so scalars come back unchanged; only non-empty strings,
    // arrays and dictionaries are rebuilt in `arena`.
    Parts parts = value.parts();
    switch (value.m_kind) {
    case Kind::String:
        if (value.m_length != 0) {
            auto* node = new (arena.allocate(sizeof(StringNode) + 2 * value.m_length)) StringNode {&arena};
            std::copy_n(
                value.m_payload.string->units(), value.m_length, const_cast<char16_t*>(node->units()));
            parts.payload.string = node;
        }
        break;
    case Kind::Array: {
        const Array& array = *value.m_payload.array;
        if (array.empty())
            break;
        // The description and its elements are one block: the elements begin right after the
        // `Array` object (`copy + 1`), and the description is built last, once the elements exist.
        auto* copy = static_cast<Array*>(arena.allocate(sizeof(Array) + array.size() * sizeof(Value)));
        auto* elements = reinterpret_cast<Value*>(copy + 1);
        for (std::size_t i = 0; i < array.size(); ++i)
            new (&elements[i]) Value(copiedInto(array[i], arena));
        parts.payload.array = new (copy) Array(elements, array.m_size, &arena, false);
        break;
    }
    case Kind::Dictionary: {
        const Dictionary& dictionary = *value.m_payload.dictionary;
        if (dictionary.empty())
            break;
        auto* copy = static_cast<Dictionary*>(
            arena.allocate(sizeof(Dictionary) + dictionary.size() * sizeof(Dictionary::Member)));
        auto* members = reinterpret_cast<Dictionary::Member*>(copy + 1);
        for (std::size_t i = 0; i < dictionary.size(); ++i) {
            const Dictionary::Member& member = dictionary.m_members[i];
            // Keys are copied into the arena as well, so the copy points at no key storage of the
            // source.
            new (&members[i])
                Dictionary::Member {copiedUnits(member.key, arena), Value(copiedInto(member.value, arena))};
        }
        parts.payload.dictionary = new (copy) Dictionary(members, dictionary.m_size, &arena, false);
        break;
    }
    case Kind::Null:
    case Kind::Boolean:
    case Kind::Number:
        break;
    }
    return parts;
}

const std::u16string* Value::string() const
{
    if (m_kind != Kind::String)
        return nullptr;
    if (m_length == 0) {
        // An empty string has no arena to keep a string in, so one shared empty string serves for
        // all of them.
        static const std::u16string empty;
        return &empty;
    }
    const StringNode* node = m_payload.string;
    // The arena makes the `std::u16string` for this node and keeps it, so the pointer stays valid
    // as long as the tree.
    return &node->arena->keptString(node, [&] { return std::u16string(node->units(), m_length); });
}

bool Value::operator==(const Value& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Null:
        return true;
    case Kind::Boolean:
        return m_payload.boolean == other.m_payload.boolean;
    case Kind::Number:
        // This is a plain double comparison: NaN is unequal to itself, and 0 equals -0.
        return m_payload.number == other.m_payload.number;
    case Kind::String:
        return stringView() == other.stringView();
    case Kind::Array:
        return *m_payload.array == *other.m_payload.array;
    case Kind::Dictionary:
        return *m_payload.dictionary == *other.m_payload.dictionary;
    }
    return false;
}

// --- Array

Array::Array(std::initializer_list<Value> elements)
{
    if (elements.size() == 0)
        return;
    // The arena is sized for the element block plus every element's contents.
    std::size_t bytes = elements.size() * sizeof(Value);
    for (const Value& element : elements)
        bytes += Value::bytesToCopy(element);
    m_arena = Arena::create(bytes);
    m_ownsArena = true;
    auto* copies = static_cast<Value*>(m_arena->allocate(elements.size() * sizeof(Value)));
    for (std::size_t i = 0; i < elements.size(); ++i)
        new (&copies[i]) Value(Value::copiedInto(elements.begin()[i], *m_arena));
    m_elements = copies;
    m_size = static_cast<std::uint32_t>(elements.size());
}

Array::Array(const Array& other)
{
    if (other.empty())
        return;
    // `copy` only views `other`; `adoptCopyOf` makes `owner` the owner of a full copy in a new
    // arena.
    Value copy(Value::Parts {{.array = &other}, 0, Value::Kind::Array});
    Value owner;
    owner.adoptCopyOf(copy);
    // The copy's arena now holds a description of the array; this object takes the arena over.
    const Array& copied = *owner.m_payload.array;
    m_elements = copied.m_elements;
    m_size = copied.m_size;
    m_arena = copied.m_arena;
    m_ownsArena = true;
    // Ownership must be cleared before `owner` goes out of scope, or `owner` would destroy the
    // arena this array now holds.
    owner.m_ownsTree = false;
}

Array& Array::operator=(const Array& other)
{
    if (this != &other)
        *this = Array(other);
    return *this;
}

Array::Array(Array&& other) noexcept
    : m_elements(other.m_elements)
    , m_arena(other.m_arena)
    , m_size(other.m_size)
    , m_ownsArena(other.m_ownsArena)
{
    other.m_elements = nullptr;
    other.m_arena = nullptr;
    other.m_size = 0;
    other.m_ownsArena = false;
}

Array& Array::operator=(Array&& other) noexcept
{
    if (this != &other) {
        // The old arena goes before the new one is taken, and the source is left empty and
        // non-owning.
        if (m_ownsArena)
            Arena::destroy(m_arena);
        m_elements = std::exchange(other.m_elements, nullptr);
        m_arena = std::exchange(other.m_arena, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_ownsArena = std::exchange(other.m_ownsArena, false);
    }
    return *this;
}

Array::~Array()
{
    if (m_ownsArena)
        Arena::destroy(m_arena);
}

bool Array::operator==(const Array& other) const
{
    // Equal when both have the same length and equal elements in the same order.
    return std::equal(begin(), end(), other.begin(), other.end());
}

// --- Dictionary

Dictionary::Dictionary(std::vector<Member> members)
{
    if (members.empty())
        return;
    std::size_t bytes = members.size() * sizeof(Member);
    for (const Member& member : members)
        bytes += bytesForUnits(member.key.size()) + Value::bytesToCopy(member.value);
    m_arena = Arena::create(bytes);
    m_ownsArena = true;
    auto* copies = static_cast<Member*>(m_arena->allocate(members.size() * sizeof(Member)));
    for (std::size_t i = 0; i < members.size(); ++i)
        new (&copies[i]) Member {
            copiedUnits(members[i].key, *m_arena), Value(Value::copiedInto(members[i].value, *m_arena))};
    m_members = copies;
    // Repeats are removed after copying. The places of removed members stay allocated in the arena
    // but fall outside `m_size`.
    m_size = static_cast<std::uint32_t>(removeRepeatedKeys(copies, members.size()));
}

Dictionary::Dictionary(std::initializer_list<Member> members)
    : Dictionary(std::vector<Member>(members))
{
}

Dictionary::Dictionary(const Dictionary& other)
{
    if (other.empty())
        return;
    Value copy(Value::Parts {{.dictionary = &other}, 0, Value::Kind::Dictionary});
    Value owner;
    owner.adoptCopyOf(copy);
    const Dictionary& copied = *owner.m_payload.dictionary;
    m_members = copied.m_members;
    m_size = copied.m_size;
    m_arena = copied.m_arena;
    m_ownsArena = true;
    // Cleared before `owner` goes, so the arena passes to this dictionary, as in the `Array` copy.
    owner.m_ownsTree = false;
}

Dictionary& Dictionary::operator=(const Dictionary& other)
{
    if (this != &other)
        *this = Dictionary(other);
    return *this;
}

Dictionary::Dictionary(Dictionary&& other) noexcept
    : m_members(other.m_members)
    , m_arena(other.m_arena)
    , m_size(other.m_size)
    , m_ownsArena(other.m_ownsArena)
{
    other.m_members = nullptr;
    other.m_arena = nullptr;
    other.m_size = 0;
    other.m_ownsArena = false;
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept
{
    if (this != &other) {
        if (m_ownsArena)
            Arena::destroy(m_arena);
        m_members = std::exchange(other.m_members, nullptr);
        m_arena = std::exchange(other.m_arena, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_ownsArena = std::exchange(other.m_ownsArena, false);
    }
    return *this;
}

Dictionary::~Dictionary()
{
    if (m_ownsArena)
        Arena::destroy(m_arena);
}

// Finds, for each member, the first earlier member with the same key; when there is one, that
// member takes the value and the later one goes. A few members are compared pair by pair; objects of
// up to 64 members (nearly every other object of a real reply) go through a small hash table on the
// stack; larger ones through an index sorted by key, so that a hostile object with many members
// colliding in the table still costs n log n.
std::size_t Dictionary::removeRepeatedKeys(Member* members, std::size_t count)
{
    constexpr std::size_t pairwiseLimit = 8, hashedLimit = 64;
    if (count < 2)
        return count;
    std::vector<bool> repeated;
    // The mark vector is made only at the first repeat, so a dictionary with no repeats allocates
    // nothing here. The later value moves to the first place, and the later member is dropped
    // below.
    auto markRepeat = [&](std::size_t first, std::size_t later) {
        if (repeated.empty())
            repeated.resize(count);
        members[first].value = std::move(members[later].value);
        repeated[later] = true;
    };

    if (count <= pairwiseLimit) {
        // Later members are taken in text order and matched with the earliest member of the same
        // key. With keys A, A, A, both later values move to place 0 in turn, and the last one
        // stays.
        for (std::size_t later = 1; later < count; ++later) {
            for (std::size_t first = 0; first < later; ++first) {
                if (members[first].key == members[later].key) {
                    markRepeat(first, later);
                    break;
                }
            }
        }
    } else if (count <= hashedLimit) {
        // Open addressing over at least twice as many slots as members, each slot the index of a
        // member plus one (0 when free).
        std::array<std::uint8_t, 2 * hashedLimit> slots;
        // Nine members give 18, rounded up to 32 slots; 64 give 128, the whole table. An index
        // plus one of at most 64 fits in a byte.
        const std::size_t slotCount = std::bit_ceil(2 * count);
        std::fill_n(slots.begin(), slotCount, 0);
        for (std::size_t later = 0; later < count; ++later) {
            const std::u16string_view key = members[later].key;
            // Linear probing: a free slot takes this member, and an occupied slot with an equal
            // key marks a repeat. A repeat is never entered, so each key's slot keeps naming its
            // first member.
            for (std::size_t slot = slotOf(key, slotCount);; slot = (slot + 1) % slotCount) {
                if (!slots[slot]) {
                    slots[slot] = static_cast<std::uint8_t>(later + 1);
                    break;
                }
                if (std::size_t first = slots[slot] - 1u; members[first].key == key) {
                    markRepeat(first, later);
                    break;
                }
            }
        }
    } else {
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        // The stable sort keeps equal keys in text order, so each run of one key starts with its
        // earliest member, and each neighbouring pair is (earlier, later).
        std::stable_sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return members[a].key < members[b].key; });
        for (std::size_t i = 1; i < count; ++i) {
            std::size_t first = order[i - 1], later = order[i];
            if (members[first].key == members[later].key) {
                markRepeat(first, later);
                order[i] = first; // a third occurrence also goes to the first place
            }
        }
    }

    if (repeated.empty())
        return count;
    // Closes up the kept members in their order. The later members whose values were moved out are
    // overwritten or left past the returned count.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (repeated[i])
            continue;
        if (kept != i)
            members[kept] = std::move(members[i]);
        ++kept;
    }
    return kept;
}

const Value* Dictionary::find(std::string_view key) const
{
    if (!isAscii(key))
        return find(std::u16string_view(foundation::utf8ToUtf16(key)));
    // A linear scan that gives the first member with this key.
    for (const Member& member : *this) {
        if (asciiKeyEquals(member.key, key))
            return &member.value;
    }
    return nullptr;
}

const Value* Dictionary::find(std::u16string_view key) const
{
    for (const Member& member : *this) {
        if (member.key == key)
            return &member.value;
    }
    return nullptr;
}

bool Dictionary::operator==(const Dictionary& other) const
{
    // Keys are unique within a dictionary, so equal sizes plus every member found in `other` with
    // an equal value mean both hold the same keys.
    if (size() != other.size())
        return false;
    return std::all_of(begin(), end(), [&](const Member& member) {
        const Value* otherValue = other.find(member.key);
        return otherValue && *otherValue == member.value;
    });
}

} // namespace json
