#pragma once

#include "platform/foundation/Data.h"
#include "json/ByteRuns.h"
#include "json/CharacterSet.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace json {

// A forward-moving cursor over an immutable byte buffer, with the primitive scans a grammar is built
// from: look at or take one byte, take a fixed text, a run of bytes from a character set or up to
// one, a number, white space. A character here is one byte widened to 16 bits (0x80 to 0xFF become
// U+0080 to U+00FF); text handed out is the scanned bytes decoded as UTF-8.
//
// The scanner shares ownership of its buffer and never modifies or copies it; every scan works in
// place and makes a string only when the caller gives a place for one. A scan that fails leaves the
// cursor where it was. One owner, one thread at a time.
class CDataScanner {
public:
    // What `currentCharacter` and `scanCharacter` give when no byte remains: no byte widens to it,
    // so it matches no character a grammar looks for.
    static constexpr char16_t EndOfInput = 0xFFFF;
    // The characters `scanNumber` takes unless told otherwise.
    static constexpr CharacterSet kDefaultDoubleCharacters
        = CharacterSet::characterSetWithCharactersInString(u"0123456789eE-.");

    CDataScanner() = default;
    virtual ~CDataScanner() = default;

    // A new scanner over `data`, positioned at its start.
    static std::unique_ptr<CDataScanner> scannerWithData(std::shared_ptr<const foundation::Data> data);

    const std::shared_ptr<const foundation::Data>& data() const { return m_data; }
    // Does nothing when `data` is the buffer already held. Otherwise scans `data` from its start; no
    // buffer scans as an empty one.
    virtual void setData(std::shared_ptr<const foundation::Data> data);

    // A byte offset from 0 to the buffer's length.
    std::size_t scanLocation() const { return static_cast<std::size_t>(m_current - m_start); }
    // Meant for locations read earlier from `scanLocation`; one beyond the end is taken as the end.
    void setScanLocation(std::size_t location);
    bool isAtEnd() const { return m_current >= m_end; }

    char16_t currentCharacter() const { return m_current < m_end ? *m_current : EndOfInput; }
    char16_t scanCharacter() { return m_current < m_end ? *m_current++ : EndOfInput; }
    // Takes the byte under the cursor when it is `character`.
    bool scanCharacter(char16_t character)
    {
        if (m_current >= m_end || *m_current != character)
            return false;
        ++m_current;
        return true;
    }

    // Takes the bytes of `text` when they come next. `intoString` receives them as a string, or no
    // string when they are not valid UTF-8.
    bool scanUTF8String(std::string_view text, std::optional<std::string>* intoString = nullptr);
    // As `scanUTF8String`; `intoString` receives `text` itself.
    bool scanString(std::string_view text, std::optional<std::string>* intoString = nullptr);
    // Takes the longest run of bytes whose characters are in `set`; false when the run is empty.
    // `intoString` receives the run decoded as UTF-8 (no string when it is not valid UTF-8).
    bool scanCharactersFromSet(const CharacterSet& set, std::optional<std::string>* intoString = nullptr);
    // Takes the longest run of bytes whose characters are not in `set`; otherwise as above.
    bool scanUpToCharactersFromSet(const CharacterSet& set, std::optional<std::string>* intoString = nullptr);
    // Moves to the next occurrence of `text` (searching only up to a zero byte), taking the bytes
    // before it; true also when it starts right here. False when there is none.
    bool scanUpToString(std::string_view text, std::optional<std::string>* intoString = nullptr);
    // Takes the run of bytes from `doubleCharacters` and reads its value: that of its longest
    // leading part in the form [-]digits[.digits][(e|E)[+|-]digits], or 0.0 when no part is.
    bool scanNumber(double* outNumber = nullptr);
    // Skips the six ASCII white-space characters: space, tab, line feed, vertical tab, form feed,
    // carriage return.
    void skipWhitespace()
    {
        if (m_current < m_end && byteRuns::isWhitespace(*m_current))
            m_current = byteRuns::endOfWhitespace(m_current + 1, m_end);
    }
    // The bytes from the cursor to the end as a string; none when they are not valid UTF-8.
    std::optional<std::string> remainingString() const;

    const CharacterSet& doubleCharacters() const { return m_doubleCharacters; }
    void setDoubleCharacters(const CharacterSet& characters) { m_doubleCharacters = characters; }

protected:
    // The value of the longest leading part of `text` that reads as a decimal number (the form given
    // at `scanNumber`), 0.0 when none does. Overflow gives an infinity, underflow zero.
    static double doubleValue(std::string_view text);
    // `text` as a string when it is valid UTF-8.
    static std::optional<std::string> decodedString(const std::uint8_t* begin, const std::uint8_t* end);

    std::shared_ptr<const foundation::Data> m_data;
    const std::uint8_t* m_start = nullptr;
    const std::uint8_t* m_end = nullptr;
    const std::uint8_t* m_current = nullptr;

private:
    const std::uint8_t* endOfRun(const CharacterSet& set, bool membersWanted) const;
    bool takeRun(const std::uint8_t* runEnd, std::optional<std::string>* intoString);

    CharacterSet m_doubleCharacters = kDefaultDoubleCharacters;
};

} // namespace json
