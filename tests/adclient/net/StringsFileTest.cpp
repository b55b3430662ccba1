/*
 * Tests parseStringsFile, which reads a localized-strings table from raw bytes and returns nullopt
 * for anything it cannot fully parse. Inputs are UTF-8 built by parse(), or UTF-16 with a
 * byte-order mark built by utf16(). The tests cover entries, comments, escapes and encodings, and
 * a list of rejected syntax.
 */
#include "adclient/net/StringsFile.h"
#include "platform/foundation/Data.h"

#include <gtest/gtest.h>

namespace {

std::optional<StringsTable> parse(std::string_view text)
{
    auto bytes = foundation::dataFromString(text);
    return parseStringsFile(bytes);
}

// Prepends the mark (FF FE little-endian, FE FF big-endian), then writes each 16-bit unit in that
// order: 'A' (0x0041) becomes 41 00 or 00 41; surrogate pairs pass through as two units.
foundation::Data utf16(std::u16string_view text, bool littleEndian)
{
    foundation::Data bytes = littleEndian ? foundation::Data {0xFF, 0xFE} : foundation::Data {0xFE, 0xFF};
    for (char16_t unit : text) {
        auto high = static_cast<std::uint8_t>(unit >> 8);
        auto low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(littleEndian ? low : high);
        bytes.push_back(littleEndian ? high : low);
    }
    return bytes;
}

TEST(StringsFile, ReadsEntriesCommentsAndEscapes)
{
    auto table = parse("/* Localizable strings\n   for French */\n"
                       "\"Cancel\" = \"Annuler\";   // trailing comment\n"
                       "'Ok'='D\\'accord' ;\n"
                       "\"Call %@?\"\t=\n\"Appeler %@ ?\";\n"
                       "\"esc\" = \"\\\"q\\\" \\\\ \\n\\t\\r \\101\\U00e9\\u00E9\\UD83D\\uDE00\\x\";\n"
                       "\"Cancel\" = \"Annuler (2)\";\n"
                       "\"empty\" = \"\";");
    ASSERT_TRUE(table);
    // Six entries, two of them with the key "Cancel", give five keys.
    EXPECT_EQ(table->size(), 5u);
    EXPECT_EQ(table->at("Cancel"), "Annuler (2)"); // the later entry wins
    EXPECT_EQ(table->at("Ok"), "D'accord");
    EXPECT_EQ(table->at("Call %@?"), "Appeler %@ ?");
    EXPECT_EQ(table->at("esc"), "\"q\" \\ \n\t\r A\u00e9\u00e9\U0001F600x");
    EXPECT_EQ(table->at("empty"), "");
}

TEST(StringsFile, EmptyFilesAndCommentsOnlyGiveAnEmptyTable)
{
    // A lone UTF-8 byte-order mark counts as an empty file.
    for (std::string_view text : {"", "  \n", "/* nothing */", "// nothing", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(text);
        auto table = parse(text);
        ASSERT_TRUE(table);
        EXPECT_TRUE(table->empty());
    }
}

TEST(StringsFile, ReadsUtf16WithEitherByteOrderAndUtf8WithAMark)
{
    const std::u16string text = u"\"Add\" = \"Hinzuf\u00fcgen\";";
    for (bool littleEndian : {true, false}) {
        auto table = parseStringsFile(utf16(text, littleEndian));
        ASSERT_TRUE(table);
        EXPECT_EQ(table->at("Add"), "Hinzuf\u00fcgen");
    }
    auto table = parse("\xEF\xBB\xBF\"Add\" = \"A\u00f1adir\";");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("Add"), "A\u00f1adir");
}

TEST(StringsFile, AnythingElseGivesNothing)
{
    const std::string_view cases[] = {
        "\"a\" = \"b\"", // no semicolon
        "\"a\" \"b\";", // no equals sign
        "a = \"b\";", // unquoted key
        "\"a\" = b;", // unquoted value
        "\"a\";", // key alone
        "\"a\" = \"b;", // unterminated string
        "\"a\" = \"b\"; /* open", // unclosed comment
        "{ \"a\" = \"b\"; }", // a dictionary in braces
        "( \"a\", \"b\" )", // an array
        "\"a\" = \"\\U\";", // \U without digits
        "\"a\" = \"\\777\";", // octal beyond a byte
        "\"a\" = \"b\\", // ends inside an escape
        "\"a\" = \"\xC3\x28\";", // bad UTF-8
        "<?xml version=\"1.0\"?>", // another syntax
    };
    for (auto text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse(text), std::nullopt);
    }
    // After the FF FE mark only one byte is left, which is not a whole 16-bit unit.
    EXPECT_EQ(parseStringsFile(foundation::Data {0xFF, 0xFE, 0x22}), std::nullopt); // odd UTF-16 length
}

} // namespace
