#pragma once

#include <string>
#include <string_view>

namespace foundation {

// Conversions between UTF-8 (our strings) and UTF-16 code units (JSON string values). Neither fails:
// an ill-formed UTF-8 sequence becomes one U+FFFD per maximal bad subpart, as the Unicode standard
// recommends, and a lone surrogate becomes U+FFFD in UTF-8.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
// As `utf8ToUtf16`, appending to `out`.
void appendUtf8AsUtf16(std::u16string& out, std::string_view utf8);

// Appends `codePoint` (at most 0x10FFFF, not a surrogate) encoded as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// Decodes one code point from the front of `in`; returns the number of bytes taken, or 0 when the
// front is not a well-formed sequence (then `codePoint` is U+FFFD and the bad subpart's length is
// reported in `badLength`).
std::size_t decodeUtf8(std::string_view in, char32_t& codePoint, std::size_t& badLength);

bool isValidUtf8(std::string_view text);

// The longest start of `text` of at most `maximumBytes` bytes that does not end inside a UTF-8
// sequence: how text from outside is cut to a bound.
std::string_view utf8Prefix(std::string_view text, std::size_t maximumBytes);

// `text` without white space and line ends (Unicode's, not only ASCII's) at either end. Ill-formed
// bytes count as text.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

} // namespace foundation
