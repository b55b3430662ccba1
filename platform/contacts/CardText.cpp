/*
 * Brings text into the form cards hold, decoding one UTF-8 sequence at a time and stopping as soon
 * as enough characters are out. Also counts the code points of well-formed UTF-8 by looking only
 * at lead bytes.
 */
#include "platform/contacts/CardText.h"

#include "platform/foundation/Text.h"

#include <algorithm>

namespace contacts {

std::string normalizedCardText(std::string_view text, std::size_t maximumCharacters)
{
    std::string out;
    out.reserve(std::min(text.size(), maximumCharacters));
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < text.size() && characters < maximumCharacters) {
        char32_t codePoint;
        std::size_t badLength;
        std::size_t length = foundation::decodeUtf8(text.substr(i), codePoint, badLength);
        std::string_view sequence = text.substr(i, length);
        // A bad sequence is stepped over by the length decodeUtf8 reports for it, and is written
        // as one U+FFFD below.
        i += length ? length : badLength;
        if (codePoint == '\r') {
            if (i < text.size() && text[i] == '\n')
                ++i;
            codePoint = '\n';
            sequence = "\n";
        }
        bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
        if (control && codePoint != '\n' && codePoint != '\t')
            continue;
        if (length)
            out.append(sequence);
        else
            foundation::appendUtf8(out, 0xFFFD);
        ++characters;
    }
    return out;
}

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), so "é" is two bytes but counts
    // once.
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

} // namespace contacts
