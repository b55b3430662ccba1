#pragma once

#include "platform/contacts/Record.h"

#include <string>
#include <string_view>

namespace contacts {

// Reading and writing one record as a vCard (RFC 6350).
//
// Written cards are vCard 4.0 in UTF-8 with CRLF line ends and lines folded at 75 octets (never
// inside a UTF-8 sequence). Labelled values share an "itemN." group with an X-ABLabel line; an
// organisation's card is KIND:org with its name in ORG and FN; the picture is a PHOTO data URI; the
// writing program's mark, when the record has one, is PRODID. Text values are normalised
// (normalizedCardText(): no control characters but line breaks and tabs, no ill-formed UTF-8) and
// escape backslashes, commas, semicolons and line breaks, so a written card holds no control
// character but its line ends.
//
// Reading tolerates what other programs write in vCard 3.0 and 4.0: labels from X-ABLabel or from
// TYPE parameters, X-ABShowAs:COMPANY for organisations, PHOTO with ENCODING=b, any letter case in
// names. Properties that are not modelled are kept verbatim. It refuses what no card writer makes:
// ill-formed UTF-8, control characters (but tabs and line ends), more than 10,000 content lines.
class VCardFormat {
public:
    // No result unless the text is valid UTF-8 without control characters (but tabs and line ends)
    // holding exactly one card.
    static std::shared_ptr<Record> parse(std::string_view text);
    static std::string serialize(const Record& record);
};

} // namespace contacts
