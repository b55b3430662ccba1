/*
 * Tests a byte scanner over a shared, read-only buffer. Each byte is read as a 16-bit character
 * code, and the position moves only when a scan matches. At the end of input a sentinel character
 * comes back and the position stays put. Every test builds a scanner with scannerOver and then
 * mixes scans with checks on scanLocation, so each expectation sees the position left by the calls
 * before it. The tests cover fixed texts, runs from and up to character sets, white-space
 * skipping, number reading with a replaceable character set, and replacing the buffer or moving
 * the position.
 */
#include "json/CDataScanner.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace json;
using foundation::Data;
using foundation::dataFromString;

namespace {

// Copies the text into a new buffer owned by a shared pointer, so each call gives a scanner with
// its own data, starting at position 0.
std::unique_ptr<CDataScanner> scannerOver(std::string_view text)
{
    return CDataScanner::scannerWithData(std::make_shared<const Data>(dataFromString(text)));
}

// A one-character delimiter set, built once and shared by the tests below.
const CharacterSet kColon = CharacterSet::characterSetWithCharactersInString(u":");

TEST(CDataScanner, MovesForwardOneByteAtATimeAndStopsAtTheEnd)
{
    auto scanner = scannerOver("abc");
    EXPECT_EQ(scanner->scanLocation(), 0u);
    EXPECT_FALSE(scanner->isAtEnd());
    EXPECT_EQ(scanner->currentCharacter(), u'a');
    EXPECT_EQ(scanner->scanCharacter(), u'a');
    // A failed match leaves the position at 1, so the next call still sees 'b'.
    EXPECT_FALSE(scanner->scanCharacter(u'c'));
    EXPECT_TRUE(scanner->scanCharacter(u'b'));
    EXPECT_EQ(scanner->scanCharacter(), u'c');
    // Three one-byte scans moved the position from 0 to 3, which is the buffer length.
    EXPECT_EQ(scanner->scanLocation(), 3u);
    EXPECT_TRUE(scanner->isAtEnd());

    // At the end the scanner yields a character that no byte is, and stays put.
    EXPECT_EQ(scanner->currentCharacter(), CDataScanner::EndOfInput);
    EXPECT_EQ(scanner->scanCharacter(), CDataScanner::EndOfInput);
    // Matching the sentinel itself also fails, so nothing can be consumed at the end.
    EXPECT_FALSE(scanner->scanCharacter(CDataScanner::EndOfInput));
    EXPECT_EQ(scanner->scanLocation(), 3u);
}

TEST(CDataScanner, WidensBytesAboveAsciiToLatinOneCodes)
{
    // The single byte 0xE9 is read as character U+00E9: the byte value becomes the character code,
    // with no UTF-8 decoding.
    auto scanner = scannerOver("\xE9");
    EXPECT_EQ(scanner->currentCharacter(), u'\u00E9');
    EXPECT_FALSE(scanner->scanCharacter(u'\u01E9')); // only the low byte would match
    EXPECT_TRUE(scanner->scanCharacter(u'\u00E9'));
}

TEST(CDataScanner, EmptyOrAbsentBufferHasNothingToScan)
{
    // Runs the same checks on an empty buffer and on a null pointer; both must behave as zero
    // bytes.
    for (std::shared_ptr<const Data> data : {std::make_shared<const Data>(), std::shared_ptr<const Data>()}) {
        auto scanner = CDataScanner::scannerWithData(data);
        // -1 is a marker that shows a failed scanNumber wrote nothing.
        double number = -1;
        EXPECT_TRUE(scanner->isAtEnd());
        EXPECT_FALSE(scanner->scanCharactersFromSet(kColon));
        EXPECT_FALSE(scanner->scanUpToCharactersFromSet(kColon));
        EXPECT_FALSE(scanner->scanNumber(&number));
        EXPECT_FALSE(scanner->scanUTF8String("a"));
        EXPECT_FALSE(scanner->scanUpToString(":"));
        // When nothing is left, remainingString gives an empty string, not nullopt.
        EXPECT_EQ(scanner->remainingString(), "");
        EXPECT_EQ(number, -1);
    }
}

TEST(CDataScanner, ScansFixedTextsWhole)
{
    auto scanner = scannerOver("tru");
    // A prefix of the wanted text is not enough, and the failed scan must leave the position at 0.
    EXPECT_FALSE(scanner->scanUTF8String("true"));
    EXPECT_EQ(scanner->scanLocation(), 0u);

    scanner = scannerOver("trueX");
    std::optional<std::string> text;
    EXPECT_TRUE(scanner->scanUTF8String("true", &text));
    EXPECT_EQ(text, "true");
    // Exactly the 4 bytes of "true" are consumed, so 'X' is the next character.
    EXPECT_EQ(scanner->currentCharacter(), u'X');

    scanner = scannerOver("caf\xC3\xA9!");
    EXPECT_TRUE(scanner->scanString("caf\xC3\xA9", &text));
    // The matched text has 4 characters but 5 bytes, and positions count bytes: "caf" plus the
    // two-byte é ends at 5.
    EXPECT_EQ(scanner->scanLocation(), 5u);
    EXPECT_EQ(text, "caf\xC3\xA9");
}

TEST(CDataScanner, ScansRunsFromAndUpToCharacterSets)
{
    const CharacterSet digits = CharacterSet::characterSetWithCharactersInString(u"0123456789");
    auto scanner = scannerOver("123:45");
    std::optional<std::string> text;
    // Byte 0 is a digit, so scanning up to a digit finds an empty run, and an empty run fails.
    EXPECT_FALSE(scanner->scanUpToCharactersFromSet(digits, &text));
    EXPECT_TRUE(scanner->scanCharactersFromSet(digits, &text));
    EXPECT_EQ(text, "123");
    // The run "123" is consumed and the next byte is ':', so a second digit run would be empty and
    // fails.
    EXPECT_FALSE(scanner->scanCharactersFromSet(digits));
    // Stops before '4' and leaves "45" unread.
    EXPECT_TRUE(scanner->scanUpToCharactersFromSet(digits, &text));
    EXPECT_EQ(text, ":");
    EXPECT_EQ(scanner->remainingString(), "45");
}

TEST(CDataScanner, TextThatIsNotUtf8GivesNoStringButTheScanSucceeds)
{
    // The set holds 'a' and U+00FF, so both bytes of the input, 'a' and the widened 0xFF, are
    // members.
    const CharacterSet all = CharacterSet::characterSetWithCharactersInString(u"\u00FFa");
    auto scanner = scannerOver("a\xFF");
    std::optional<std::string> text = "unchanged";
    // The whole run is consumed, but its bytes are not valid UTF-8, so text is set to nullopt and
    // no longer holds "unchanged".
    EXPECT_TRUE(scanner->scanCharactersFromSet(all, &text));
    EXPECT_EQ(text, std::nullopt);
    EXPECT_TRUE(scanner->isAtEnd());
    scanner->setScanLocation(0);
    // After rewinding, the same rule holds for the remaining bytes.
    EXPECT_EQ(scanner->remainingString(), std::nullopt);
}

TEST(CDataScanner, ScansUpToATextOrNotAtAll)
{
    auto scanner = scannerOver(":abc");
    std::optional<std::string> text;
    // The text is found at the current position, so the scan succeeds with an empty result and no
    // movement; scanUpToCharactersFromSet fails in the same place.
    EXPECT_TRUE(scanner->scanUpToString(":", &text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(scanner->scanLocation(), 0u);
    EXPECT_FALSE(scanner->scanUpToCharactersFromSet(kColon));

    scanner = scannerOver("key: value");
    // Stops before ": " at byte 3 and does not consume the delimiter.
    EXPECT_TRUE(scanner->scanUpToString(": ", &text));
    EXPECT_EQ(text, "key");
    EXPECT_EQ(scanner->scanLocation(), 3u);
    // A text that never occurs fails and leaves the position at 3.
    EXPECT_FALSE(scanner->scanUpToString("x"));
    EXPECT_EQ(scanner->scanLocation(), 3u);

    // As with strnstr, a zero byte ends the search.
    scanner = scannerOver(std::string_view("ab\0:", 4));
    EXPECT_FALSE(scanner->scanUpToString(":"));
}

TEST(CDataScanner, SkipsTheSixAsciiWhiteSpaceCharactersOnly)
{
    struct Case {
        std::string_view text;
        std::size_t stop;
    };
    // Each case pairs an input with the byte offset where skipping must stop. The cases include a
    // newline plus 24 spaces (stop 25), bytes above ASCII that other encodings treat as space, and
    // all-white input, where the stop is the length.
    const Case cases[] = {
        {" \t\r\n\v\fX", 6},
        {"X  ", 0},
        {"\xA0X", 0}, // no-break space
        {"\xEF\xBB\xBFX", 0}, // byte-order mark
        {"\n                        X", 25}, // indentation
        {"   ", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        auto scanner = scannerOver(c.text);
        scanner->skipWhitespace();
        EXPECT_EQ(scanner->scanLocation(), c.stop);
    }

    // White space is skipped many bytes at a time: runs of every length around those widths, of
    // every white-space character, ending on a byte just outside the set or at the end.
    const std::string_view white = " \t\n\v\f\r";
    for (std::size_t length = 0; length < 40; ++length) {
        std::string run;
        for (std::size_t i = 0; i < length; ++i)
            run += white[(i * 5 + length) % white.size()];
        // The terminators sit just outside the ranges: 0x08 and 0x0E around tab..CR, 0x1F and '!'
        // around space, a byte above ASCII, and nothing at all.
        for (std::string_view after : {"X", "\x08", "\x0E", "\x1F", "!", "\x85", ""}) {
            SCOPED_TRACE(testing::Message() << length << " then " << testing::PrintToString(after));
            auto scanner = scannerOver(run + std::string(after) + "   ");
            scanner->skipWhitespace();
            // With no terminator, the three padding spaces join the run, so the stop is length +
            // 3; otherwise skipping halts on the terminator at offset length.
            EXPECT_EQ(scanner->scanLocation(), after.empty() ? length + 3 : length);
        }
    }
}

TEST(CDataScanner, ReadsTheLeadingNumberOfARunOfNumberCharacters)
{
    struct Case {
        std::string_view text;
        double value;
        std::size_t stop;
    };
    // The scanner consumes the whole run of number characters but converts only its leading
    // numeric part. So "1.2.3" gives 1.2 yet stops at 5, "--1" gives 0 at 3, and exponents out of
    // range give ±HUGE_VAL or 0.
    const Case cases[] = {
        {"42", 42.0, 2},
        {"-0.5", -0.5, 4},
        {"1E-3", 0.001, 4},
        {"1e+5", 1.0, 2}, // "+" is not a number character here
        {"1.2.3", 1.2, 5},
        {"-", 0.0, 1},
        {"1-2", 1.0, 3},
        {"--1", 0.0, 3},
        {"0012", 12.0, 4},
        {"1e400", HUGE_VAL, 5},
        {"-1e400", -HUGE_VAL, 6},
        {"1e-400", 0.0, 6},
        {"7 ", 7.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto scanner = scannerOver(c.text);
        double value = -1;
        // Any run of at least one number character counts as success, even one with no digit, such
        // as "-".
        EXPECT_TRUE(scanner->scanNumber(&value));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(scanner->scanLocation(), c.stop);
    }

    auto scanner = scannerOver("abc");
    // With no number character at the start, the scan fails and the position stays at 0.
    EXPECT_FALSE(scanner->scanNumber());
    EXPECT_EQ(scanner->scanLocation(), 0u);
}

TEST(CDataScanner, NumberCharactersCanBeReplaced)
{
    auto scanner = scannerOver("1.5");
    // With only digits in the set, '.' ends the run, so "1.5" yields 1.
    scanner->setDoubleCharacters(CharacterSet::characterSetWithCharactersInString(u"0123456789"));
    double value = 0;
    EXPECT_TRUE(scanner->scanNumber(&value));
    EXPECT_EQ(value, 1.0);

    // Letters in the set never make "inf" or "nan" numbers.
    scanner = scannerOver("inf");
    scanner->setDoubleCharacters(CharacterSet::characterSetWithCharactersInString(u"inf"));
    EXPECT_TRUE(scanner->scanNumber(&value));
    // The scan succeeds, but the value is 0, not infinity.
    EXPECT_EQ(value, 0.0);
}

TEST(CDataScanner, SettingTheSameBufferKeepsThePositionAndAnotherResetsIt)
{
    auto data = std::make_shared<const Data>(dataFromString("abc"));
    auto scanner = CDataScanner::scannerWithData(data);
    scanner->scanCharacter();
    // Passing the same pointer again keeps position 1; a different buffer, even with equal bytes,
    // resets the position to 0.
    scanner->setData(data);
    EXPECT_EQ(scanner->scanLocation(), 1u);
    scanner->setData(std::make_shared<const Data>(dataFromString("abc")));
    EXPECT_EQ(scanner->scanLocation(), 0u);
    // A null buffer is accepted and reads as empty.
    scanner->setData(nullptr);
    EXPECT_TRUE(scanner->isAtEnd());
    EXPECT_EQ(scanner->data(), nullptr);
}

TEST(CDataScanner, PositionCanBeMovedBackAndNotBeyondTheEnd)
{
    auto scanner = scannerOver("abc");
    scanner->setScanLocation(2);
    EXPECT_EQ(scanner->currentCharacter(), u'c');
    // A location past the end is clamped to the buffer length, 3.
    scanner->setScanLocation(99);
    EXPECT_EQ(scanner->scanLocation(), 3u);
}

} // namespace
