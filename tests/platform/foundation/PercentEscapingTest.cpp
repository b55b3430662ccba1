/*
 * Percent-escapes text in two forms, one that refuses non-ASCII input and one that escapes UTF-8
 * bytes, and decodes escapes only while the result stays ASCII.
 */
#include "platform/foundation/PercentEscaping.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

TEST(PercentEscaping, EscapesEveryExcludedCharacterWithUpperCaseHex)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        { " ", "%20" },
        { "\"", "%22" },
        { "#", "%23" },
        { "%", "%25" },
        { "<", "%3C" },
        { ">", "%3E" },
        { "[", "%5B" },
        { "]", "%5D" },
        { "{", "%7B" },
        { "}", "%7D" },
        { "\\", "%5C" },
        { "^", "%5E" },
        { "`", "%60" },
        { "|", "%7C" },
        { std::string(1, '\0'), "%00" },
        { "\t", "%09" },
        { "\n", "%0A" },
        { "\x1F", "%1F" },
        { "\x7F", "%7F" },
        { "d[coord]", "d%5Bcoord%5D" },
        { "fish & chips", "fish%20&%20chips" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        // Both forms must agree on ASCII input; the last case shows that & is left alone while
        // spaces are escaped.
        EXPECT_EQ(addPercentEscapesASCII(c.in), c.out);
        EXPECT_EQ(addPercentEscapesUTF8(c.in), c.out);
    }
}

TEST(PercentEscaping, LeavesLettersDigitsMarksAndReservedCharactersAlone)
{
    const std::string untouched = "AZaz09-_.!~*'();/?:@&=+$,";
    EXPECT_EQ(addPercentEscapesASCII(untouched), untouched);
    EXPECT_EQ(addPercentEscapesUTF8(untouched), untouched);
}

TEST(PercentEscaping, NonAsciiHasNoAsciiFormButEscapesAsUtf8Bytes)
{
    // The ASCII form gives nullopt for any non-ASCII byte; the UTF-8 form escapes each byte of the
    // two-byte character separately.
    EXPECT_EQ(addPercentEscapesASCII("caf\xC3\xA9"), std::nullopt);
    EXPECT_EQ(addPercentEscapesUTF8("caf\xC3\xA9 au lait"), "caf%C3%A9%20au%20lait");
}

TEST(PercentEscaping, DecodesAsciiEscapesAndRefusesTheRest)
{
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        { "http%3A%2F%2Fexample.com%2fx", "http://example.com/x" },
        { "a+b", "a+b" },
        { "", "" },
        { "%41%4a%4A", "AJJ" },
        { "100%", std::nullopt },
        { "%4", std::nullopt },
        { "%zz", std::nullopt },
        { "%C3%A9", std::nullopt },
        { "\xC3\xA9", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Lower-case hex decodes too, and + stays a plus. A percent without two hex digits, an
        // escape that gives a byte above ASCII, or a raw non-ASCII byte each give nullopt.
        EXPECT_EQ(replacePercentEscapesASCII(c.in), c.out);
    }
}

} // namespace
