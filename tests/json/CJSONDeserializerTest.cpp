/*
 * Tests the deserializer front end. deserializeAsDictionary needs a dictionary that starts at byte
 * 0, while deserialize accepts any kind of value after leading white space. Both stop after the
 * first value and ignore what follows. Failures come back through an optional Error out-parameter:
 * an empty buffer gets the deserializer's own domain, and other failures get the scanner's domain.
 */
#include "json/CJSONDeserializer.h"
#include "tests/json/ValuePrinting.h"

#include <gtest/gtest.h>

using namespace json;
using foundation::dataFromString;
using foundation::Error;

namespace {

TEST(CJSONDeserializer, EmptyBufferFailsWithTheDeserializersOwnError)
{
    auto deserializer = CJSONDeserializer::deserializer();
    Error error;
    // An empty buffer fails before any scanning, with code -1, the deserializer's domain and no
    // message.
    EXPECT_EQ(deserializer->deserializeAsDictionary({}, &error), std::nullopt);
    EXPECT_EQ(error, (Error {"kJSONDeserializerErrorDomain", -1, std::nullopt}));
    error = {};
    EXPECT_EQ(deserializer->deserialize({}, &error), std::nullopt);
    EXPECT_EQ(error, (Error {std::string(kJSONDeserializerErrorDomain), -1, std::nullopt}));
    // A null error pointer is allowed; the call just returns nullopt.
    EXPECT_EQ(deserializer->deserializeAsDictionary({}, nullptr), std::nullopt);
}

TEST(CJSONDeserializer, DictionaryMustStartAtTheFirstByte)
{
    CJSONDeserializer deserializer;
    const foundation::Data text = dataFromString(" {\"a\":1}");
    Error error;
    // The leading space means the first byte is not '{', so the scanner reports -1; deserialize
    // skips the space and succeeds.
    EXPECT_EQ(deserializer.deserializeAsDictionary(text, &error), std::nullopt);
    EXPECT_EQ(error.domain, "CJSONScannerErrorDomain");
    EXPECT_EQ(error.code, -1);
    std::optional<Value> value = deserializer.deserialize(text, &error);
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, Value(Dictionary {{u"a", Value(1.0)}}));
}

TEST(CJSONDeserializer, IgnoresWhatFollowsTheValue)
{
    CJSONDeserializer deserializer;
    // Only the first value is read; the second dictionary and the trailing words are never
    // checked.
    EXPECT_EQ(deserializer.deserializeAsDictionary(dataFromString("{\"a\":1}{\"b\":2}"), nullptr),
        (Dictionary {{u"a", Value(1.0)}}));
    EXPECT_EQ(deserializer.deserialize(dataFromString("[] trailing words"), nullptr), Value(Array {}));
}

TEST(CJSONDeserializer, OnlyADictionaryIsADictionary)
{
    CJSONDeserializer deserializer;
    Error error;
    // Each text is a valid value of another kind: deserialize accepts it, but the dictionary call
    // fails with -1.
    for (std::string_view text : {"[1]", "\"s\"", "1", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(deserializer.deserializeAsDictionary(dataFromString(text), &error), std::nullopt);
        EXPECT_EQ(error.code, -1);
        EXPECT_TRUE(deserializer.deserialize(dataFromString(text), nullptr));
    }
}

TEST(CJSONDeserializer, ReadsATypicalAdReply)
{
    const std::string_view reply
        = R"({"text":"Fresh coffee \u2014 first bag free","6":"url","url":"http:\/\/example.com\/?a=1",
        "jsonp_url":"http://127.0.0.1:8077/click?id=7","204":"/static/iphone/ads/7/thumb.png","cpm_url":"",
        "contact":{"organization":"Caf\u00e9","phonenums":{"work":"+1 415 555 0123","fax":"+1 415 555 0124"}}})";
    std::optional<Dictionary> ad
        = CJSONDeserializer().deserializeAsDictionary(dataFromString(reply), nullptr);
    ASSERT_TRUE(ad);
    EXPECT_EQ(*ad->find("text")->string(), u"Fresh coffee \u2014 first bag free");
    EXPECT_EQ(*ad->find("6")->string(), u"url");
    EXPECT_EQ(*ad->find("url")->string(), u"http://example.com/?a=1");
    EXPECT_EQ(*ad->find("cpm_url")->string(), u"");
    EXPECT_EQ(ad->find("banner"), nullptr);
    const Dictionary* phones = ad->find("contact")->dictionary()->find("phonenums")->dictionary();
    ASSERT_NE(phones, nullptr);
    std::vector<std::u16string_view> labels;
    for (const auto& [label, number] : *phones)
        labels.push_back(label);
    // Iteration follows the order of the document, "work" before "fax", not sorted key order.
    EXPECT_EQ(labels, (std::vector<std::u16string_view> {u"work", u"fax"}));
}

} // namespace
