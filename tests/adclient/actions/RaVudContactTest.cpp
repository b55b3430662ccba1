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

using foundation::LogCapture;
using foundation::RunLoop;
using testing_support::TestHttpServer;

namespace {

const std::string Added = "Added contact Harbor Dental Care to the address book.";
const std::string Erasing = "Address Harbor Dental Care is already in the address book.  Erasing the old "
                            "entry before adding the new one.";

json::Dictionary contactDictionary(const std::string& text)
{
    auto dictionary
        = json::CJSONDeserializer().deserializeAsDictionary(foundation::dataFromString(text), nullptr);
    EXPECT_TRUE(dictionary) << text;
    return dictionary.value_or(json::Dictionary {});
}

std::string pngBytes()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    auto png = graphics::Image::fromSurface(surface)->encodePNG();
    cairo_surface_destroy(surface);
    return std::string(foundation::stringView(png));
}

class RaVudContactTest : public testing::Test {
protected:
    std::filesystem::path folder = contacts::AddressBook::defaultDirectory();

    std::vector<std::shared_ptr<contacts::Record>> records()
    {
        auto book = contacts::AddressBook::open();
        return book ? book->allPeople() : std::vector<std::shared_ptr<contacts::Record>> {};
    }
    void writeCard(const std::string& name, const std::string& body)
    {
        std::filesystem::create_directories(folder);
        std::string text = "BEGIN:VCARD\r\nVERSION:4.0\r\n" + body + "END:VCARD\r\n";
        ASSERT_TRUE(foundation::files::writeAtomically(folder / name, foundation::dataFromString(text)));
    }
};

TEST_F(RaVudContactTest, OnlyAnOrganizationMakesABareOrganizationRecord)
{
    auto contact = RaVudContact::initWithDictionary(
        contactDictionary(R"({"organization": "Harbor Dental Care", "note": 12, "phonenums": "none"})"));
    EXPECT_EQ(contact->note(), std::nullopt);
    EXPECT_EQ(contact->phoneNumbers(), std::nullopt);
    LogCapture log;
    contact->addToAddressBook();
    EXPECT_EQ(log.lines(), std::vector<std::string> {Added});

    auto saved = records();
    ASSERT_EQ(saved.size(), 1u);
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
    EXPECT_EQ(log.lines(), (std::vector<std::string> {Added, Erasing, Added}));
    ASSERT_EQ(records().size(), 1u);
}

TEST_F(RaVudContactTest, PersonRecordsOfTheSameOrganizationAreNeverMatched)
{
    writeCard("person.vcf", "KIND:individual\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nORG:Harbor Dental Care\r\n");
    writeCard("nokind.vcf", "FN:Harbor Dental Care\r\nORG:Harbor Dental Care\r\n");
    EXPECT_EQ(RaVudContact::initWithAddressBookEntryForOrganization("Harbor Dental Care"), nullptr);

    LogCapture log;
    RaVudContact::initWithDictionary(contactDictionary(R"({"organization": "Harbor Dental Care"})"))
        ->addToAddressBook();
    EXPECT_EQ(log.lines(), std::vector<std::string> {Added});
    EXPECT_EQ(records().size(), 3u);
    EXPECT_TRUE(foundation::files::exists(folder / "person.vcf"));
}

TEST_F(RaVudContactTest, EveryEarlierOrganizationRecordIsRemoved)
{
    writeCard("a.vcf", "KIND:org\r\nFN:Harbor Dental Care\r\nORG:Harbor Dental Care\r\nNOTE:old one\r\n");
    writeCard("b.vcf", "KIND:org\r\nFN:Harbor Dental Care\r\nORG:Harbor Dental Care\r\nNOTE:old two\r\n");
    writeCard("c.vcf", "KIND:org\r\nFN:harbor dental care\r\nORG:harbor dental care\r\n");

    auto book = contacts::AddressBook::open();
    LogCapture log;
    EXPECT_TRUE(RaVudContact::deleteContact("Harbor Dental Care", *book));
    EXPECT_EQ(log.lines(), (std::vector<std::string> {Erasing, Erasing}));
    EXPECT_FALSE(foundation::files::exists(folder / "a.vcf"));
    EXPECT_FALSE(foundation::files::exists(folder / "b.vcf"));
    EXPECT_TRUE(foundation::files::exists(folder / "c.vcf")); // names compare case-sensitively
    EXPECT_FALSE(RaVudContact::deleteContact("Harbor Dental Care", *book));
}

TEST_F(RaVudContactTest, AFailedSaveAfterRemovalsIsLogged)
{
    writeCard("a.vcf", "KIND:org\r\nFN:Harbor Dental Care\r\nORG:Harbor Dental Care\r\n");
    auto book = contacts::AddressBook::open();
    std::filesystem::remove_all(folder); // the card is gone and the folder with it...
    ASSERT_TRUE(foundation::files::writeAtomically(folder, foundation::Data {})); // ...replaced by a file
    LogCapture log;
    EXPECT_TRUE(RaVudContact::deleteContact("Harbor Dental Care", *book));
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], Erasing);
    EXPECT_EQ(
        log.lines()[1].rfind("Error removing old contact Harbor Dental Care from the address book:  ", 0), 0u)
        << log.lines()[1];
}

TEST_F(RaVudContactTest, ReadsBackTheOrganizationsRecord)
{
    RaVudContact::initWithDictionary(contactDictionary(R"({"organization": "Harbor Dental Care",
        "phonenums": {"work": "555-0100", "fax": "555-0101"}, "emails": {"front desk": "desk@harbor.example"},
        "addresses": {"office": {"Street": "12 Pier Road", "City": "Portland", "ZIP": "04101"}},
        "links": {"homepage": "http://harbor.example/"}, "note": "Open Saturdays"})"))
        ->saveToAddressBook();
    auto contact = RaVudContact::initWithAddressBookEntryForOrganization("Harbor Dental Care");
    ASSERT_TRUE(contact);
    EXPECT_EQ(
        contact->phoneNumbers(), (RaVudContact::LabeledStrings {{"fax", "555-0101"}, {"work", "555-0100"}}));
    EXPECT_EQ(
        contact->emailAddresses(), (RaVudContact::LabeledStrings {{"front desk", "desk@harbor.example"}}));
    EXPECT_EQ(contact->links(), (RaVudContact::LabeledStrings {{"homepage", "http://harbor.example/"}}));
    ASSERT_TRUE(contact->addresses());
    EXPECT_EQ(contact->addresses()->at("office").at("City"), "Portland");
    EXPECT_EQ(contact->note(), "Open Saturdays");
    EXPECT_EQ(contact->imageLocation(), std::nullopt);
    EXPECT_EQ(RaVudContact::initWithAddressBookEntryForOrganization("Nobody"), nullptr);

    // Another address-book program sees the same card.
    std::string shown = testing_support::khardShow(folder, "Harbor Dental Care");
    for (const char* expected :
        {"Kind: organisation", "work: 555-0100", "fax: 555-0101", "front desk: desk@harbor.example",
            "12 Pier Road", "homepage: http://harbor.example/", "Open Saturdays"})
        EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in\n" << shown;
}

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
        contact.reset();
        EXPECT_FALSE(weak.expired()) << "the contact keeps itself alive while its picture downloads";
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
    EXPECT_EQ(log.lines(), (std::vector<std::string> {Added, Erasing, Added}));
    auto saved = records();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->imageData(), foundation::dataFromString(pngBytes()));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(RaVudContactPictureTest, AFailedOrUndecodablePictureLeavesTheFirstRecord)
{
    server.route("/missing.png", TestHttpServer::Reply::withStatus(404));
    server.route("/junk.png", TestHttpServer::Reply::ok("<html>not a picture</html>"));
    for (const char* path : {"/missing.png", "/junk.png"}) {
        SCOPED_TRACE(path);
        std::filesystem::remove_all(folder);
        LogCapture log;
        EXPECT_TRUE(addWithPictureAt(path, log, 1).expired());
        EXPECT_EQ(log.lines(), std::vector<std::string> {Added});
        auto saved = records();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0]->imageData(), std::nullopt);
    }
}

} // namespace
