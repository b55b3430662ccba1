/*
 * Checks RaVudContact from end to end. A contact is made from a click reply's dictionary, where
 * wrong types are dropped, text is normalised and every value is bounded. It is written as a card
 * in the address book's folder, earlier cards for the same organisation are replaced, and cards
 * are read back. A picture download saves the card a second time. A card is matched only when it
 * carries the Marked PRODID line and the same organisation name, compared case-sensitively.
 * Helpers write raw vCard files into the folder and read them back byte for byte, so tests can
 * plant other cards and prove those are left alone.
 */
#include "adclient/actions/RaVudContact.h"
#include "platform/contacts/AddressBook.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "tests/support/Khard.h"
#include "tests/support/TestHttpServer.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>

using foundation::LogCapture;
using foundation::RunLoop;
using testing_support::TestHttpServer;

namespace {

// The log lines of a save and of erasing an earlier card; adding the same contact twice logs
// Added, Erasing, Added.
const std::string Added = "Added contact Harbor Dental Care to the address book.";
const std::string Erasing = "Address Harbor Dental Care is already in the address book.  Erasing the old "
                            "entry before adding the new one.";
// The mark of the cards the application wrote.
const std::string Marked = std::string("PRODID:") + RaVudContact::ProductIdentifier + "\r\n";

// Parses JSON into a dictionary; bad text fails the expectation and gives an empty dictionary.
json::Dictionary contactDictionary(const std::string& text)
{
    auto dictionary
        = json::CJSONDeserializer().deserializeAsDictionary(foundation::dataFromString(text), nullptr);
    EXPECT_TRUE(dictionary) << text;
    return dictionary.value_or(json::Dictionary {});
}

// The PNG bytes of a blank ARGB surface of the given size, as a string the test server can serve.
std::string pngBytes(int width = 4, int height = 4)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    auto png = graphics::Image::fromSurface(surface)->encodePNG();
    cairo_surface_destroy(surface);
    return std::string(foundation::stringView(png));
}

// The standard CRC-32 that PNG chunks carry, computed bit by bit over the chunk type and data.
std::uint32_t crc32(std::string_view bytes)
{
    // Starts from all ones and is complemented at the end. Each bit shifts right and XORs in the
    // reflected polynomial when the bit shifted out was 1; the mask 0 - (crc & 1) is either all
    // ones or zero.
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A picture that decodes, with `chunks` private chunks of `chunkSize` bytes that decoders skip.
std::string paddedPng(int width, int height, int chunks, std::size_t chunkSize)
{
    std::string png = pngBytes(width, height);
    std::string chunk;
    // The chunk length, as four bytes big-endian: 4 << 20 gives 00 40 00 00.
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char(chunkSize >> shift);
    // A lowercase first letter makes the chunk ancillary, so decoders that do not know the type
    // skip it. The CRC covers the type and the zero data but not the length.
    std::string body = "prVt" + std::string(chunkSize, '\0');
    std::uint32_t crc = crc32(body);
    chunk += body;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char(crc >> shift);
    std::string padding;
    for (int i = 0; i < chunks; ++i)
        padding += chunk;
    // The header chunk takes 4 length + 4 type + 13 data + 4 CRC = 25 bytes, so 8 + 25 puts the
    // padding right behind it, ahead of the chunks that follow.
    return png.insert(8 + 25, padding); // after the signature and the header chunk
}

// The contents of each file in the folder, in directory order, with "<unreadable>" for a file that
// cannot be read. It is used to compare the folder before and after a test.
std::vector<std::string> cardFiles(const std::filesystem::path& folder)
{
    std::vector<std::string> cards;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto data = foundation::files::read(entry.path());
        cards.emplace_back(data ? foundation::stringView(*data) : "<unreadable>");
    }
    return cards;
}

class RaVudContactTest : public testing::Test {
protected:
    // The folder that contacts::AddressBook::open reads, so cards written here are seen by the
    // book and by RaVudContact.
    std::filesystem::path folder = contacts::AddressBook::defaultDirectory();

    // All records of the address book, or none if it cannot be opened.
    std::vector<std::shared_ptr<contacts::Record>> records()
    {
        auto book = contacts::AddressBook::open();
        return book ? book->allPeople() : std::vector<std::shared_ptr<contacts::Record>> {};
    }
    // Wraps the given property lines in a vCard 4.0 file with CRLF line ends, to plant cards that
    // the contact did not write.
    void writeCard(const std::string& name, const std::string& body)
    {
        std::filesystem::create_directories(folder);
        std::string text = "BEGIN:VCARD\r\nVERSION:4.0\r\n" + body + "END:VCARD\r\n";
        ASSERT_TRUE(foundation::files::writeAtomically(folder / name, foundation::dataFromString(text)));
    }
};

TEST_F(RaVudContactTest, OnlyAnOrganizationMakesABareOrganizationRecord)
{
    // A number as note and a string as phonenums are not the expected types, so both are dropped
    // instead of the contact being refused.
    auto contact = RaVudContact::initWithDictionary(
        contactDictionary(R"({"organization": "Harbor Dental Care", "note": 12, "phonenums": "none"})"));
    EXPECT_EQ(contact->note(), std::nullopt);
    EXPECT_EQ(contact->phoneNumbers(), std::nullopt);
    LogCapture log;
    contact->addToAddressBook();
    EXPECT_EQ(log.lines(), std::vector<std::string> {Added});

    auto saved = records();
    ASSERT_EQ(saved.size(), 1u);
    // With nothing but an organisation, the card becomes an organisation record with no other
    // values.
    EXPECT_EQ(saved[0]->kind(), contacts::Kind::Organization);
    EXPECT_EQ(saved[0]->copyValue(contacts::StringProperty::Organization), "Harbor Dental Care");
    EXPECT_EQ(saved[0]->copyValue(contacts::StringProperty::Note), std::nullopt);
    EXPECT_EQ(saved[0]->copyValue(contacts::MultiStringProperty::Phone), std::nullopt);
    EXPECT_EQ(saved[0]->copyAddresses(), std::nullopt);
    EXPECT_EQ(saved[0]->imageData(), std::nullopt);
}

TEST_F(RaVudContactTest, AddingTwiceLeavesOneRecordAndLogsTheErasure)
{
    auto contact = RaVudContact::initWithDictionary(
        contactDictionary(R"({"organization": "Harbor Dental Care", "phonenums": {"work": "555-0100"}})"));
    LogCapture log;
    contact->addToAddressBook();
    contact->addToAddressBook();
    // The second add finds the first card, erases it and saves again, leaving one record.
    EXPECT_EQ(log.lines(), (std::vector<std::string> {Added, Erasing, Added}));
    ASSERT_EQ(records().size(), 1u);
}

TEST_F(RaVudContactTest, PersonRecordsOfTheSameOrganizationAreNeverMatched)
{
    // Neither card carries the application's PRODID line; one is an individual who names the
    // organisation, and the other has no KIND at all.
    writeCard("person.vcf", "KIND:individual\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nORG:Harbor Dental Care\r\n");
    writeCard("nokind.vcf", "FN:Harbor Dental Care\r\nORG:Harbor Dental Care\r\n");
    EXPECT_EQ(RaVudContact::initWithAddressBookEntryForOrganization("Harbor Dental Care"), nullptr);

    LogCapture log;
    RaVudContact::initWithDictionary(contactDictionary(R"({"organization": "Harbor Dental Care"})"))
        ->addToAddressBook();
    EXPECT_EQ(log.lines(), std::vector<std::string> {Added});
    // The new card joins the two planted ones, which stay untouched.
    EXPECT_EQ(records().size(), 3u);
    EXPECT_TRUE(foundation::files::exists(folder / "person.vcf"));
}

TEST_F(RaVudContactTest, EveryEarlierOrganizationRecordIsRemoved)
{
    // The two marked cards for the name are erased, each with its own Erasing line; the third
    // differs only in letter case.
    writeCard(
        "a.vcf", Marked + "KIND:org\r\nFN:Harbor Dental Care\r\nORG:Harbor Dental Care\r\nNOTE:old one\r\n");
    writeCard(
        "b.vcf", Marked + "KIND:org\r\nFN:Harbor Dental Care\r\nORG:Harbor Dental Care\r\nNOTE:old two\r\n");
    writeCard("c.vcf", Marked + "KIND:org\r\nFN:harbor dental care\r\nORG:harbor dental care\r\n");

    auto book = contacts::AddressBook::open();
    LogCapture log;
    EXPECT_TRUE(RaVudContact::deleteContact("Harbor Dental Care", *book));
    EXPECT_EQ(log.lines(), (std::vector<std::string> {Erasing, Erasing}));
    EXPECT_FALSE(foundation::files::exists(folder / "a.vcf"));
    EXPECT_FALSE(foundation::files::exists(folder / "b.vcf"));
    EXPECT_TRUE(foundation::files::exists(folder / "c.vcf")); // names compare case-sensitively
    // deleteContact reports whether it removed anything, so a second run over the same book gives
    // false.
    EXPECT_FALSE(RaVudContact::deleteContact("Harbor Dental Care", *book));
}

// The address book is the user's too: a card of the user's, or of another program, that names the
// same organisation is never erased, replaced or read back; only the cards the application wrote are.
TEST_F(RaVudContactTest, OnlyCardsTheApplicationWroteAreMatched)
{
    // Neither planted card carries the Marked line: one has no PRODID at all, and the other has
    // another program's.
    writeCard("mine.vcf",
        "KIND:org\r\nFN:Harbor Dental Care\r\nORG:Harbor Dental Care\r\nEMAIL:me@home.example\r\n"
        "NOTE:my dentist\r\n");
    writeCard("other.vcf",
        "PRODID:-//Other Program//EN\r\nKIND:org\r\nFN:Harbor Dental Care\r\nORG:Harbor Dental Care\r\n");
    // A snapshot of the folder before the contact touches it.
    auto before = cardFiles(folder);
    EXPECT_EQ(RaVudContact::initWithAddressBookEntryForOrganization("Harbor Dental Care"), nullptr);

    auto contact = RaVudContact::initWithDictionary(
        contactDictionary(R"({"organization": "Harbor Dental Care", "phonenums": {"work": "555-0100"}})"));
    LogCapture log;
    contact->addToAddressBook();
    contact->addToAddressBook();
    EXPECT_EQ(log.lines(), (std::vector<std::string> {Added, Erasing, Added}));
    // The two planted cards, plus the one application card that the second add replaced.
    EXPECT_EQ(records().size(), 3u);
    auto readBack = RaVudContact::initWithAddressBookEntryForOrganization("Harbor Dental Care");
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->phoneNumbers(), (RaVudContact::LabeledStrings {{"work", "555-0100"}}));
    // The read-back values come from the application's card only; the e-mail and note of the
    // planted card do not appear.
    EXPECT_EQ(readBack->emailAddresses(), std::nullopt);
    EXPECT_EQ(readBack->note(), std::nullopt);

    EXPECT_TRUE(readBack->removeFromAddressBook());
    // Removing the application's card returns the folder to exactly its earlier contents.
    EXPECT_EQ(cardFiles(folder), before);
}

// A click reply's text reaches the card normalised, and the duplicate rule compares the normalised
// names, so a name with a carriage return still leaves one card.
TEST_F(RaVudContactTest, ValuesAreNormalisedAndTheDuplicateRuleHolds)
{
    // Each JSON escape with the value it must be stored as. A lone carriage return becomes a line
    // feed and a CRLF pair becomes one line feed. NUL and BEL are dropped, and the trailing ESC,
    // U+0085 and unpaired surrogate leave a single U+FFFD (EF BF BD in UTF-8).
    struct Case {
        const char* json;
        std::string stored;
    } cases[] = {
        {R"(Harbor\rDental Care)", "Harbor\nDental Care"},
        {R"(Harbor\r\nDental Care\r)", "Harbor\nDental Care\n"},
        {R"(Harbor\u0000 Dental\u0007 Care\u001b\u0085\ud800)", "Harbor Dental Care\xEF\xBF\xBD"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.json);
        // Each case starts from an empty address book, so the second add must match the first card
        // by its normalised name.
        std::filesystem::remove_all(folder);
        auto contact = RaVudContact::initWithDictionary(contactDictionary(
            std::string(R"({"organization": ")") + test.json + R"(", "note": ")" + test.json + R"("})"));
        EXPECT_EQ(contact->organization(), test.stored);
        EXPECT_EQ(contact->note(), test.stored);
        LogCapture log;
        contact->addToAddressBook();
        contact->addToAddressBook();
        // Added, Erasing, Added: the duplicate rule matched the stored name.
        EXPECT_EQ(log.lines().size(), 3u);
        auto saved = records();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0]->copyValue(contacts::StringProperty::Organization), test.stored);
        EXPECT_EQ(saved[0]->copyValue(contacts::StringProperty::Note), test.stored);
        // No byte below 0x20 is written to a card file except within a CRLF line end; the bytes of
        // multi-byte UTF-8 are above that and pass.
        for (const auto& card : cardFiles(folder)) {
            for (std::size_t i = 0; i < card.size(); ++i) {
                auto c = static_cast<unsigned char>(card[i]);
                bool lineEnd = (c == '\r' && card[i + 1] == '\n') || (c == '\n' && card[i - 1] == '\r');
                EXPECT_TRUE(c >= 0x20 || lineEnd) << "control character " << int(c) << " at " << i;
            }
        }
    }
}

// Every value of a click reply is bounded when the contact is made: text is cut at a character
// boundary; a number, e-mail address, link or picture address too long to be real is left out, and
// so are entries beyond the limit.
TEST_F(RaVudContactTest, ClickReplyValuesAreBounded)
{
    auto repeated = [](std::string_view text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i)
            out += text;
        return out;
    };
    // A four-byte UTF-8 character, so a cut made at a byte count instead of a character would
    // split it.
    const std::string smile = "\xF0\x9F\x98\x80";
    std::string phones;
    // Forty phone entries labelled p00 to p39, zero-padded so that label order matches number
    // order. p05's number is 65 digits long; each other number is "555-01" followed by 10 + i, so
    // p31 gets 555-0141.
    for (int i = 0; i < 40; ++i) {
        char label[4];
        std::snprintf(label, sizeof label, "p%02d", i);
        phones += std::string(i ? "," : "") + "\"" + label + "\": \""
            + (i == 5 ? std::string(65, '5') : "555-01" + std::to_string(10 + i)) + "\"";
    }
    const std::string longLabel(100, 'l');
    auto contact = RaVudContact::initWithDictionary(contactDictionary("{\"organization\": \""
        + repeated(smile, 100000) + "\", \"note\": \"" + repeated("\xC3\xA9", 5000) + "\", \"phonenums\": {"
        + phones + "}, \"emails\": {\"work\": \"" + std::string(250, 'w') + "@harbor.example\", \"home\": "
        + "\"desk@harbor.example\"}, \"links\": {\"site\": \"http://harbor.example/" + std::string(3000, 'x')
        + "\", \"" + longLabel
        + "\": \"http://harbor.example/\"}, \"addresses\": {\"office\": {\"Street\": \""
        + std::string(1000, 's') + "\", \"City\": \"Portland\", \"Planet\": \"Earth\"}}, \"image\": "
        + "\"http://harbor.example/" + std::string(3000, 'x') + ".png\"}"));

    // The 100000 smiles are kept to MaximumOrganizationLength whole characters and the 5000
    // two-byte "é" to MaximumNoteLength, so both limits count characters, not bytes.
    EXPECT_EQ(contact->organization(), repeated(smile, RaVudContact::MaximumOrganizationLength));
    EXPECT_EQ(contact->note(), repeated("\xC3\xA9", RaVudContact::MaximumNoteLength));
    ASSERT_TRUE(contact->phoneNumbers());
    EXPECT_EQ(contact->phoneNumbers()->size(), RaVudContact::MaximumLabeledEntries - 1); // p00 … p31 but p05
    // The too-long p05 is left out yet still takes one of the MaximumLabeledEntries places,
    // because p31 is the last entry kept.
    EXPECT_EQ(contact->phoneNumbers()->count("p05"), 0u);
    EXPECT_EQ(contact->phoneNumbers()->at("p31"), "555-0141");
    // The 265-character work address is left out, and the ordinary home one stays.
    EXPECT_EQ(contact->emailAddresses(), (RaVudContact::LabeledStrings {{"home", "desk@harbor.example"}}));
    // The link with 3000 characters of path is left out, and the other link's 100-character label
    // is cut to MaximumLabelLength.
    EXPECT_EQ(contact->links(),
        (RaVudContact::LabeledStrings {
            {longLabel.substr(0, RaVudContact::MaximumLabelLength), "http://harbor.example/"}}));
    // The street is cut to MaximumAddressComponentLength, and the unknown Planet component is left
    // out.
    EXPECT_EQ(contact->addresses(),
        (RaVudContact::LabeledAddresses {{"office",
            {{"Street", std::string(RaVudContact::MaximumAddressComponentLength, 's')},
                {"City", "Portland"}}}}));
    // The picture address, with 3000 characters of path, is too long and is left out.
    EXPECT_EQ(contact->imageLocation(), std::nullopt);

    // Once written and read back, the bounded values come through unchanged.
    contact->saveToAddressBook();
    auto readBack = RaVudContact::initWithAddressBookEntryForOrganization(*contact->organization());
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->note(), contact->note());
    EXPECT_EQ(readBack->phoneNumbers(), contact->phoneNumbers());
    EXPECT_EQ(readBack->links(), contact->links());
}

TEST_F(RaVudContactTest, AFailedSaveAfterRemovalsIsLogged)
{
    // The book is opened while the marked card exists, and then its folder is replaced by an empty
    // file, so removing the card fails.
    writeCard("a.vcf", Marked + "KIND:org\r\nFN:Harbor Dental Care\r\nORG:Harbor Dental Care\r\n");
    auto book = contacts::AddressBook::open();
    std::filesystem::remove_all(folder); // the card is gone and the folder with it...
    ASSERT_TRUE(foundation::files::writeAtomically(folder, foundation::Data {})); // ...replaced by a file
    LogCapture log;
    // deleteContact still reports a removal. It logs Erasing first and then an error line that
    // starts with this prefix and goes on with the error text.
    EXPECT_TRUE(RaVudContact::deleteContact("Harbor Dental Care", *book));
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], Erasing);
    // rfind from position 0 returns 0 only when the line starts with the prefix.
    EXPECT_EQ(
        log.lines()[1].rfind("Error removing old contact Harbor Dental Care from the address book:  ", 0), 0u)
        << log.lines()[1];
}

TEST_F(RaVudContactTest, ReadsBackTheOrganizationsRecord)
{
    // Every kind of value a card holds, saved and then read back by organisation name.
    RaVudContact::initWithDictionary(contactDictionary(R"({"organization": "Harbor Dental Care",
        "phonenums": {"work": "555-0100", "fax": "555-0101"}, "emails": {"front desk": "desk@harbor.example"},
        "addresses": {"office": {"Street": "12 Pier Road", "City": "Portland", "ZIP": "04101"}},
        "links": {"homepage": "http://harbor.example/"}, "note": "Open Saturdays"})"))
        ->saveToAddressBook();
    auto contact = RaVudContact::initWithAddressBookEntryForOrganization("Harbor Dental Care");
    ASSERT_TRUE(contact);
    // Each labelled value comes back under its own label, and no picture address is read back.
    EXPECT_EQ(
        contact->phoneNumbers(), (RaVudContact::LabeledStrings {{"fax", "555-0101"}, {"work", "555-0100"}}));
    EXPECT_EQ(
        contact->emailAddresses(), (RaVudContact::LabeledStrings {{"front desk", "desk@harbor.example"}}));
    EXPECT_EQ(contact->links(), (RaVudContact::LabeledStrings {{"homepage", "http://harbor.example/"}}));
    ASSERT_TRUE(contact->addresses());
    EXPECT_EQ(contact->addresses()->at("office").at("City"), "Portland");
    EXPECT_EQ(contact->note(), "Open Saturdays");
    EXPECT_EQ(contact->imageLocation(), std::nullopt);
    // An organisation with no card gives no contact.
    EXPECT_EQ(RaVudContact::initWithAddressBookEntryForOrganization("Nobody"), nullptr);

    // Another address-book program sees the same card.
    std::string shown = testing_support::khardShow(folder, "Harbor Dental Care");
    // The same card, as shown by the khardShow helper, must show the organisation kind and each
    // value.
    for (const char* expected :
        {"Kind: organisation", "work: 555-0100", "fax: 555-0101", "front desk: desk@harbor.example",
            "12 Pier Road", "homepage: http://harbor.example/", "Open Saturdays"})
        EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in\n" << shown;
}

// Adds a test server, so a contact's picture address can point at a route the test chose.
class RaVudContactPictureTest : public RaVudContactTest {
protected:
    TestHttpServer server;

    // Adds a contact whose picture is at `path`; returns it weakly once its download has ended.
    std::weak_ptr<RaVudContact> addWithPictureAt(
        const std::string& path, LogCapture& log, std::size_t expectedLines)
    {
        auto contact = RaVudContact::initWithDictionary(contactDictionary(
            R"({"organization": "Harbor Dental Care", "image": ")" + server.url(path) + R"("})"));
        contact->addToAddressBook();
        std::weak_ptr<RaVudContact> weak = contact;
        // Drops the only outside reference, so that only the contact's own download can keep it
        // alive.
        contact.reset();
        EXPECT_FALSE(weak.expired()) << "the contact keeps itself alive while its picture downloads";
        // Runs the loop until the contact frees itself, for at most 10. Callers check the outcome
        // through the returned reference, and the log count is checked here.
        RunLoop::main().runUntil([&] { return weak.expired(); }, 10);
        EXPECT_EQ(log.lines().size(), expectedLines);
        return weak;
    }
};

TEST_F(RaVudContactPictureTest, ThePictureIsSavedWithASecondRecord)
{
    server.route("/dental.png", TestHttpServer::Reply::ok(pngBytes()));
    LogCapture log;
    auto weak = addWithPictureAt("/dental.png", log, 3);
    EXPECT_TRUE(weak.expired());
    // The first save has no picture; when the download ends, the card is erased and saved again
    // with the picture.
    EXPECT_EQ(log.lines(), (std::vector<std::string> {Added, Erasing, Added}));
    auto saved = records();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->imageData(), foundation::dataFromString(pngBytes()));
    // The picture was fetched exactly once.
    EXPECT_EQ(server.requests().size(), 1u);
}

// Whatever the picture, the card that holds it is one the address book reads back: the picture is
// scaled down and stored as a plain PNG, without whatever else its file carried.
TEST_F(RaVudContactPictureTest, ThePictureIsBoundedSoTheCardCanBeReadBack)
{
    // A 2000 × 1000 PNG with three private chunks of 4 MiB each, which adds 12 MiB of padding and
    // still decodes.
    std::string large = paddedPng(2000, 1000, 3, 4 << 20);
    ASSERT_TRUE(graphics::Image::decode(foundation::dataFromString(large)));
    server.route("/large.png", TestHttpServer::Reply::ok(large));
    LogCapture log;
    addWithPictureAt("/large.png", log, 3);
    EXPECT_EQ(log.lines(), (std::vector<std::string> {Added, Erasing, Added}));
    auto saved = records();
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_TRUE(saved[0]->imageData());
    auto picture = graphics::Image::decode(*saved[0]->imageData());
    ASSERT_TRUE(picture);
    // The 2:1 picture is scaled to MaximumPictureSize wide and half that high, keeping its
    // proportions.
    EXPECT_EQ(picture->pixelWidth(), RaVudContact::MaximumPictureSize);
    EXPECT_EQ(picture->pixelHeight(), RaVudContact::MaximumPictureSize / 2);
    auto files = cardFiles(folder);
    ASSERT_EQ(files.size(), 1u);
    // The card file stays under the address book's MaximumCardSize, with none of the padding
    // carried over.
    EXPECT_LT(files[0].size(), contacts::AddressBook::MaximumCardSize);
}

TEST_F(RaVudContactPictureTest, AFailedOrUndecodablePictureLeavesTheFirstRecord)
{
    // A 404 and a body that is no picture both end the download without a second save.
    server.route("/missing.png", TestHttpServer::Reply::withStatus(404));
    server.route("/junk.png", TestHttpServer::Reply::ok("<html>not a picture</html>"));
    for (const char* path : {"/missing.png", "/junk.png"}) {
        SCOPED_TRACE(path);
        std::filesystem::remove_all(folder);
        LogCapture log;
        // A single log line: only the first Added, with no erasure.
        EXPECT_TRUE(addWithPictureAt(path, log, 1).expired());
        EXPECT_EQ(log.lines(), std::vector<std::string> {Added});
        auto saved = records();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0]->imageData(), std::nullopt);
    }
}

} // namespace
