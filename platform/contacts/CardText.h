#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace contacts {

// The one form every text value takes before it goes into a card or is compared with a card's: a
// carriage return (alone or before a line feed) becomes a line feed; every other control character
// (C0 but tab and line feed, DEL, C1) is dropped; an ill-formed UTF-8 sequence becomes one U+FFFD per
// maximal bad subpart. Then the text is cut after `maximumCharacters` characters (code points), so a
// cut never falls inside a UTF-8 sequence. The work stops where the cut falls: a value of megabytes
// costs no more than its first `maximumCharacters` characters. Normalising twice changes nothing.
std::string normalizedCardText(std::string_view text, std::size_t maximumCharacters = std::string_view::npos);

// The number of characters (code points) of well-formed UTF-8 text.
std::size_t characterCount(std::string_view text);

} // namespace contacts
