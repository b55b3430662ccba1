/*
 * Percent-escapes text byte by byte and decodes escapes back, and the ASCII variants refuse any
 * byte of 0x80 or above. Both directions walk the input once and build a new string without shared
 * state.
 */
#include "platform/foundation/PercentEscaping.h"

#include <cstring>

namespace foundation {

namespace {
bool isExcluded(unsigned char c)
{
    // A zero byte is caught by c <= 0x20 before strchr runs; strchr would otherwise match the
    // string's own terminator.
    return c <= 0x20 || c >= 0x7F || std::strchr("\"#%<>[]{}\\^`|", c);
}

std::string escape(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (isExcluded(c)) {
            out += '%';
            // The high nibble comes first, so a space (0x20) becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

std::optional<std::string> addPercentEscapesASCII(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
    }
    return escape(text);
}

std::string addPercentEscapesUTF8(std::string_view text)
{
    return escape(text);
}

std::optional<std::string> replacePercentEscapesASCII(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
            return std::nullopt;
        if (c != '%') {
            out += static_cast<char>(c);
            continue;
        }
        // Two characters must follow the "%": with "%4" at the end, i + 2 equals the size and the
        // whole text is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For example, "%41" gives 4 * 16 + 1 = 65, which is below 0x80 and so accepted.
        int value = high * 16 + low;
        if (value >= 0x80)
            return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

} // namespace foundation
