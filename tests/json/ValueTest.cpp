/*
 * Exercises the json Value and Dictionary types: which accessor answers for which kind, how
 * repeated keys are merged, lookups by UTF-8 or UTF-16 key, and equality. Several tests build
 * trees with CJSONDeserializer and then copy, move and destroy parts of them. They check through
 * compactJSON that each surviving Value, Array or Dictionary still holds its own data. One test
 * keeps the address of a string inside a tree to show that it stays the same across calls and
 * across a move of the tree's owner.
 */
#include "json/Value.h"
#include "tests/json/ValuePrinting.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

using namespace json;

namespace {

// Collects the keys in iteration order; the views point into the dictionary and are only good
// while it lives.
std::vector<std::u16string_view> keysOf(const Dictionary& dictionary)
{
    std::vector<std::u16string_view> keys;
    for (const auto& [key, value] : dictionary)
        keys.push_back(key);
    return keys;
}

TEST(Value, TellsItsKindAndGivesOnlyThatKindsValue)
{
    // One value of each kind; the loop checks that only the accessor for that kind answers and
    // every other gives null or nullopt.
    const Value values[] = {Value(), Value(true), Value(2.5), Value(u"text"), Value(Array {Value(1.0)}),
        Value(Dictionary {{u"k", Value()}})};
    for (const Value& value : values) {
        SCOPED_TRACE(testing::PrintToString(value));
        const Value::Kind kind = value.kind();
        EXPECT_EQ(value.isNull(), kind == Value::Kind::Null);
        EXPECT_EQ(value.boolean().has_value(), kind == Value::Kind::Boolean);
        EXPECT_EQ(value.number().has_value(), kind == Value::Kind::Number);
        EXPECT_EQ(value.string() != nullptr, kind == Value::Kind::String);
        EXPECT_EQ(value.array() != nullptr, kind == Value::Kind::Array);
        EXPECT_EQ(value.dictionary() != nullptr, kind == Value::Kind::Dictionary);
    }
    EXPECT_EQ(Value(false).boolean(), false);
    EXPECT_EQ(Value(1).number(), 1.0); // an integer is a number, not a boolean
    EXPECT_TRUE(Value(u"x").isString()); // a string literal is a string, not a boolean
    // The kinds differ, so the values are unequal even though true and 1.0 could be seen as alike.
    EXPECT_NE(Value(true), Value(1.0));
}

TEST(Dictionary, ARepeatedKeyKeepsItsFirstPlaceAndTakesTheLaterValue)
{
    // a keeps its first place, before b, but ends with 4.0, the last value given for it.
    const Dictionary small {{u"a", Value(1.0)}, {u"b", Value(2.0)}, {u"a", Value(3.0)}, {u"a", Value(4.0)}};
    EXPECT_EQ(keysOf(small), (std::vector<std::u16string_view> {u"a", u"b"}));
    EXPECT_EQ(small.find("a")->number(), 4.0);

    // Large objects take another path: the same rule holds.
    std::vector<Dictionary::Member> members;
    std::vector<std::u16string> keys;
    // Key i is key plus the letter A + i % 50 and the digit 0 + i / 50, so i = 7 gives keyH0 and i
    // = 57 gives keyH1; each pair is unique for 0 to 199, which makes 200 different keys.
    for (int i = 0; i < 200; ++i)
        keys.push_back(
            u"key" + std::u16string(1, char16_t(u'A' + i % 50)) + std::u16string(1, char16_t(u'0' + i / 50)));
    for (int i = 0; i < 200; ++i)
        members.push_back({keys[i], Value(double(i))});
    // Three repeats of existing keys: the count must stay 200, key 7 must end with latest and key
    // 0 with null, each in its original place.
    members.push_back({keys[7], Value(u"later")});
    members.push_back({keys[7], Value(u"latest")});
    members.push_back({keys[0], Value()});
    const Dictionary large(members);
    EXPECT_EQ(large.size(), 200u);
    EXPECT_EQ(keysOf(large).front(), keys[0]);
    EXPECT_EQ(keysOf(large)[7], keys[7]);
    EXPECT_EQ(*large.find(std::u16string_view(keys[7]))->string(), u"latest");
    EXPECT_TRUE(large.find(std::u16string_view(keys[0]))->isNull());
    EXPECT_EQ(large.find(std::u16string_view(keys[199]))->number(), 199.0);

    // The reader follows the same rule at both levels: x stays first but holds [3], and z holds 2.
    std::optional<Value> read = CJSONDeserializer().deserialize(
        foundation::dataFromString(R"({"x":1,"y":{"z":1,"z":2},"x":[3]})"), nullptr);
    EXPECT_EQ(compactJSON(*read), R"({"x":[3],"y":{"z":2}})");
}

TEST(Dictionary, FindsValuesByUtf8OrUtf16Key)
{
    const Dictionary dictionary {
        {u"text", Value(u"t")}, {u"caf\u00E9", Value(1.0)}, {u"", Value(2.0)}, {u"null", Value()}};
    // UTF-8 and UTF-16 keys find the same member. Matching is exact, so a change of case, a prefix
    // or é written as plain e finds nothing.
    EXPECT_EQ(*dictionary.find("text")->string(), u"t");
    EXPECT_EQ(dictionary.find("caf\xC3\xA9")->number(), 1.0);
    EXPECT_EQ(dictionary.find(u"caf\u00E9")->number(), 1.0);
    EXPECT_EQ(dictionary.find("")->number(), 2.0);
    EXPECT_TRUE(dictionary.find("null")->isNull()); // present, and null
    EXPECT_EQ(dictionary.find("Text"), nullptr);
    EXPECT_EQ(dictionary.find("tex"), nullptr);
    EXPECT_EQ(dictionary.find("cafe"), nullptr);
}

TEST(Dictionary, PartsOfATreeOutliveIt)
{
    Dictionary contact;
    Value keptByMove;
    {
        std::optional<Value> reply = CJSONDeserializer().deserialize(
            foundation::dataFromString(
                R"({"contact":{"organization":"Lumière","phonenums":{"work":"1","mobile":"2"}},"more":{"a":[1]}})"),
            nullptr);
        ASSERT_TRUE(reply);
        // Copies the inner dictionary out of the tree before the tree's owner is moved away and
        // destroyed at the end of the scope.
        contact = *reply->dictionary()->find("contact")->dictionary(); // a copy
        keptByMove = std::move(*reply);
    }
    const Dictionary copy = contact;
    // Emptying the source after copying shows that the copy does not share its members.
    contact = Dictionary {};
    EXPECT_EQ(keysOf(copy), (std::vector<std::u16string_view> {u"organization", u"phonenums"}));
    EXPECT_EQ(keysOf(*copy.find("phonenums")->dictionary()),
        (std::vector<std::u16string_view> {u"work", u"mobile"}));
    EXPECT_EQ(compactJSON(*keptByMove.dictionary()->find("more")), R"({"a":[1]})");
}

TEST(Value, CopiesOwnTheirOwnTreeAndMovesHandTheTreeOver)
{
    std::optional<Value> reply = CJSONDeserializer().deserialize(
        foundation::dataFromString(R"({"s":"text","a":[1,"two",{"k":"v"}],"d":{"e":[]},"n":null})"), nullptr);
    ASSERT_TRUE(reply);
    // Text of the whole tree, kept for comparing the copies after the original is gone.
    const std::string written = compactJSON(*reply);
    const Dictionary& dictionary = *reply->dictionary();

    Value string = *dictionary.find("s");
    Value array = *dictionary.find("a");
    Array elements = *dictionary.find("a")->array();
    Dictionary inner = *dictionary.find("d")->dictionary();
    Value whole = *reply;
    Value assigned(u"to be replaced");
    // Copy assignment replaces the string with the whole tree.
    assigned = whole;
    const Value& same = assigned;
    assigned = same; // itself: stays as it is
    // Destroys the original tree, so every check below reads only the copies.
    reply.reset();

    EXPECT_EQ(*string.string(), u"text");
    EXPECT_EQ(compactJSON(array), R"([1,"two",{"k":"v"}])");
    EXPECT_EQ(compactJSON(Value(elements)), R"([1,"two",{"k":"v"}])");
    EXPECT_EQ(compactJSON(Value(inner)), R"({"e":[]})");
    EXPECT_EQ(compactJSON(whole), written);
    EXPECT_EQ(compactJSON(assigned), written);
    EXPECT_EQ(assigned, whole);

    Value moved = std::move(whole);
    EXPECT_TRUE(whole.isNull()); // a moved-from value is null
    EXPECT_EQ(compactJSON(moved), written);
    Array movedElements = std::move(elements);
    EXPECT_TRUE(elements.empty());
    EXPECT_EQ(movedElements.size(), 3u);
    moved = Value(std::move(movedElements));
    EXPECT_EQ(compactJSON(moved), R"([1,"two",{"k":"v"}])");
}

TEST(Value, AStringIsTheSameStringEachTimeForAsLongAsItsTree)
{
    std::optional<Value> reply = CJSONDeserializer().deserialize(
        foundation::dataFromString(R"({"text":"caf\u00e9","empty":"","list":["x"]})"), nullptr);
    ASSERT_TRUE(reply);
    const Value* text = reply->dictionary()->find("text");
    // The pointer is taken once and compared below: the string stays at this address while the
    // tree lives.
    const std::u16string* first = text->string();
    EXPECT_EQ(*first, u"caf\u00E9");
    EXPECT_EQ(text->string(), first);
    EXPECT_EQ(*text->stringView(), std::u16string_view(*first));
    EXPECT_EQ(*reply->dictionary()->find("empty")->string(), u"");
    // stringView gives nullopt for a value that is not a string, such as this array.
    EXPECT_EQ(reply->dictionary()->find("list")->stringView(), std::nullopt);

    // Moving the owner moves the tree, not the strings in it.
    Value owner = std::move(*reply);
    // Only the emptied optional is destroyed; the tree now belongs to owner, so first must still
    // point at a live string.
    reply.reset();
    EXPECT_EQ(owner.dictionary()->find("text")->string(), first);
    EXPECT_EQ(*first, u"caf\u00E9");

    const Value standalone(std::u16string(u"standalone"));
    EXPECT_EQ(*standalone.string(), u"standalone");
    // An empty view still makes a string Value of length zero, not a null.
    EXPECT_EQ(Value(std::u16string_view()).string()->size(), 0u);
}

TEST(Dictionary, EqualityIgnoresTheOrderOfMembers)
{
    const Dictionary ab {{u"a", Value(1.0)}, {u"b", Value(u"x")}};
    // The same members in another order compare equal; a missing member, a different value or a
    // different key each makes them unequal.
    EXPECT_EQ(ab, (Dictionary {{u"b", Value(u"x")}, {u"a", Value(1.0)}}));
    EXPECT_NE(ab, (Dictionary {{u"a", Value(1.0)}}));
    EXPECT_NE(ab, (Dictionary {{u"a", Value(1.0)}, {u"b", Value(u"y")}}));
    EXPECT_NE(ab, (Dictionary {{u"a", Value(1.0)}, {u"c", Value(u"x")}}));
}

} // namespace
