/*
 * Converts between UTF-8 and UTF-16 and trims, validates and cuts UTF-8 text, all through one
 * strict decoder that rejects overlong forms, surrogates and values above U+10FFFF. The decoder
 * reports either a code point and its length or the length of the bad bytes it looked at. Every
 * caller steps past that many bytes, so decoding resumes right after each bad stretch. Text going
 * the other way is rebuilt with appendUtf8.
 */
#include "platform/foundation/Text.h"

#include <glib.h>

#include <cstdint>
#include <cstring>

namespace foundation {

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes cover U+0080 to U+07FF: U+00E9 gives 0xC0 | 0x03 = 0xC3 and then 0x80 | 0x29 =
        // 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

// The body of `decodeUtf8`, kept inline for the conversion loop below.
inline std::size_t decodeSequence(std::string_view in, char32_t& codePoint, std::size_t& badLength)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    unsigned char lead = byte(0);
    codePoint = 0xFFFD;
    // These are the values for failure: an invalid lead byte is a bad subpart of one byte.
    badLength = 1;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length;
    char32_t value;
    // The second byte's allowed range depends on the lead (no overlongs, no surrogates, <= U+10FFFF).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        // Bytes 0x80 to 0xC1 (continuation bytes and overlong two-byte leads) and bytes 0xF5 and
        // up start no sequence.
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Running out of input in the middle of a sequence fails too, and badLength covers the
        // bytes seen so far.
        if (i >= in.size())
            return 0;
        unsigned char next = byte(i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
        value = (value << 6) | (next & 0x3F);
        // This grows with each accepted continuation byte, so E2 82 followed by "A" reports a bad
        // subpart of two bytes, and the A is then decoded on its own.
        badLength = i + 1;
    }
    codePoint = value;
    return length;
}

} // namespace

std::size_t decodeUtf8(std::string_view in, char32_t& codePoint, std::size_t& badLength)
{
    return decodeSequence(in, codePoint, badLength);
}

void appendUtf8AsUtf16(std::u16string& out, std::string_view utf8)
{
    // Never more code units than bytes: the string is sized once and trimmed at the end.
    const std::size_t oldSize = out.size();
    out.resize(oldSize + utf8.size());
    char16_t* next = out.data() + oldSize;
    const char* in = utf8.data();
    const char* end = in + utf8.size();
    while (in < end) {
        // ASCII eight bytes at a time while it lasts.
        std::uint64_t word;
        // The mask tests the high bit of all eight bytes at once; memcpy reads the word without
        // needing an aligned pointer.
        while (end - in >= 8 && (std::memcpy(&word, in, 8), (word & 0x8080808080808080) == 0)) {
            for (int i = 0; i < 8; ++i)
                next[i] = static_cast<unsigned char>(in[i]);
            in += 8;
            next += 8;
        }
        if (in == end)
            break;
        auto first = static_cast<unsigned char>(*in);
        if (first < 0x80) {
            *next++ = first;
            ++in;
            continue;
        }
        char32_t c;
        std::size_t bad;
        std::size_t taken = decodeUtf8({in, static_cast<std::size_t>(end - in)}, c, bad);
        if (!taken) {
            *next++ = u'\uFFFD';
            in += bad;
            continue;
        }
        if (c >= 0x10000) {
            // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
            // which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            c -= 0x10000;
            *next++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *next++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            *next++ = static_cast<char16_t>(c);
        }
        in += taken;
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
}

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    appendUtf8AsUtf16(out, utf8);
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00
            && utf16[i + 1] <= 0xDFFF) {
            // A high surrogate followed by a low one combines: 0xD83D 0xDE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner is replaced rather than encoded, because appendUtf8
            // accepts no surrogates.
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

bool isValidUtf8(std::string_view text)
{
    while (!text.empty()) {
        char32_t c;
        std::size_t bad;
        std::size_t taken = decodeUtf8(text, c, bad);
        if (!taken)
            return false;
        text.remove_prefix(taken);
    }
    return true;
}

namespace {
bool isWhiteSpaceOrLineEnd(char32_t c)
{
    return c == 0x85 || g_unichar_isspace(c);
}
} // namespace

std::string trimmingWhitespaceAndNewlines(std::string_view text)
{
    std::size_t start = std::string::npos;
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        std::size_t badLength = 0;
        std::size_t length = decodeUtf8(text.substr(i), c, badLength);
        if (length == 0) {
            length = badLength;
            c = 'x'; // an ill-formed byte is not white space
        }
        if (!isWhiteSpaceOrLineEnd(c)) {
            if (start == std::string::npos)
                start = i;
            // end lies just past the last non-space character seen, so trailing space is dropped
            // while space between words stays.
            end = i + length;
        }
        i += length;
    }
    // Text that is empty or all white space gives an empty string.
    return start == std::string::npos ? std::string() : std::string(text.substr(start, end - start));
}

std::string_view utf8Prefix(std::string_view text, std::size_t maximumBytes)
{
    if (text.size() <= maximumBytes)
        return text;
    std::size_t end = maximumBytes;
    // Back over the continuation bytes (three at most) to the start of the sequence the bound falls in.
    for (int i = 0; i < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++i)
        --end;
    // With "aé" (61 C3 A9) and a bound of 2, text[2] is the continuation byte A9, so end backs up
    // to 1 and "a" is returned.
    return text.substr(0, end);
}

} // namespace foundation
