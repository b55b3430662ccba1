#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace json {

// A set of characters as the byte scanner asks about them: each byte stands for the character of
// the same code (0x00 to 0xFF), so only those 256 codes can ever be members. Characters above
// U+00FF given to `characterSetWithCharactersInString` are left out, as no byte can match them.
// A small value; copy it freely.
class CharacterSet {
public:
    CharacterSet() = default;

    static constexpr CharacterSet characterSetWithCharactersInString(std::u16string_view characters)
    {
        CharacterSet set;
        for (char16_t character : characters) {
            if (character <= 0xFF)
                set.m_members[character / 64] |= std::uint64_t {1} << (character % 64);
        }
        return set;
    }

    constexpr bool characterIsMember(char16_t character) const
    {
        return character <= 0xFF && (m_members[character / 64] >> (character % 64) & 1) != 0;
    }

private:
    std::array<std::uint64_t, 4> m_members {};
};

} // namespace json
