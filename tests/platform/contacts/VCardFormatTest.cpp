/*
 * Serializes a contacts Record to vCard text with VCardFormat and parses it back. The shared
 * bakery record is written and the output is inspected line by line through physicalLines, then it
 * is round-tripped through parse and each modelled property is compared. Hand-written cards then
 * cover text normalisation, numbering of groups beside groups kept from other programs, version 3
 * input, and refusal of anything that is not a single well-formed card.
 */
#include "platform/contacts/VCardFormat.h"
#include "platform/foundation/Text.h"

#include <gtest/gtest.h>

using namespace contacts;
using namespace std::string_literals;

namespace {

// Splits serialized output into physical lines at each CRLF, dropping the CRLF, so each folded
// continuation counts as its own line; text that does not end in CRLF fails the test.
std::vector<std::string> physicalLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends in CRLF";
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Builds an organization card whose values exercise the writer's rules: the organization name
// holds a semicolon, a comma and a trailing backslash to escape, the URL holds a comma and has no
// label, the note is long multi-byte text that must be folded, and the image is a short byte
// string.
std::shared_ptr<Record> bakery()
{
    auto record = Record::createPerson();
    record->setKind(Kind::Organization);
    record->setValue(StringProperty::Organization, "Harbour Bakery; Quay St, Ltd\\");
    record->setValue(MultiStringProperty::Phone, {{"work", "+44 23 9200 0100"}, {"fax", "+44 23 9200 0101"}});
    record->setValue(MultiStringProperty::Email, {{"orders", "orders@harbour.example"}});
    record->setValue(MultiStringProperty::URL, {{std::nullopt, "http://harbour.example/?a=1,2"}});
    record->setAddresses({{"shop",
        {{"Street", "1 Quay Street"}, {"City", "Portsmouth"}, {"ZIP", "PO1 2AB"}, {"Country", "UK"},
            {"CountryCode", "gb"}}}});
    record->setValue(StringProperty::Note,
        "Fresh bread, daily; since 1921.\nOpen 7\xE2\x80\x93"
        "19. Croissants \xC3\xA0 la fran\xC3\xA7"
        "aise, "
        "p\xC3\xA2tisserie and \xE2\x80\x9Csourdough\xE2\x80\x9D \xE2\x80\x94 long enough to be folded twice "
        "over.");
    record->setImageData(foundation::Data {0x89, 'P', 'N', 'G', 1, 2, 3});
    record->setProductIdentifier("-//Harbour Software//Cards 2.1//EN");
    return record;
}

// The labelled values take groups item1 to item4 in order: work and fax phones, the orders email,
// then the shop address; the unlabelled URL gets no group. Every physical line must fit in 75
// bytes and be valid UTF-8 on its own, so folds fall only between characters.
TEST(VCardFormat, WritesFoldedEscapedVCard4WithLabelGroups)
{
    std::string text = VCardFormat::serialize(*bakery());
    auto lines = physicalLines(text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "BEGIN:VCARD");
    EXPECT_EQ(lines[1], "VERSION:4.0");
    EXPECT_EQ(lines[2], "PRODID:-//Harbour Software//Cards 2.1//EN");
    EXPECT_EQ(lines.back(), "END:VCARD");
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_TRUE(foundation::isValidUtf8(line)) << "a fold split a character: " << line;
    }
    EXPECT_NE(text.find("\r\nKIND:org\r\n"), std::string::npos);
    // The semicolon and comma each gain a backslash, and the trailing backslash is doubled.
    EXPECT_NE(text.find("\r\nORG:Harbour Bakery\\; Quay St\\, Ltd\\\\\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nitem1.TEL:+44 23 9200 0100\r\nitem1.X-ABLabel:work\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nURL:http://harbour.example/?a=1\\,2\r\n"), std::string::npos);
    // ADR holds seven fields: post box, extended address, street, city, region, postal code and
    // country, with the missing region left empty; the country code goes on its own X-ABADR line
    // in the address's group.
    EXPECT_NE(
        text.find(
            "ADR:;;1 Quay Street;Portsmouth;;PO1 2AB;UK\r\nitem4.X-ABLabel:shop\r\nitem4.X-ABADR:gb\r\n"),
        std::string::npos);
    // The seven image bytes appear as base64 inside a data URI with the image/png media type.
    EXPECT_NE(text.find("\r\nPHOTO:data:image/png;base64,iVBORwECAw==\r\n"), std::string::npos);
}

TEST(VCardFormat, ReadsBackWhatItWrites)
{
    auto original = bakery();
    auto read = VCardFormat::parse(VCardFormat::serialize(*original));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->uid(), original->uid());
    EXPECT_EQ(read->kind(), Kind::Organization);
    for (auto property : {StringProperty::Organization, StringProperty::Note})
        EXPECT_EQ(read->copyValue(property), original->copyValue(property));
    for (auto property : {MultiStringProperty::Phone, MultiStringProperty::Email, MultiStringProperty::URL})
        EXPECT_EQ(read->copyValue(property), original->copyValue(property));
    EXPECT_EQ(read->copyAddresses(), original->copyAddresses());
    EXPECT_EQ(read->imageData(), original->imageData());
    EXPECT_EQ(read->productIdentifier(), original->productIdentifier());
}

// Text values reach the card normalised: one kind of line break, no other control characters, no
// ill-formed UTF-8; what is read back is that normalised text.
TEST(VCardFormat, WritesNoControlCharactersAndOnlyWellFormedText)
{
    // given is what is stored; readBack is what parse must return. Lone CR and CRLF both become
    // LF, C0 controls, DEL and the C1 controls are dropped while the printable text after ESC
    // stays, and a tab is kept.
    struct Case {
        std::string given;
        std::string readBack;
    } cases[] = {
        {"Harbor\rDental", "Harbor\nDental"}, {"Harbor\r\nDental\r", "Harbor\nDental\n"},
        {"Harbor\0Den\x01tal\x1B[2J\x7F"s, "HarborDental[2J"},
        {"Harbor\xC2\x85"
         "Dental\xC2\x9B",
            "HarborDental"}, // C1 controls
        {"Harbor\tDental", "Harbor\tDental"},
        {"Caf\xE9 \xF0\x9F\x98", "Caf\xEF\xBF\xBD \xEF\xBF\xBD"}, // ill-formed: U+FFFD each
    };
    // Each input goes into the organization, the note and a phone label, so labels pass the same
    // normalisation as plain text. A CR counts as a line end only when an LF follows it, and an LF
    // only when a CR precedes it.
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.given));
        auto record = Record::createPerson();
        record->setKind(Kind::Organization);
        record->setValue(StringProperty::Organization, test.given);
        record->setValue(StringProperty::Note, test.given);
        record->setValue(MultiStringProperty::Phone, {{test.given, "555-0100"}});
        std::string text = VCardFormat::serialize(*record);
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            bool lineEnd = (c == '\r' && text[i + 1] == '\n') || (c == '\n' && text[i - 1] == '\r');
            EXPECT_TRUE(c >= 0x20 || c == '\t' || lineEnd) << "control character " << int(c) << " at " << i;
        }
        auto read = VCardFormat::parse(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->copyValue(StringProperty::Organization), test.readBack);
        EXPECT_EQ(read->copyValue(StringProperty::Note), test.readBack);
        EXPECT_EQ(
            read->copyValue(MultiStringProperty::Phone), (StringMultiValue {{test.readBack, "555-0100"}}));
    }
}

// Groups that other programs' kept lines use, whatever their number, are never taken for ours.
TEST(VCardFormat, NumbersItsGroupsAroundKeptOnes)
{
    // The kept groups are item1 and item2147483647, the largest 32-bit signed value. The new
    // phones get item2 and item3, so new numbers are taken from the lowest unused ones rather than
    // after the highest, and reading back must not mix in the kept X-ABLabel lines.
    auto record
        = VCardFormat::parse("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Harbour Bakery\r\n"
                             "item1.X-ABRELATEDNAMES:Anne\r\nitem1.X-ABLabel:manager\r\n"
                             "item2147483647.X-ABDATE:2009-04-02\r\nitem2147483647.X-ABLabel:opened\r\n"
                             "END:VCARD\r\n");
    ASSERT_TRUE(record);
    record->setValue(MultiStringProperty::Phone, {{"work", "555-0100"}, {"fax", "555-0101"}});
    std::string text = VCardFormat::serialize(*record);
    EXPECT_NE(text.find("\r\nitem2.TEL:555-0100\r\nitem2.X-ABLabel:work\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nitem3.TEL:555-0101\r\nitem3.X-ABLabel:fax\r\n"), std::string::npos) << text;
    auto read = VCardFormat::parse(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->copyValue(MultiStringProperty::Phone),
        (StringMultiValue {{"work", "555-0100"}, {"fax", "555-0101"}}));
}

TEST(VCardFormat, ReadsVersion3CardsOfOtherPrograms)
{
    const char* card = "BEGIN:VCARD\n"
                       "VERSION:3.0\n"
                       "PRODID:-//Some Program//EN\n"
                       "N:Mariner;Anne;;;\n"
                       "FN:Anne Mariner\n"
                       "ORG:Harbour Bakery;Sales\n"
                       "TEL;TYPE=CELL,VOICE;type=pref:+44 7700 900123\n"
                       "EMAIL;TYPE=INTERNET;TYPE=HOME:anne@example.org\n"
                       "item1.EMAIL;type=INTERNET:anne@work.example\n"
                       "item1.X-ABLabel:_$!<Work>!$_\n"
                       "PHOTO;ENCODING=b;TYPE=JPEG:/9j/\n"
                       " 4A==\n"
                       "X-SOCIALPROFILE;type=twitter:http://example.org/anne\n"
                       "END:VCARD\n";
    auto record = VCardFormat::parse(card);
    ASSERT_TRUE(record);
    // The card has neither KIND nor X-ABShowAs, so the kind stays unset. N gives the last name and
    // then the first, and only the first ORG component becomes the organization.
    EXPECT_EQ(record->kind(), std::nullopt);
    EXPECT_EQ(record->copyValue(StringProperty::FirstName), "Anne");
    EXPECT_EQ(record->copyValue(StringProperty::LastName), "Mariner");
    EXPECT_EQ(record->copyValue(StringProperty::Organization), "Harbour Bakery");
    // Of the TEL types only cell becomes the label, and INTERNET is dropped from the email types;
    // the grouped email keeps its X-ABLabel text exactly as written.
    EXPECT_EQ(
        record->copyValue(MultiStringProperty::Phone), (StringMultiValue {{"cell", "+44 7700 900123"}}));
    EXPECT_EQ(record->copyValue(MultiStringProperty::Email),
        (StringMultiValue {{"home", "anne@example.org"}, {"_$!<Work>!$_", "anne@work.example"}}));
    // The continuation line that starts with a space is joined to the line before it, giving the
    // base64 /9j/4A== and these four bytes.
    EXPECT_EQ(record->imageData(), (foundation::Data {0xFF, 0xD8, 0xFF, 0xE0}));
    EXPECT_EQ(record->productIdentifier(), "-//Some Program//EN");
    // What is not modelled is written back as it was.
    EXPECT_NE(
        VCardFormat::serialize(*record).find("\r\nX-SOCIALPROFILE;type=twitter:http://example.org/anne\r\n"),
        std::string::npos);

    // X-ABShowAs:COMPANY alone marks the card as an organization.
    auto company = VCardFormat::parse(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Acme\r\nORG:Acme\r\nX-ABShowAs:COMPANY\r\nEND:VCARD\r\n");
    ASSERT_TRUE(company);
    EXPECT_EQ(company->kind(), Kind::Organization);
}

TEST(VCardFormat, RefusesWhatIsNotExactlyOneCard)
{
    // A card of `count` content lines, one of them with a tab.
    auto cardOfLines = [](int count) {
        // BEGIN, NOTE, count minus 3 filler lines and END make exactly count lines. The card has
        // no VERSION line, so the accepted case also shows that VERSION is not required.
        std::string text = "BEGIN:VCARD\r\nNOTE:a\tb\r\n";
        for (int i = 3; i < count; ++i)
            text += "X-A:b\r\n";
        return text + "END:VCARD\r\n";
    };
    // The cases refused in turn are: empty text, a card with no END, two cards, a line without a
    // colon, a byte that is not UTF-8, plain text, a NUL, an escape sequence, a lone CR inside a
    // line, and 10001 lines.
    for (const std::string& text : {
             std::string(),
             std::string("BEGIN:VCARD\r\nVERSION:4.0\r\n"),
             std::string("BEGIN:VCARD\r\nFN:a\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:b\r\nEND:VCARD\r\n"),
             std::string("BEGIN:VCARD\r\nno colon here\r\nEND:VCARD\r\n"),
             std::string("BEGIN:VCARD\r\nFN:\xFF\r\nEND:VCARD\r\n"),
             std::string("hello"),
             // Control characters: a binary file, or one that no card writer made.
             "BEGIN:VCARD\r\nFN:a\0b\r\nEND:VCARD\r\n"s,
             std::string("BEGIN:VCARD\r\nFN:a\x1B[2Jb\r\nEND:VCARD\r\n"),
             std::string("BEGIN:VCARD\r\nFN:a\rORG:b\r\nEND:VCARD\r\n"),
             cardOfLines(10001),
         }) {
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 80)));
        EXPECT_FALSE(VCardFormat::parse(text));
    }
    // The line bound is inclusive: 10000 lines parse, and the tab in NOTE is not treated as a
    // refused control character.
    EXPECT_TRUE(VCardFormat::parse(cardOfLines(10000)));
}

} // namespace
