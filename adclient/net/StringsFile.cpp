/*
 * Turns the bytes of a strings file into a key-to-value table in two stages. decode() picks UTF-16
 * by its byte-order mark, or else strict UTF-8, and yields UTF-16 code units. Parser walks those
 * units once with a single position, reading a quoted key, "=", a quoted value and ";" in turn,
 * with white space and comments allowed between them. Escapes are resolved to code units while a
 * string is read, and the finished string is converted to UTF-8. Any error in either stage yields
 * no table at all, never a partial one.
 */
#include "adclient/net/StringsFile.h"

#include "platform/foundation/Text.h"

#include <string_view>

namespace {

// The file as UTF-16 code units, by its byte-order mark; UTF-8 without one.
std::optional<std::u16string> decode(std::span<const std::uint8_t> bytes)
{
    // FF FE marks little-endian UTF-16 and FE FF big-endian; these are checked before UTF-8, so
    // the mark is never read as text.
    if (bytes.size() >= 2
        && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        // An odd byte count would leave half a code unit at the end.
        if (bytes.size() % 2 != 0)
            return std::nullopt;
        bool littleEndian = bytes[0] == 0xFF;
        std::u16string units;
        // The two mark bytes are not part of the text: 10 bytes give 4 units.
        units.reserve(bytes.size() / 2 - 1);
        for (std::size_t i = 2; i < bytes.size(); i += 2) {
            unsigned first = bytes[i];
            unsigned second = bytes[i + 1];
            // Little-endian "FF FE 41 00" and big-endian "FE FF 00 41" both give the unit 0x0041.
            units.push_back(
                static_cast<char16_t>(littleEndian ? (second << 8 | first) : (first << 8 | second)));
        }
        return units;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A UTF-8 byte-order mark is dropped before validation; any invalid sequence rejects the whole
    // file.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (!foundation::isValidUtf8(text))
        return std::nullopt;
    return foundation::utf8ToUtf16(text);
}

class Parser {
public:
    explicit Parser(std::u16string_view text)
        : m_text(text)
    {
    }

    std::optional<StringsTable> parse()
    {
        StringsTable table;
        // skipSpaceAndComments fails only on an unclosed comment; that ends the loop with atEnd()
        // false, so no table results.
        while (skipSpaceAndComments() && !atEnd()) {
            auto key = quoted();
            if (!key || !skipSpaceAndComments() || !take(u'='))
                return std::nullopt;
            if (!skipSpaceAndComments())
                return std::nullopt;
            auto value = quoted();
            if (!value || !skipSpaceAndComments() || !take(u';'))
                return std::nullopt;
            // insert_or_assign makes a repeated key keep its last value.
            table.insert_or_assign(std::move(*key), std::move(*value));
        }
        if (!atEnd())
            return std::nullopt;
        return table;
    }

private:
    bool atEnd() const { return m_position >= m_text.size(); }
    char16_t peek(std::size_t ahead = 0) const
    {
        // Returns NUL past the end, so lookahead such as peek(1) needs no bounds check; a NUL in
        // the text then compares the same as the end.
        return m_position + ahead < m_text.size() ? m_text[m_position + ahead] : u'\0';
    }

    bool take(char16_t c)
    {
        if (atEnd() || m_text[m_position] != c)
            return false;
        ++m_position;
        return true;
    }

    // False only for a comment that is never closed.
    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            char16_t c = peek();
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v') {
                ++m_position;
            } else if (c == u'/' && peek(1) == u'/') {
                // A line comment runs up to the line end, which the next pass skips as white
                // space; at the end of the text it needs no end of line.
                while (!atEnd() && peek() != u'\n' && peek() != u'\r')
                    ++m_position;
            } else if (c == u'/' && peek(1) == u'*') {
                std::size_t close = m_text.find(u"*/", m_position + 2);
                if (close == std::u16string_view::npos)
                    return false;
                m_position = close + 2;
            } else {
                break;
            }
        }
        return true;
    }

    static int hexValue(char16_t c)
    {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    // The character after a backslash; false for an escape that cannot be read.
    bool escape(std::u16string& out)
    {
        if (atEnd())
            return false;
        char16_t c = m_text[m_position++];
        switch (c) {
        case u'a':
            out += u'\a';
            return true;
        case u'b':
            out += u'\b';
            return true;
        case u'f':
            out += u'\f';
            return true;
        case u'n':
            out += u'\n';
            return true;
        case u'r':
            out += u'\r';
            return true;
        case u't':
            out += u'\t';
            return true;
        case u'v':
            out += u'\v';
            return true;
        case u'U':
        case u'u': {
            unsigned value = 0;
            int digits = 0;
            for (int digit; digits < 4 && (digit = hexValue(peek())) >= 0; ++digits, ++m_position)
                value = value * 16 + static_cast<unsigned>(digit);
            if (digits == 0)
                return false;
            // Each escape yields one code unit; a high and a low surrogate from two escapes join
            // when the units are converted to UTF-8.
            out += static_cast<char16_t>(value);
            return true;
        }
        default:
            break;
        }
        if (c >= u'0' && c <= u'7') {
            unsigned value = c - u'0';
            // At most three octal digits in all: "\101" is 65, an "A", and "\1234" reads "\123"
            // and leaves "4".
            for (int digits = 1; digits < 3 && peek() >= u'0' && peek() <= u'7'; ++digits, ++m_position)
                value = value * 8 + (peek() - u'0');
            // Three digits can reach 0777, which is 511 and more than one byte; such an escape is
            // rejected.
            if (value > 0xFF)
                return false;
            out += static_cast<char16_t>(value);
            return true;
        }
        out += c; // \" \' \\ and any other character stand for themselves
        return true;
    }

    std::optional<std::string> quoted()
    {
        // Either quote may open a string, and only the same quote closes it, so 'say "hi"' holds
        // its double quotes without escapes.
        char16_t quote = peek();
        if (quote != u'"' && quote != u'\'')
            return std::nullopt;
        ++m_position;
        std::u16string units;
        while (!atEnd()) {
            char16_t c = m_text[m_position++];
            // Running out of text before the closing quote gives no result.
            if (c == quote)
                return foundation::utf16ToUtf8(units);
            if (c != u'\\')
                units += c;
            else if (!escape(units))
                return std::nullopt;
        }
        return std::nullopt;
    }

    std::u16string_view m_text;
    std::size_t m_position = 0;
};

} // namespace

std::optional<StringsTable> parseStringsFile(std::span<const std::uint8_t> bytes)
{
    auto units = decode(bytes);
    if (!units)
        return std::nullopt;
    // A text of only white space and comments yields an empty table.
    return Parser(*units).parse();
}
