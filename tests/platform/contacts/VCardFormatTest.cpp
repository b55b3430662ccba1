#include "platform/contacts/VCardFormat.h"
#include "platform/foundation/Text.h"

#include <gtest/gtest.h>

using namespace contacts;

namespace {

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
    return record;
}

TEST(VCardFormat, WritesFoldedEscapedVCard4WithLabelGroups)
{
    std::string text = VCardFormat::serialize(*bakery());
    auto lines = physicalLines(text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "BEGIN:VCARD");
    EXPECT_EQ(lines[1], "VERSION:4.0");
    EXPECT_EQ(lines.back(), "END:VCARD");
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_TRUE(foundation::isValidUtf8(line)) << "a fold split a character: " << line;
    }
    EXPECT_NE(text.find("\r\nKIND:org\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nORG:Harbour Bakery\\; Quay St\\, Ltd\\\\\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nitem1.TEL:+44 23 9200 0100\r\nitem1.X-ABLabel:work\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nURL:http://harbour.example/?a=1\\,2\r\n"), std::string::npos);
    EXPECT_NE(
        text.find(
            "ADR:;;1 Quay Street;Portsmouth;;PO1 2AB;UK\r\nitem4.X-ABLabel:shop\r\nitem4.X-ABADR:gb\r\n"),
        std::string::npos);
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
    EXPECT_EQ(record->kind(), std::nullopt);
    EXPECT_EQ(record->copyValue(StringProperty::FirstName), "Anne");
    EXPECT_EQ(record->copyValue(StringProperty::LastName), "Mariner");
    EXPECT_EQ(record->copyValue(StringProperty::Organization), "Harbour Bakery");
    EXPECT_EQ(
        record->copyValue(MultiStringProperty::Phone), (StringMultiValue {{"cell", "+44 7700 900123"}}));
    EXPECT_EQ(record->copyValue(MultiStringProperty::Email),
        (StringMultiValue {{"home", "anne@example.org"}, {"_$!<Work>!$_", "anne@work.example"}}));
    EXPECT_EQ(record->imageData(), (foundation::Data {0xFF, 0xD8, 0xFF, 0xE0}));
    // What is not modelled is written back as it was.
    EXPECT_NE(
        VCardFormat::serialize(*record).find("\r\nX-SOCIALPROFILE;type=twitter:http://example.org/anne\r\n"),
        std::string::npos);

    auto company = VCardFormat::parse(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Acme\r\nORG:Acme\r\nX-ABShowAs:COMPANY\r\nEND:VCARD\r\n");
    ASSERT_TRUE(company);
    EXPECT_EQ(company->kind(), Kind::Organization);
}

TEST(VCardFormat, RefusesWhatIsNotExactlyOneCard)
{
    for (const char* text : {
             "",
             "BEGIN:VCARD\r\nVERSION:4.0\r\n",
             "BEGIN:VCARD\r\nFN:a\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:b\r\nEND:VCARD\r\n",
             "BEGIN:VCARD\r\nno colon here\r\nEND:VCARD\r\n",
             "BEGIN:VCARD\r\nFN:\xFF\r\nEND:VCARD\r\n",
             "hello",
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(VCardFormat::parse(text));
    }
}

} // namespace
