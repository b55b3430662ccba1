/*
 * Checks the click-to-call confirmation from its making to its end: the title built from a tel
 * URL, the refusal and log line when there is no number, and what each button does. The call
 * button dials at once when there is no acquisition address. Otherwise it dials only after the
 * report request to the test server has been answered, has failed or has timed out. Dialling is
 * seen through the URLs the application was asked to open, and reports through the requests the
 * server recorded. An alert's release shows as its weak reference expiring.
 */
#include "adclient/actions/RaVudClickToCallAlert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "tests/adclient/actions/ConfirmationTesting.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

using foundation::LogCapture;
using foundation::RunLoop;
using foundation::URL;
using testing_support::cacheStringsFile;
using testing_support::press;
using testing_support::showConfirmation;
using testing_support::TestHttpServer;
using testing_support::useLanguage;

namespace {

// Logged whenever a report does not succeed, ahead of the dial line: after a 404, after no answer,
// and for an address that is no URL.
const std::string FailedReport = "Failed to record click-to-call acquisition.";

std::vector<URL> openedURLs()
{
    return ui::Application::shared().openedURLs();
}

class RaVudClickToCallAlertTest : public testing::Test {
protected:
    TestHttpServer server;

    // Each fixture test starts from English, set before the localizer's first read.
    void SetUp() override { useLanguage("en"); }

    // A shown alert for `number`, held only by the platform once the caller lets go.
    static std::weak_ptr<RaVudClickToCallAlert> showAlert(
        const std::string& number, std::optional<std::string> acquisitionURL = std::nullopt)
    {
        return showConfirmation(
            RaVudClickToCallAlert::initWithPhoneNumber(URL::fromString(number), std::move(acquisitionURL)));
    }
};

TEST_F(RaVudClickToCallAlertTest, TheTitleShowsTheNumberWithoutTelAndSlashes)
{
    struct Case {
        const char* url;
        const char* title;
    } cases[] = {
        {"tel:123", "Call 123?"},
        {"tel://123", "Call 123?"},
        {"tel:+1-555-555-0123", "Call +1-555-555-0123?"},
        {"tel:123//456", "Call 123456?"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.url);
        auto alert = RaVudClickToCallAlert::initWithPhoneNumber(URL::fromString(test.url), std::nullopt);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), test.title);
        EXPECT_EQ(alert->message(), "");
        EXPECT_EQ(alert->numberOfButtons(), 2);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "Call");
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->phoneNumberURL().absoluteString(), test.url);
    }
}

// A number no telephone has is an ad server's doing: the title shows its beginning, the URL handed
// on stays the one given.
TEST_F(RaVudClickToCallAlertTest, AHugeNumberIsShortenedInTheTitle)
{
    // Of the 100000 digits, the title keeps the first MaximumShownNumberLength and ends them with
    // an ellipsis (U+2026) before the question mark.
    auto url = URL::fromString("tel:" + std::string(100000, '5'));
    ASSERT_TRUE(url);
    auto alert = RaVudClickToCallAlert::initWithPhoneNumber(url, std::nullopt);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(),
        "Call " + std::string(RaVudClickToCallAlert::MaximumShownNumberLength, '5') + "\u2026?");
    EXPECT_EQ(alert->phoneNumberURL(), *url);
}

TEST_F(RaVudClickToCallAlertTest, NoNumberMeansNoAlert)
{
    struct Case {
        std::optional<URL> url;
        const char* line;
    } cases[] = {
        {std::nullopt, "No phone number in click response."},
        {URL::fromString("tel:"), "Empty phone number in click response."},
        {URL::fromString("tel://"), "Empty phone number in click response."},
    };
    // A missing URL and a URL with nothing after the scheme log different lines. Neither shows an
    // alert or sends a report, even though an acquisition address is given.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        LogCapture log;
        EXPECT_FALSE(RaVudClickToCallAlert::initWithPhoneNumber(test.url, server.url("/acquisition")));
        EXPECT_EQ(log.lines(), std::vector<std::string> {test.line});
    }
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RaVudClickToCallAlertTest, CancelNeitherReportsNorDials)
{
    auto alert = showAlert("tel:123", server.url("/acquisition"));
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    // Cancel releases the alert within the press itself, so the weak reference has expired without
    // the loop being run.
    press(alert, 0);
    EXPECT_TRUE(alert.expired());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(openedURLs().empty());
    testing_support::expectNothingSentTo(server);
}

TEST_F(RaVudClickToCallAlertTest, CallWithoutAnAcquisitionAddressDialsAtOnce)
{
    // Without an acquisition address the press dials and ends the alert at once; nothing waits on
    // the run loop.
    auto alert = showAlert("tel://123");
    press(alert, 1);
    EXPECT_EQ(openedURLs(), std::vector<URL> {*URL::fromString("tel://123")});
    EXPECT_TRUE(alert.expired());
}

TEST_F(RaVudClickToCallAlertTest, CallDialsOnlyOnceTheAcquisitionReportHasEnded)
{
    const std::string Dialled = "application: handing tel:+1-555-555-0123 to the desktop";
    struct Case {
        const char* name;
        TestHttpServer::Reply reply;
        bool timesOut;
        std::vector<std::string> log;
    } cases[] = {
        {"reported", TestHttpServer::Reply::ok("thanks"), false, {Dialled}},
        {"not found", TestHttpServer::Reply::withStatus(404), false, {FailedReport, Dialled}},
        {"never answered", TestHttpServer::Reply::never(), true, {FailedReport, Dialled}},
    };
    int index = 0;
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case has its own path, so the request it causes can be told apart from those of
        // earlier cases.
        std::string path = "/acquisition/" + std::to_string(index++);
        server.route(path, test.reply);
        // openedURLs keeps what earlier cases dialled, so each case counts from its own baseline.
        auto dialled = openedURLs().size();
        LogCapture log;
        auto alert = showAlert("tel:+1-555-555-0123", server.url(path));
        press(alert, 1);
        EXPECT_EQ(openedURLs().size(), dialled);
        EXPECT_FALSE(alert.expired()); // it waits for the report
        // index is now the number of requests made by all cases so far, so this waits for this
        // case's report.
        ASSERT_TRUE(server.waitForRequests(index));
        EXPECT_EQ(server.requests().back().path, path);
        EXPECT_TRUE(server.requests().back().header("User-Agent"));
        // With no answer the report must give up by itself: 59 on the run loop's clock is not
        // enough to dial, and one more is.
        if (test.timesOut) {
            RunLoop::main().advanceBy(59);
            EXPECT_EQ(openedURLs().size(), dialled);
            RunLoop::main().advanceBy(1);
        }
        // Dialling follows the end of the report, so the loop runs until a new URL appears, for at
        // most 10.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return openedURLs().size() > dialled; }, 10));
        EXPECT_EQ(openedURLs().size(), dialled + 1);
        EXPECT_EQ(openedURLs().back(), *URL::fromString("tel:+1-555-555-0123"));
        EXPECT_EQ(log.lines(), test.log);
        EXPECT_TRUE(alert.expired());
    }
}

TEST_F(RaVudClickToCallAlertTest, AnAcquisitionAddressThatIsNoURLIsLoggedAndTheCallPlaced)
{
    LogCapture log;
    // An acquisition address that is no URL fails before any request is made: the failure is
    // logged and the call is placed within the press.
    auto alert = showAlert("tel:123", "not a url");
    press(alert, 1);
    EXPECT_EQ(log.lines(),
        (std::vector<std::string> {FailedReport, "application: handing tel:123 to the desktop"}));
    EXPECT_EQ(openedURLs(), std::vector<URL> {*URL::fromString("tel:123")});
    EXPECT_TRUE(alert.expired());
}

// A translation is outside input: only its first "%@" takes the number.
TEST(RaVudClickToCallAlertTranslationTest, OnlyTheFirstPlaceholderOfATranslationTakesTheNumber)
{
    useLanguage("xx");
    // The "xx" strings file goes into the localizer's cache, so the translation is found without a
    // download.
    cacheStringsFile("xx", "\"Call %@?\" = \"%d%s %@ 100% %@ %n?\";\n\"Call\" = \"Go\";\n");
    auto alert = RaVudClickToCallAlert::initWithPhoneNumber(URL::fromString("tel:123"), std::nullopt);
    ASSERT_TRUE(alert);
    // The rest of the translation comes through literally: "%d", "%s", the bare "%", the second
    // "%@" and "%n" are neither filled in nor interpreted.
    EXPECT_EQ(alert->title(), "%d%s 123 100% %@ %n?");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
    // Cancel has no entry and keeps its key; Call takes its translation.
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Go");
}

} // namespace
