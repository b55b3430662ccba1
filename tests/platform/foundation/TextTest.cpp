/*
 * Converts between UTF-8 and UTF-16, replaces ill-formed input, cuts a prefix at a byte bound, and
 * trims Unicode white space.
 */
#include "platform/foundation/Text.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

TEST(Text, RoundTripsEveryPlane)
{
    std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a é € 😀
    std::u16string units = utf8ToUtf16(text);
    // The character outside the Basic Multilingual Plane becomes a surrogate pair.
    EXPECT_EQ(units, (std::u16string { u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00 }));
    EXPECT_EQ(utf16ToUtf8(units), text);
}

TEST(Text, IllFormedInputBecomesReplacementCharacters)
{
    struct Case {
        std::string in;
        std::u16string out;
    };
    const Case cases[] = {
        { "\xFF", u"\uFFFD" },
        { "a\xC3", u"a\uFFFD" },                // cut short
        { "\xC0\xAF", u"\uFFFD\uFFFD" },         // overlong
        { "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" }, // encoded surrogate
        { "\xE2\x82", u"\uFFFD" },               // one maximal subpart
        { "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD" }, // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(utf8ToUtf16(c.in), c.out);
        EXPECT_FALSE(isValidUtf8(c.in));
    }
    // A high surrogate not followed by a low one becomes U+FFFD, and the unit after it is kept.
    EXPECT_EQ(utf16ToUtf8(std::u16string { 0xD83D, u'x' }), "\xEF\xBF\xBDx");
}

TEST(Text, APrefixEndsBeforeTheSequenceItsBoundFallsIn)
{
    const std::string text = "ab\u00e9\u20ac\U0001F600"; // 1, 1, 2, 3 and 4 bytes
    // The bytes run a 0 to 1, b 1 to 2, é 2 to 4, € 4 to 7 and the emoji 7 to 11, so a bound
    // inside a character drops that character: 3 gives ab, 6 gives abé, 10 stops before the emoji,
    // and any bound past the end gives the whole text.
    const std::pair<std::size_t, std::string> cases[] = {
        {0, ""},
        {2, "ab"},
        {3, "ab"},
        {4, "ab\u00e9"},
        {6, "ab\u00e9"},
        {7, "ab\u00e9\u20ac"},
        {10, "ab\u00e9\u20ac"},
        {11, text},
        {100, text},
    };
    for (const auto& [bound, expected] : cases) {
        SCOPED_TRACE(bound);
        EXPECT_EQ(foundation::utf8Prefix(text, bound), expected);
    }
}

TEST(Text, TrimmingTakesUnicodeWhiteSpaceAndLineEndsFromBothEnds)
{
    EXPECT_EQ(trimmingWhitespaceAndNewlines(" \t\r\n a b \n"), "a b");
    EXPECT_EQ(trimmingWhitespaceAndNewlines("\u00A0\u2028x\u0085\u3000"), "x");
    EXPECT_EQ(trimmingWhitespaceAndNewlines(" \n "), "");
    // Inner spaces stay, and an ill-formed byte is not white space, so it survives trimming.
    EXPECT_EQ(trimmingWhitespaceAndNewlines(" \xFF "), "\xFF"); // an ill-formed byte is text
}

} // namespace
