/*
 * Checks the compact JSON text that compactJSON writes for a Value tree by comparing it with
 * expected strings. The cases cover member order, number formatting including infinities and
 * negative zero, and string escaping. A round trip through CJSONDeserializer must read the written
 * text back to an equal tree and then write that tree to the same text again. ValuePrinting.h
 * makes failures show values as JSON.
 */
#include "json/JSONWriter.h"
#include "tests/json/ValuePrinting.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace json;

namespace {

TEST(JSONWriter, WritesCompactTextWithMembersInOrder)
{
    // Members are written in the order they were given, b before a, not sorted by key; empty
    // arrays and dictionaries still get their brackets.
    const Value value(Dictionary {{u"b", Value(Array {Value(), Value(true), Value(false)})},
        {u"a", Value(Dictionary {})}, {u"c", Value(Array {})}});
    EXPECT_EQ(compactJSON(value), R"({"b":[null,true,false],"a":{},"c":[]})");
}

TEST(JSONWriter, WritesNumbersInTheShortestFormThatReadsBack)
{
    struct Case {
        double number;
        std::string_view text;
    };
    // As these cases show, whole numbers below 1e21 are written as digits and 1e21 switches to an
    // exponent. 505874924095815681 has no exact double, so the stored value 505874924095815680 is
    // what appears. Infinities are written as 1e999, a literal too large for a double, so reading
    // it back gives infinity again.
    const Case cases[] = {
        {7.0, "7"},
        {-25.0, "-25"},
        {0.1, "0.1"},
        {1e21, "1e+21"},
        {505874924095815681.0, "505874924095815680"},
        {5e-324, "5e-324"},
        {-0.0, "-0"},
        {HUGE_VAL, "1e999"},
        {-HUGE_VAL, "-1e999"},
    };
    for (const Case& c : cases) {
        // Labels a failure with the expected text, since otherwise the loop gives no hint which
        // case failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(compactJSON(Value(c.number)), c.text);
    }
}

TEST(JSONWriter, EscapesWhatMustBeEscapedAndKeepsUnpairedSurrogates)
{
    struct Case {
        std::u16string string;
        std::string_view text;
    };
    const Case cases[] = {
        {u"\"\\/\b\f\n\r\t", R"("\"\\/\b\f\n\r\t")"},
        {std::u16string {0, 0x1F, 0x7F}, "\"\\u0000\\u001F\x7F\""},
        {u"caf\u00E9 \U0001F600", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
        {std::u16string {u'a', 0xD800, u'b'}, R"("a\uD800b")"},
        {std::u16string {0xDE00, 0xD83D}, R"("\uDE00\uD83D")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(compactJSON(Value(c.string)), c.text);
    }
}

TEST(JSONWriter, ReadingTheTextBackGivesTheSameTree)
{
    // The input mixes spacing, a leading-zero number, an out-of-range exponent, escaped and lone
    // surrogates, a NUL escape and a raw 0xFF byte. The literal is split because a raw string
    // cannot spell a byte by escape.
    const std::string_view text = R"( { "redirect_url" : "tel:+14155550123", "n": [1e+5, -0.5, 1e400, 0012],
        "contact": {"organization": "Caf\u00e9 \ud83d\ude00 \ud800", "note": "a\tb\u0000c", "x": {"x": {}}},
        "flags": [true, false, null, [], {}], "bad": ")"
                                  "\xFF"
                                  R"(" } )";
    CJSONDeserializer deserializer;
    std::optional<Value> value = deserializer.deserialize(foundation::dataFromString(text), nullptr);
    ASSERT_TRUE(value);
    const std::string written = compactJSON(*value);
    // The written text must read back to a tree equal to the first, and writing that tree again
    // must give the same text byte for byte.
    EXPECT_EQ(deserializer.deserialize(foundation::dataFromString(written), nullptr), value);
    EXPECT_EQ(compactJSON(*deserializer.deserialize(foundation::dataFromString(written), nullptr)), written);
}

} // namespace
