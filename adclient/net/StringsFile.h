#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

// Reads the text form of a strings file, a table of localized texts:
//
//     /* A comment */
//     "Cancel" = "Annuler";   // another comment
//     "Call %@?" = "Appeler %@ ?";
//
// Keys and values are quoted with " or ' and may hold the escapes \n \t \r \a \b \f \v \" \' \\,
// octal \ooo (a Latin-1 character) and \Uhhhh or \uhhhh (one to four hexadecimal digits, a UTF-16
// code unit; two of them make a surrogate pair). The file is UTF-8 (with or without a byte-order
// mark) or UTF-16 with a byte-order mark. A later entry replaces an earlier one with the same key.
// No result for anything else: bad encoding, a missing quote, "=" or ";", an unclosed comment.
// Keys and values come out as UTF-8 (a lone surrogate becomes U+FFFD).
using StringsTable = std::map<std::string, std::string, std::less<>>;
std::optional<StringsTable> parseStringsFile(std::span<const std::uint8_t> bytes);
