/*
 * Checks the confirmation that offers to add an organisation's card built from a click reply's
 * contact dictionary. It is refused, with a log line, when the dictionary is missing or yields no
 * organisation name. Unlike the call alert, Add saves the card at once and only then sends the
 * acquisition report, and the alert lives until that report ends. A card whose picture is still
 * downloading outlives its alert. Saved cards are read back through contacts::AddressBook, and
 * reports are seen through the test server.
 */
#include "adclient/actions/RaVudClickToContactsAlert.h"
#include "adclient/actions/RaVudContact.h"
#include "platform/contacts/AddressBook.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "tests/adclient/actions/ConfirmationTesting.h"
#include "tests/support/TestHttpServer.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

#include <cairo.h>

using foundation::LogCapture;
using foundation::RunLoop;
using testing_support::cacheStringsFile;
using testing_support::press;
using testing_support::showConfirmation;
using testing_support::TestHttpServer;
using testing_support::useLanguage;

namespace {

const std::string Bakery = R"({"organization": "Harbour Bakery", "phonenums": {"work": "+44 23 9200 0000"}})";
const std::string Added = "Added contact Harbour Bakery to the address book.";
const std::string FailedReport = "Failed to record click-to-contacts acquisition.";

// Parses the JSON text into a dictionary. Text that fails to parse records a failed expectation
// and gives an empty dictionary, so the test goes on.
json::Dictionary dictionary(const std::string& text)
{
    auto parsed
        = json::CJSONDeserializer().deserializeAsDictionary(foundation::dataFromString(text), nullptr);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(json::Dictionary {});
}

// The organisation names of all records in the address book, with "(none)" for a record that has
// none. The list is empty when the book cannot be opened.
std::vector<std::string> savedOrganizations()
{
    std::vector<std::string> names;
    auto book = contacts::AddressBook::open();
    for (const auto& record : book ? book->allPeople() : std::vector<std::shared_ptr<contacts::Record>> {})
        names.push_back(record->copyValue(contacts::StringProperty::Organization).value_or("(none)"));
    return names;
}

class RaVudClickToContactsAlertTest : public testing::Test {
protected:
    TestHttpServer server;

    void SetUp() override { useLanguage("en"); }

    // A shown alert for the contact, held only by the platform once the caller lets go.
    static std::weak_ptr<RaVudClickToContactsAlert> showAlert(
        const std::string& contact, std::optional<std::string> acquisitionURL = std::nullopt)
    {
        auto card = dictionary(contact);
        return showConfirmation(RaVudClickToContactsAlert::initWithContact(&card, std::move(acquisitionURL)));
    }
};

TEST_F(RaVudClickToContactsAlertTest, TheTitleNamesTheOrganization)
{
    auto card = dictionary(Bakery);
    auto alert = RaVudClickToContactsAlert::initWithContact(&card, std::nullopt);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Add Harbour Bakery to your Address Book?");
    EXPECT_EQ(alert->message(), "");
    EXPECT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Add");
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    // The alert carries the RaVudContact it made from the dictionary, with the labelled phone
    // numbers intact.
    EXPECT_EQ(
        alert->contact()->phoneNumbers(), (RaVudContact::LabeledStrings {{"work", "+44 23 9200 0000"}}));
}

TEST_F(RaVudClickToContactsAlertTest, TheTitleNamesTheOrganizationWithinItsLimit)
{
    // The 5000 characters are cut to MaximumOrganizationLength in the title, with no ellipsis.
    auto card = dictionary(R"({"organization": ")" + std::string(5000, 'H') + R"("})");
    auto alert = RaVudClickToContactsAlert::initWithContact(&card, std::nullopt);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(),
        "Add " + std::string(RaVudContact::MaximumOrganizationLength, 'H') + " to your Address Book?");
}

TEST_F(RaVudClickToContactsAlertTest, NoContactOrNoNameMeansNoAlert)
{
    // Each case is refused with its own log line: no dictionary, no organisation key, an empty
    // name, a number instead of text, and text of control characters only, which normalising
    // leaves empty.
    struct Case {
        std::optional<std::string> contact;
        const char* line;
    } cases[] = {
        {std::nullopt, "No contact information in click response."},
        {R"({"phonenums": {"work": "1"}})",
            "No organization name in the contact information in click response."},
        {R"({"organization": ""})", "No organization name in the contact information in click response."},
        {R"({"organization": 12})", "No organization name in the contact information in click response."},
        {R"({"organization": "\u0000\u0007"})",
            "No organization name in the contact information in click response."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.contact.value_or("none"));
        // The optional keeps the parsed dictionary alive for the call, and its absence becomes the
        // null pointer of the first case.
        auto card = test.contact ? std::optional(dictionary(*test.contact)) : std::nullopt;
        LogCapture log;
        EXPECT_FALSE(RaVudClickToContactsAlert::initWithContact(card ? &*card : nullptr, server.url("/a")));
        EXPECT_EQ(log.lines(), std::vector<std::string> {test.line});
    }
    // Refused alerts never write to the address book.
    EXPECT_TRUE(savedOrganizations().empty());
}

TEST_F(RaVudClickToContactsAlertTest, CancelNeitherSavesNorReports)
{
    auto alert = showAlert(Bakery, server.url("/acquisition"));
    // The alert is gone within the press. expectNothingSentTo then proves no report left, because
    // its own request is the only one the server saw.
    press(alert, 0);
    EXPECT_TRUE(alert.expired());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(savedOrganizations().empty());
    testing_support::expectNothingSentTo(server);
}

TEST_F(RaVudClickToContactsAlertTest, AddWithoutAnAcquisitionAddressSavesAndFinishes)
{
    LogCapture log;
    auto alert = showAlert(Bakery);
    // With no acquisition address, pressing Add saves the card, logs Added and releases the alert
    // in the same call.
    press(alert, 1);
    EXPECT_TRUE(alert.expired());
    EXPECT_EQ(savedOrganizations(), std::vector<std::string> {"Harbour Bakery"});
    EXPECT_EQ(log.lines(), std::vector<std::string> {Added});
}

TEST_F(RaVudClickToContactsAlertTest, AddSavesAtOnceAndThenReportsTheAcquisition)
{
    struct Case {
        const char* name;
        TestHttpServer::Reply reply;
        std::vector<std::string> log;
    } cases[] = {
        {"reported", TestHttpServer::Reply::ok("thanks"), {Added}},
        {"not found", TestHttpServer::Reply::withStatus(404), {Added, FailedReport}},
    };
    std::size_t index = 0;
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case has its own path and starts from an empty address book, so each save logs only
        // Added and never the erasure of the previous case's card.
        std::string path = "/acquisition/" + std::to_string(index++);
        server.route(path, test.reply);
        std::filesystem::remove_all(contacts::AddressBook::defaultDirectory());
        LogCapture log;
        auto alert = showAlert(Bakery, server.url(path));
        press(alert, 1);
        // Saved before the report has even left.
        EXPECT_EQ(savedOrganizations(), std::vector<std::string> {"Harbour Bakery"});
        // Right after the press the server holds only the index - 1 requests of earlier cases;
        // this case's report has not arrived yet.
        EXPECT_EQ(server.requests().size(), index - 1);
        EXPECT_FALSE(alert.expired());
        // The alert stays alive for the report and releases itself once the report ends, waited
        // for here for at most 10.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return alert.expired(); }, 10));
        ASSERT_EQ(server.requests().size(), index);
        EXPECT_EQ(server.requests().back().path, path);
        // A failed report is logged after Added, because the save came first; the card stays
        // either way.
        EXPECT_EQ(log.lines(), test.log);
        EXPECT_EQ(savedOrganizations(), std::vector<std::string> {"Harbour Bakery"});
    }
}

TEST_F(RaVudClickToContactsAlertTest, ACardStillFetchingItsPictureOutlivesItsAlert)
{
    // A blank 4×4 ARGB surface encoded as PNG and served at /logo.png; the handler notes whether
    // it was ever fetched.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    auto png = graphics::Image::fromSurface(surface)->encodePNG();
    cairo_surface_destroy(surface);
    bool answered = false;
    server.route("/logo.png", [&](const TestHttpServer::Request&) {
        answered = true;
        return TestHttpServer::Reply::ok(std::string(foundation::stringView(png)));
    });

    LogCapture log;
    auto alert
        = showAlert(R"({"organization": "Harbour Bakery", "image": ")" + server.url("/logo.png") + R"("})");
    // The contact is taken weakly before the press, so the test can watch it outlive the alert.
    std::weak_ptr<RaVudContact> card = alert.lock()->contact();
    press(alert, 1);
    EXPECT_TRUE(alert.expired()); // no acquisition address: finished at once
    EXPECT_FALSE(card.expired());
    // The card frees itself only once its picture download and the second save have ended.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return card.expired(); }, 10));
    EXPECT_TRUE(answered);
    EXPECT_EQ(log.lines().size(), 3u); // added, erasing, added again with the picture
    auto book = contacts::AddressBook::open();
    ASSERT_EQ(book->allPeople().size(), 1u);
    // The single record holds the served bytes as its picture.
    EXPECT_EQ(book->allPeople()[0]->imageData(), png);
}

// A translation without a placeholder is shown as it stands.
TEST(RaVudClickToContactsAlertTranslationTest, ATranslationWithoutAPlaceholderIsUsedAsItIs)
{
    useLanguage("xx");
    // The title translation has no "%@", the Cancel translation is plain text, and the Add
    // translation is empty.
    cacheStringsFile("xx",
        "\"Add %@ to your Address Book?\" = \"Save this card?\";\n\"Cancel\" = \"No\";\n\"Add\" = \"\";\n");
    auto card = dictionary(Bakery);
    auto alert = RaVudClickToContactsAlert::initWithContact(&card, std::nullopt);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Save this card?");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "No");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Add"); // an empty translation gives the key
}

} // namespace
