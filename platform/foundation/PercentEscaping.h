#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Percent-escaping of text for use in a URL, by the RFC 2396 rule: the characters that the RFC
// excludes from URIs become "%" and two upper-case hexadecimal digits (space, the control
// characters 0x00-0x1F, DEL, and " # % < > [ ] { } \ ^ ` |); letters, digits, the marks
// - _ . ! ~ * ' ( ) and the reserved characters ; / ? : @ & = + $ , stay as they are.

// For the ASCII encoding: no result when the text holds a byte outside ASCII.
std::optional<std::string> addPercentEscapesASCII(std::string_view text);
// For UTF-8: every byte of a non-ASCII character is escaped as well.
std::string addPercentEscapesUTF8(std::string_view text);
// Decodes "%XX" escapes (either case of hex digit) for the ASCII encoding. No result when a "%" is
// not followed by two hexadecimal digits or an escape decodes to a byte outside ASCII. "+" stays "+".
std::optional<std::string> replacePercentEscapesASCII(std::string_view text);

} // namespace foundation
