/*
 * Tests the JSON scanner, mostly through the deserializer, with read turning each input into
 * compact JSON or an error code so that cases can be written as pairs of texts. The tests cover
 * error codes and their messages, which construct reports a failure and where the scanner rewinds
 * to, picking a reader from the first character of a value, trailing commas, numbers checked
 * against strtod, string escapes and UTF-8 repair, the nesting limit, UTF-16 and UTF-32 input, and
 * direct scanner calls that check out-parameters and the position. read keeps two kinds of failure
 * apart: an input that starts no value fails without setting an error.
 */
#include "json/CJSONScanner.h"
#include "platform/foundation/Text.h"
#include "tests/json/ValuePrinting.h"
#include "json/CJSONDeserializer.h"
#include "json/JSONWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace json;
using foundation::Data;
using foundation::dataFromString;
using foundation::Error;
using Code = CJSONScannerErrorCode;

namespace {

// What `deserialize` makes of `text`: the value as compact JSON, or "error <code>", or "no value"
// when it fails without an error.
std::string read(std::string_view text)
{
    Error error;
    std::optional<Value> value = CJSONDeserializer().deserialize(dataFromString(text), &error);
    if (value)
        return compactJSON(*value);
    if (error.domain.empty())
        return "no value";
    // Any failure that does set an error must carry the scanner's domain.
    EXPECT_EQ(error.domain, kCJSONScannerErrorDomain);
    return "error " + std::to_string(error.code);
}

std::u16string readString(std::string_view text)
{
    std::optional<Value> value = CJSONDeserializer().deserialize(dataFromString(text), nullptr);
    // Anything that is not a string maps to a marker text, so a mismatch prints readably.
    return value && value->string() ? *value->string() : u"(not a string)";
}

std::unique_ptr<CJSONScanner> scannerOver(std::string_view text)
{
    // Gives a scanner at position 0 over its own copy of the text, for tests that call scanner
    // methods directly.
    return CJSONScanner::scannerWithData(std::make_shared<const Data>(dataFromString(text)));
}

struct Case {
    std::string_view text;
    std::string_view result;
};

void expectReads(std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        // Tracing each input means a failed case names its text.
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(read(c.text), c.result);
    }
}

TEST(CJSONScanner, EveryErrorHasItsFixedMessage)
{
    struct Message {
        Code code;
        std::string_view text;
    };
    // Each code is paired with its fixed message, and messageForCode must return it byte for byte.
    const Message messages[] = {
        {Code::DictionaryNotStarted,
            "Could not scan dictionary. Dictionary that does not start with '{' character."},
        {Code::DictionaryKeyNotScanned, "Could not scan dictionary. Failed to scan a key."},
        {Code::DictionaryKeyNotTerminated,
            "Could not scan dictionary. Key was not terminated with a ':' character."},
        {Code::DictionaryValueNotScanned, "Could not scan dictionary. Failed to scan a value."},
        {Code::DictionaryPairsNotDelimited,
            "Could not scan dictionary. Key value pairs not delimited with a ',' character."},
        {Code::DictionaryNotTerminated,
            "Could not scan dictionary. Dictionary not terminated by a '}' character."},
        {Code::ArrayNotStarted, "Could not scan array. Array not started by a '{' character."},
        {Code::ArrayValueNotScanned, "Could not scan array. Could not scan a value."},
        {Code::ArrayElementsNotDelimited, "Could not scan array. Array not terminated by a ']' character."},
        {Code::ArrayNotTerminated, "Could not scan array. Array not terminated by a ']' character."},
        {Code::StringNotStarted, "Could not scan string constant. String not started by a '\"' character."},
        {Code::StringUnicodeNotDecoded,
            "Could not scan string constant. Unicode character could not be decoded."},
        {Code::StringUnknownEscape, "Could not scan string constant. Unknown escape code."},
        {Code::NumberNotScanned, "Could not scan number constant."},
        {Code::StringNotTerminated,
            "Could not scan string constant. String not terminated by a '\"' character."},
    };
    for (const Message& m : messages) {
        // The code is traced as a number so a failure shows which one it was.
        SCOPED_TRACE(static_cast<long>(m.code));
        EXPECT_EQ(messageForCode(m.code), m.text);
    }
}

TEST(CJSONScanner, ReportsEachFailureWithItsCodeAndMessage)
{
    // -6 and -10 cannot arise: the member and element loops end only on the closing bracket.
    expectReads({
        {"{a:1}", "error -2"},
        {"{\"a\" = 1}", "error -3"},
        {"{\"a\": bare}", "error -4"},
        {"{\"a\":1 \"b\":2}", "error -5"},
        {"[1, bare]", "error -8"},
        {"[1 2]", "error -9"},
        {"'single'", "error -11"},
        {"\"\\u12G4\"", "error -12"},
        {"\"\\x\"", "error -13"},
        {"\"abc", "error -15"},
    });

    // Codes -1, -7 and -14 need direct calls: through deserialize, a value's first character picks
    // the reader, so these readers never see a wrong opening.
    Error error;
    Dictionary dictionary;
    EXPECT_FALSE(scannerOver("[]")->scanJSONDictionary(&dictionary, &error));
    // The error carries the domain, the code and the text from messageForCode.
    EXPECT_EQ(error,
        (Error {"CJSONScannerErrorDomain", -1, std::string(messageForCode(Code::DictionaryNotStarted))}));
    Array array;
    // The array reader, given '{', reports -7.
    EXPECT_FALSE(scannerOver("{}")->scanJSONArray(&array, &error));
    EXPECT_EQ(error.code, -7);
    double number;
    EXPECT_FALSE(scannerOver("x")->scanJSONNumberConstant(&number, &error));
    EXPECT_EQ(error, (Error {"CJSONScannerErrorDomain", -14, "Could not scan number constant."}));
}

TEST(CJSONScanner, TheOutermostConstructThatFailedReportsAndEveryReaderGoesBack)
{
    // Whatever fails inside, the error seen is the outermost construct's code. So a bad element in
    // an array inside a dictionary gives -4, and a bad escape three arrays deep gives -8.
    expectReads({
        {"{\"a\":[1,bare]}", "error -4"},
        {"[{\"a\" 1}]", "error -8"},
        {"[[[\"\\q\"]]]", "error -8"},
        {"{\"a\":{\"b\":'c'}}", "error -4"},
    });

    auto scanner = scannerOver("{\"a\":[1,x]}");
    Dictionary dictionary;
    EXPECT_FALSE(scanner->scanJSONDictionary(&dictionary, nullptr));
    // A failed dictionary rewinds to where it began, 0, not to where the bad element was.
    EXPECT_EQ(scanner->scanLocation(), 0u);

    // A string goes back to before the white space it skipped.
    scanner = scannerOver("  \"abc");
    std::u16string string = u"untouched";
    EXPECT_FALSE(scanner->scanJSONStringConstant(&string, nullptr));
    EXPECT_EQ(scanner->scanLocation(), 0u);
    // On failure the out-parameter keeps its old content.
    EXPECT_EQ(string, u"untouched");
}

TEST(CJSONScanner, InputCutShortFailsInTheConstructThatWasCut)
{
    // After a complete value with no ',' or closing bracket, the delimiter code is reported (-5,
    // -9). Where a key or value was due, including one cut inside a string, the key or value code
    // is reported (-2, -4, -8). Only a bare top-level string reports the string's own code.
    expectReads({
        {"{\"a\":1", "error -5"},
        {"{\"a\":1,", "error -2"},
        {"{\"a\":", "error -4"},
        {"{\"ab", "error -2"},
        {"{", "error -2"},
        {"[1", "error -9"},
        {"[", "error -8"},
        {"[\"a", "error -8"},
        {"\"\\u12", "error -12"},
        {"\"\\", "error -13"},
        {"\"", "error -15"},
        {"{\"a\":\"b", "error -4"},
    });
}

TEST(CJSONScanner, DispatchesOnTheFirstCharacterOfAValue)
{
    expectReads({
        {"{}", "{}"},
        {" { \t\n } ", "{}"},
        {"[]", "[]"},
        {"[ ]", "[]"},
        {"\"s\"", "\"s\""},
        {"-1", "-1"},
        {"7", "7"},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {"  \n[1]", "[1]"},
        // Literals are matched as prefixes; what follows is for the enclosing construct.
        {"truex", "true"},
        {"[truex]", "error -9"},
        {"{\"a\":nullnull}", "error -5"},
        // Nothing else begins a value, and a failed literal stores no error.
        {"True", "no value"},
        {"nul", "no value"},
        {"+1", "no value"},
        {".5", "no value"},
        {"bare", "no value"},
        {"   ", "no value"},
        {"[True]", "error -8"},
    });

    // A null member is present and holds a null value, while a missing key gives nullptr from
    // find.
    std::optional<Value> null = CJSONDeserializer().deserialize(dataFromString("{\"a\":null}"), nullptr);
    ASSERT_TRUE(null && null->dictionary());
    ASSERT_NE(null->dictionary()->find("a"), nullptr);
    EXPECT_TRUE(null->dictionary()->find("a")->isNull());
    EXPECT_EQ(null->dictionary()->find("b"), nullptr);
}

TEST(CJSONScanner, AcceptsATrailingCommaBeforeTheClosingBracket)
{
    // One trailing comma is dropped before ']' or '}', with white space allowed around it. A comma
    // with nothing before it, or a doubled comma, counts as a missing element (-8) or a missing
    // key (-2).
    expectReads({
        {"[1,]", "[1]"},
        {"[1 , ]", "[1]"},
        {"{\"a\":1,}", "{\"a\":1}"},
        {"{\"a\":1 ,\n}", "{\"a\":1}"},
        {"[[],{},]", "[[],{}]"},
        {"[,]", "error -8"},
        {"[1,,]", "error -8"},
        {"{,}", "error -2"},
        {"{\"a\":1,,}", "error -2"},
    });
}

TEST(CJSONScanner, ReadsNumbersAsDoublesFromTheirLeadingNumericPart)
{
    struct NumberCase {
        std::string_view text;
        double value;
    };
    // The leading-part rule of the byte scanner holds here too: "1.2.3" gives 1.2, "--1" and "-"
    // give 0, and "1e" gives 1. The last case is compared with the compiler's rounding of the same
    // digits.
    const NumberCase cases[] = {
        {"-2.5e1", -25.0},
        {"7", 7.0},
        {"1E-3", 0.001},
        {"0012", 12.0},
        {"1.2.3", 1.2},
        {"--1", 0.0},
        {"-", 0.0},
        {"1e+5", 100000.0}, // "+" after the exponent letter belongs to the number
        {"1E+2", 100.0},
        {"2e-2", 0.02},
        {"1e", 1.0},
        {"1e400", HUGE_VAL},
        {"-1e400", -HUGE_VAL},
        {"1e-400", 0.0},
        {"505874924095815681", 505874924095815681.0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<Value> value = CJSONDeserializer().deserialize(dataFromString(c.text), nullptr);
        ASSERT_TRUE(value && value->isNumber());
        EXPECT_EQ(value->number(), c.value);
    }
    // '+' is taken only right after the exponent letter. Anywhere else it ends the number, so the
    // array lacks a ',' (-9), or it starts no value (-8). "1e+05" is how compactJSON writes
    // 100000.
    expectReads({
        {"[1e+5,2]", "[1e+05,2]"},
        {"{\"n\":-1E+2}", "{\"n\":-100}"},
        {"[1+5]", "error -9"},
        {"[1e5+1]", "error -9"},
        {"[+1]", "error -8"},
    });
}

TEST(CJSONScanner, TranslatesTheEscapeTable)
{
    // Covers each two-character escape; "\/" reads as '/'.
    EXPECT_EQ(readString(R"("\"\\\/\b\f\n\r\t")"), u"\"\\/\b\f\n\r\t");
    EXPECT_EQ(readString(R"("a\u00e9b")"), u"a\u00E9b");
    EXPECT_EQ(readString(R"("\u00E9")"), u"\u00E9");
    EXPECT_EQ(readString(R"("\u0041\u004a\u004A")"), u"AJJ");
    EXPECT_EQ(readString(R"("x\u0000y")"), (std::u16string {u'x', 0, u'y'}));
    expectReads({
        {R"("\u12G4")", "error -12"},
        {R"("\u00:0")", "error -12"},
        {R"("\u00g0")", "error -12"},
        {R"("\u 123")", "error -12"},
        {R"("\x")", "error -13"},
        {R"("\U00e9")", "error -13"},
        {R"("\')", "error -13"},
    });
}

TEST(CJSONScanner, KeepsSurrogateEscapesAsTheyAre)
{
    EXPECT_EQ(readString(R"("\uD83D\uDE00")"), (std::u16string {0xD83D, 0xDE00}));
    EXPECT_EQ(readString(R"("\ud83d\ude00")"), u"\U0001F600");
    EXPECT_EQ(readString(R"("a\uD800b")"), (std::u16string {u'a', 0xD800, u'b'}));
    EXPECT_EQ(readString(R"("\uDE00\uD83D")"), (std::u16string {0xDE00, 0xD83D}));
}

TEST(CJSONScanner, TakesRawBytesInsideStringsAndReplacesBadUtf8)
{
    struct StringCase {
        std::string_view text;
        std::u16string value;
    };
    // Raw bytes between quotes, control characters included, are decoded as UTF-8. A sequence cut
    // short by the quote or by an escape becomes one U+FFFD, while an overlong form or an encoded
    // surrogate gives one U+FFFD per byte.
    const StringCase cases[] = {
        {"\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", u"caf\u00E9 \u20AC \U0001F600"},
        {"\"tab\tand\nline\"", u"tab\tand\nline"},
        {"\"a\xFF"
         "b\"",
            u"a\uFFFDb"},
        {"\"\xC3\"", u"\uFFFD"}, // cut short by the quote
        {"\"\xE2\x82\\n\"", u"\uFFFD\n"}, // cut short by an escape
        {"\"\xC0\xAF\"", u"\uFFFD\uFFFD"}, // overlong
        {"\"\xED\xA0\x80\"", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\"long run of ascii before a bad byte \x80 and after it\"",
            u"long run of ascii before a bad byte \uFFFD and after it"},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(readString(c.text), c.value);
    }
    // Keys are decoded the same way, so a bad byte in a key is found as U+FFFD.
    std::optional<Value> value = CJSONDeserializer().deserialize(dataFromString("{\"\xFF\":1}"), nullptr);
    ASSERT_TRUE(value && value->dictionary());
    EXPECT_NE(value->dictionary()->find(u"\uFFFD"), nullptr);
}

TEST(CJSONScanner, FindsTheEndOfStringsOfEveryLength)
{
    // Runs are searched and copied many bytes at a time: put the quote, a backslash, each length of
    // UTF-8 sequence and the end of the text at every offset around those widths, in values and keys.
    const std::pair<std::string_view, std::u16string_view> sequences[]
        = {{"\xC3\xA9", u"\u00E9"}, {"\xE2\x82\xAC", u"\u20AC"}, {"\xF0\x9F\x98\x80", u"\U0001F600"},
            {"\xE2\x82", u"\uFFFD"}, {"\\n", u"\n"}, {"\\u00e9", u"\u00E9"}};
    // Lengths 0 to 47 of plain 'a' put each sequence at every offset across several search widths.
    for (std::size_t length = 0; length < 48; ++length) {
        SCOPED_TRACE(length);
        const std::string ascii(length, 'a');
        const std::u16string units(length, u'a');
        EXPECT_EQ(readString("\"" + ascii + "\""), units);
        for (const auto& [bytes, decoded] : sequences) {
            SCOPED_TRACE(testing::PrintToString(bytes));
            EXPECT_EQ(readString("\"" + ascii + std::string(bytes) + ascii + "\""),
                units + std::u16string(decoded) + units);
            // The key ends right after the sequence, so the sequence sits just before the closing
            // quote.
            std::optional<Value> value = CJSONDeserializer().deserialize(
                dataFromString("{\"" + ascii + std::string(bytes) + "\":1}"), nullptr);
            ASSERT_TRUE(value && value->dictionary());
            EXPECT_NE(value->dictionary()->find(units + std::u16string(decoded)), nullptr);
        }
        // With no closing quote, a top-level string reports -15 at every length tried.
        EXPECT_EQ(read("\"" + ascii), "error -15");
        // A lead byte cut off by the end of input inside an array is reported by the array, as -8.
        EXPECT_EQ(read("[\"" + ascii + "\xC3"), "error -8");
    }
}

TEST(CJSONScanner, ReadsEveryNumberToTheNearestDouble)
{
    // The C library's conversion is exact: it is the measure. Numbers of up to 19 significant digits
    // take a shorter way than longer ones; halfway cases, the ends of the range and subnormals are
    // where a conversion that is not exact shows.
    const std::string_view numbers[] = {
        "-65.613616999999977",
        "43.420273000000009",
        "0.1",
        "0.30000000000000004",
        "1e23",
        "8.98846567431158e307",
        "9007199254740993",
        "9007199254740992",
        "9007199254740995",
        "18446744073709551615",
        "18446744073709551616",
        "1234567890123456789",
        "12345678901234567890",
        "123456789012345678901234567890",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "1e-320",
        "3.14159265358979323846264338327950288",
        "7.2057594037927933e16",
        "0.000000000000000000000000000000000000000001",
        "100000000000000000000000000000000000000000",
        "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203124",
        "1.00000000000000011102230246251565404236316680908203126",
        "123456.789e-5",
        "5e-1",
        "25e-1",
        "1e22",
        "1e-22",
        "4503599627370497.5",
        "-0",
        "-0.0e10",
        "0e999",
    };
    for (std::string_view number : numbers) {
        SCOPED_TRACE(number);
        // strtod on the same digits gives the expected double, including the sign of zero.
        const double expected = std::strtod(std::string(number).c_str(), nullptr);
        // Each number is read alone, as an array element and as a dictionary value, so its run
        // ends at the end of input, at ']' and at a space.
        for (const std::string& text :
            {std::string(number), "[" + std::string(number) + "]", "{\"n\": " + std::string(number) + " }"}) {
            std::optional<Value> value = CJSONDeserializer().deserialize(dataFromString(text), nullptr);
            ASSERT_TRUE(value);
            const Value* read = value->isArray() ? &value->array()->front()
                : value->isDictionary()          ? value->dictionary()->find("n")
                                                 : &*value;
            ASSERT_TRUE(read->isNumber());
            // Signs are compared on their own because -0 == 0 for doubles; "-0" and "-0.0e10" must
            // keep the minus sign.
            EXPECT_EQ(std::signbit(*read->number()), std::signbit(expected));
            EXPECT_EQ(*read->number(), expected);
        }
    }
    // 800 significant digits are far past the 19-digit path; the e1 brings the value to about
    // 3.33.
    const std::string manyDigits = "0." + std::string(800, '3') + "e1";
    EXPECT_EQ(CJSONDeserializer().deserialize(dataFromString(manyDigits), nullptr)->number(),
        std::strtod(manyDigits.c_str(), nullptr));
}

TEST(CJSONScanner, ReadsTextsOfManyAndLargeParts)
{
    // A tree is built in blocks of memory taken as it grows: long strings that outgrow the block they
    // began in, many strings and large arrays and dictionaries each in their right place.
    std::string longText, keys;
    std::u16string longUnits;
    for (int i = 0; i < 20000; ++i) {
        longText += "plain text \\\" caf\xC3\xA9 \\u20ac \xF0\x9F\x98\x80 ";
        longUnits += u"plain text \" caf\u00E9 \u20AC \U0001F600 ";
    }
    std::string text = "{\"long\":\"" + longText + "\",\"numbers\":[";
    for (int i = 0; i < 50000; ++i)
        text += std::to_string(i) + ".5,";
    text += "\"end\"],\"members\":{";
    for (int i = 0; i < 5000; ++i)
        text += "\"key " + std::to_string(i) + "\":\"value " + std::to_string(i) + "\",";
    // The dictionary holds a long string, 50000 numbers plus a string, 5000 members, and a second
    // long string after them, so the earlier parts must survive later growth.
    text += "\"last\":\"" + longText + "\"}}";

    std::optional<Dictionary> read
        = CJSONDeserializer().deserializeAsDictionary(dataFromString(text), nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read->find("long")->stringView(), longUnits);
    const Array& numbers = *read->find("numbers")->array();
    // 50000 numbers plus the closing "end" string.
    ASSERT_EQ(numbers.size(), 50001u);
    for (int i = 0; i < 50000; ++i)
        ASSERT_EQ(numbers[static_cast<std::size_t>(i)].number(), i + 0.5);
    EXPECT_EQ(*numbers.back().string(), u"end");
    const Dictionary& members = *read->find("members")->dictionary();
    ASSERT_EQ(members.size(), 5001u);
    // Every seventh key is sampled, which keeps the check short while still covering the whole
    // dictionary.
    for (int i = 0; i < 5000; i += 7)
        ASSERT_EQ(*members.find("key " + std::to_string(i))->string(),
            foundation::utf8ToUtf16("value " + std::to_string(i)));
    EXPECT_EQ(*members.find("last")->string(), longUnits);
}

TEST(CJSONScanner, BoundsNestingAt512Levels)
{
    auto nested
        = [](std::size_t depth, std::string_view open, std::string_view inner, std::string_view close) {
              std::string text;
              for (std::size_t i = 0; i < depth; ++i)
                  text += open;
              text += inner;
              for (std::size_t i = 0; i < depth; ++i)
                  text += close;
              return text;
          };
    // 512 levels are read in full; one more level fails, and the outermost array reports it as a
    // value it could not scan.
    EXPECT_EQ(read(nested(512, "[", "1", "]")).substr(0, 4), "[[[[");
    EXPECT_EQ(read(nested(513, "[", "1", "]")), "error -8");
    EXPECT_EQ(read(nested(512, "{\"a\":", "1", "}")).substr(0, 6), "{\"a\":{");
    EXPECT_EQ(read(nested(513, "{\"a\":", "1", "}")), "error -4");
    // Both kinds of bracket count toward the limit: 300 pairs are 600 levels.
    EXPECT_EQ(read(nested(300, "[{\"a\":", "1", "}]")), "error -8");
    // Far deeper input fails the same way, without exhausting the stack.
    EXPECT_EQ(read(std::string(1'000'000, '[')), "error -8");

    // The dictionary the deserializer asks for counts as the first level.
    Error error;
    EXPECT_TRUE(CJSONDeserializer().deserializeAsDictionary(
        dataFromString(nested(512, "{\"a\":", "1", "}")), &error));
    EXPECT_FALSE(CJSONDeserializer().deserializeAsDictionary(
        dataFromString(nested(513, "{\"a\":", "1", "}")), &error));
    // -4 again: the outermost dictionary reports its failed value.
    EXPECT_EQ(error.code, -4);
}

TEST(CJSONScanner, ReadsUtf16AndUtf32TextInBothByteOrders)
{
    const std::u32string text = U"{\"k\u00E9y\" : [1, \"\U0001F600\", true]}";
    // Encodes the text in units of width bytes, in the chosen byte order, with no byte-order mark;
    // UTF-16 gets a surrogate pair for code points above U+FFFF.
    auto encode = [&](std::size_t width, bool bigEndian) {
        Data data;
        auto put = [&](char32_t unit) {
            for (std::size_t i = 0; i < width; ++i) {
                std::size_t shift = 8 * (bigEndian ? width - 1 - i : i);
                data.push_back(static_cast<std::uint8_t>(unit >> shift));
            }
        };
        for (char32_t c : text) {
            if (width == 2 && c >= 0x10000) {
                // For U+1F600, 0xF600 >> 10 is 0x3D, giving 0xD83D, and 0xF600 & 0x3FF is 0x200,
                // giving 0xDE00.
                put(0xD800 + ((c - 0x10000) >> 10));
                put(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                put(c);
            }
        }
        return data;
    };
    const std::string expected = "{\"k\xC3\xA9y\":[1,\"\xF0\x9F\x98\x80\",true]}";
    // The encoding must be found from the bytes alone, and all four forms must give the same
    // compact UTF-8 JSON.
    for (auto [width, bigEndian] : {std::pair {2, false}, {2, true}, {4, false}, {4, true}}) {
        SCOPED_TRACE(
            testing::Message() << "width " << width << (bigEndian ? " big-endian" : " little-endian"));
        std::optional<Dictionary> dictionary = CJSONDeserializer().deserializeAsDictionary(
            encode(static_cast<std::size_t>(width), bigEndian), nullptr);
        ASSERT_TRUE(dictionary);
        EXPECT_EQ(compactJSON(Value(*dictionary)), expected);
    }
}

TEST(CJSONScanner, ReadsByteOrderMarksAndShortBuffersAsUtf8)
{
    struct BufferCase {
        std::string_view bytes;
        std::string_view result;
    };
    // A leading mark of any kind is not skipped, so the first byte is not '{' and the call fails
    // with -1. The later cases show that text which fails to decode also ends in -1.
    const BufferCase cases[] = {
        {"\xEF\xBB\xBF{}", "error -1"}, // UTF-8 mark
        {std::string_view("\xFF\xFE{\0}\0", 6), "error -1"}, // UTF-16 little-endian mark
        {std::string_view("\xFE\xFF\0{\0}", 6), "error -1"}, // UTF-16 big-endian mark
        {std::string_view("{}\0", 3), "{}"}, // three bytes: used as they are
        {"{ }", "{}"},
        // Text that does not decode leaves nothing to read.
        {std::string_view("{\0}\0 ", 5), "error -1"}, // UTF-16 cut inside a unit
        {std::string_view("{\0 \0\0\xD8}\0", 8), "error -1"}, // unpaired surrogate
        {std::string_view("{\0\0\0\0\0\x11\0", 8), "error -1"}, // beyond U+10FFFF
    };
    for (const BufferCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        Error error;
        std::optional<Dictionary> dictionary
            = CJSONDeserializer().deserializeAsDictionary(dataFromString(c.bytes), &error);
        EXPECT_EQ(
            dictionary ? compactJSON(Value(*dictionary)) : "error " + std::to_string(error.code), c.result);
    }
}

TEST(CJSONScanner, ValuePlaceIsFilledOnlyOnSuccessAndMayBeAbsent)
{
    auto scanner = scannerOver("[1,{\"a\":\"b\"}] [x]");
    // Null value and error pointers are both allowed; the first value ends at byte 13, just after
    // ']' and before the space.
    EXPECT_TRUE(scanner->scanJSONObject(nullptr, nullptr));
    EXPECT_EQ(scanner->scanLocation(), 13u);
    Value value(u"untouched");
    Error error;
    // The second value fails at 'x' inside an array with -8, and the value keeps its old content.
    EXPECT_FALSE(scanner->scanJSONObject(&value, &error));
    EXPECT_EQ(value, Value(u"untouched"));
    EXPECT_EQ(error.code, -8);
}

TEST(CJSONScanner, StringRunsAreAppendedWithoutQuotesOrBackslashes)
{
    auto scanner = scannerOver("ab\xC3\xA9\\cd\"");
    std::u16string string = u">";
    // Appends the decoded bytes up to the backslash to what the string already held.
    EXPECT_TRUE(scanner->scanNotQuoteCharactersIntoString(&string));
    EXPECT_EQ(string, u">ab\u00E9");
    // At a backslash there is no run to take, so the call fails and the position stays on it.
    EXPECT_FALSE(scanner->scanNotQuoteCharactersIntoString(&string));
    EXPECT_EQ(scanner->currentCharacter(), u'\\');
}

} // namespace
