/*
 * Exercises what a click on a loaded RaVudAd does against a local ad network: reporting, then
 * opening the embedded browser or canvas, handing a URL to the platform, or confirming a call or
 * contact in an alert. Each test loads an ad through loadAd, which waits for adDidLoad and clears
 * the recorder, then clicks and waits for the recorder's events. It checks those events together
 * with browser and canvas URLs, alerts, opened URLs, log lines and requests counted by the
 * network. RaVudAdClickReplyTest serves its own ad and click reply to check how actions are
 * matched and destinations filtered.
 */
#include "adclient/RaVudAd.h"
#include "platform/contacts/AddressBook.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "tests/support/AdEventRecorder.h"
#include "tests/support/DownloadRecorder.h"
#include "tests/support/LocalAdNetwork.h"
#include "tests/support/PublisherOnlyHost.h"
#include "tests/support/ScriptedHost.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>

using adnetwork::FaultMode;
using foundation::LogCapture;
using foundation::RunLoop;
using foundation::URL;
using testing_support::AdEventRecorder;
using testing_support::LocalAdNetwork;
using testing_support::PublisherOnlyHost;
using testing_support::ScriptedHost;
using testing_support::TestHttpServer;

namespace {

using Events = std::vector<std::string>;
// Expected event lists; in ToBrowser the click's success is reported before the browser is asked
// for.
const Events Succeeded {"clickDidSucceed"};
const Events Failed {"clickDidFail"};
const Events ToBrowser {"clickDidSucceed", "displayEmbeddedBrowserWithAd"};
// The exact log lines when the ad delegate lacks the browser or the canvas method.
const std::string NoBrowser
    = "RaVud internal error: adDelegate does not respond to displayEmbeddedBrowserWithAd:url:";
const std::string NoCanvas = "RaVud internal error: adDelegate does not respond to displayCanvasWithAd:url:";

// A controller that opens the browser and the canvas: records those requests beside the reports.
class ClickRecorder : public AdEventRecorder {
public:
    // One entry per request, in order; std::nullopt where the request carried no URL.
    std::vector<std::optional<URL>> browserURLs;
    std::vector<std::optional<URL>> canvasURLs;

    RaVudAnswer<> displayEmbeddedBrowserWithAd(RaVudAd& ad, const std::optional<URL>& url) override
    {
        // Recorded in the base recorder's events and senders, so the order relative to the click's
        // report is checked too.
        events.push_back("displayEmbeddedBrowserWithAd");
        senders.push_back(&ad);
        browserURLs.push_back(url);
        return {};
    }
    RaVudAnswer<> displayCanvasWithAd(RaVudAd& ad, const std::optional<URL>& url) override
    {
        events.push_back("displayCanvasWithAd");
        senders.push_back(&ad);
        canvasURLs.push_back(url);
        return {};
    }
};

std::vector<URL> openedURLs()
{
    return ui::Application::shared().openedURLs();
}

std::shared_ptr<ui::AlertView> onlyAlert()
{
    // Fails the test unless exactly one alert is visible, but still returns the first so later
    // checks can run; null only when none is shown.
    auto alerts = ui::AlertView::visibleAlerts();
    EXPECT_EQ(alerts.size(), 1u);
    return alerts.empty() ? nullptr : alerts[0];
}

std::vector<std::string> buttonTitles(const ui::AlertView& alert)
{
    std::vector<std::string> titles;
    for (int i = 0; i < alert.numberOfButtons(); ++i)
        titles.push_back(alert.buttonTitleAtIndex(i));
    return titles;
}

class RaVudAdClickTest : public testing::Test {
protected:
    LocalAdNetwork network;
    std::shared_ptr<ClickRecorder> recorder = std::make_shared<ClickRecorder>();

    // English for every fixture test, though only the first setting in the process reaches the
    // localizer.
    void SetUp() override { useLanguage("en"); }

    // Before the localizer's first use: the language is read once per process.
    static void useLanguage(const std::string& language)
    {
        foundation::UserDefaults::standard().setValue("AppleLanguages", std::vector<std::string> {language});
    }

    std::shared_ptr<RaVudAd> loadAd(RaVudDelegate& host, std::shared_ptr<AdEventRecorder> adDelegate)
    {
        // Cleared before the request so only adDidLoad is compared, and after it so the caller
        // sees only what the click brings. The host is passed by address and must outlive the ad's
        // use of it.
        adDelegate->clear();
        auto ad = RaVudAd::createWithAdFormat(0);
        ad->setDelegate(&host);
        ad->setAdDelegate(adDelegate);
        ad->request();
        EXPECT_TRUE(adDelegate->waitForEvents());
        EXPECT_EQ(adDelegate->events, Events {"adDidLoad"});
        adDelegate->clear();
        return ad;
    }
    std::shared_ptr<RaVudAd> loadAd(RaVudDelegate& host) { return loadAd(host, recorder); }

    // Clicks and waits for the click's report and what follows it at once.
    void clickAndWait(RaVudAd& ad, const std::shared_ptr<AdEventRecorder>& adDelegate)
    {
        ad.click();
        EXPECT_TRUE(adDelegate->waitForEvents());
        // Once the click's events are in, the ad is back to ready for another click.
        EXPECT_EQ(ad.state(), RaVudAdStateReady);
    }
    void clickAndWait(RaVudAd& ad) { clickAndWait(ad, recorder); }
};

TEST_F(RaVudAdClickTest, AWebClickOpensTheEmbeddedBrowserAfterReportingSuccess)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("coffee"));
    auto ad = loadAd(host);
    clickAndWait(*ad);
    EXPECT_EQ(recorder->events, ToBrowser);
    // Both the report and the browser request come from this same ad.
    EXPECT_EQ(recorder->senders, (std::vector<const RaVudAd*> {ad.get(), ad.get()}));
    EXPECT_EQ(recorder->browserURLs,
        std::vector<std::optional<URL>> {URL::fromString(network.url("/landing/coffee.html"))});
    // The embedded browser takes the page, so nothing is handed to the platform.
    EXPECT_TRUE(openedURLs().empty());
}

TEST_F(RaVudAdClickTest, AWebClickFollowsTheHostsBrowserChoice)
{
    const auto landing = URL::fromString(network.url("/landing/coffee.html"));
    {
        SCOPED_TRACE("the host wants the embedded browser");
        ScriptedHost host;
        host.publisher = LocalAdNetwork::publisherIdForAd("coffee");
        host.answers.useEmbeddedWebView = true;
        // An answer to presentWebView is set, yet the host's wish for the embedded browser
        // prevails.
        host.answers.presentWebView = RaVudAnswer<>();
        auto ad = loadAd(host);
        clickAndWait(*ad);
        EXPECT_EQ(recorder->events, ToBrowser);
        EXPECT_TRUE(host.presentedURLs.empty());
    }
    {
        SCOPED_TRACE("the host presents web pages itself");
        ScriptedHost host;
        host.publisher = LocalAdNetwork::publisherIdForAd("coffee");
        host.answers.useEmbeddedWebView = false;
        host.answers.presentWebView = RaVudAnswer<>();
        auto ad = loadAd(host);
        clickAndWait(*ad);
        EXPECT_EQ(recorder->events, Succeeded);
        // The host presents the landing page itself: only success is reported and no browser is
        // asked for.
        EXPECT_EQ(host.presentedURLs, std::vector<std::optional<URL>> {landing});
        EXPECT_TRUE(openedURLs().empty());
    }
    {
        SCOPED_TRACE("the host declines the embedded browser and presents nothing");
        ScriptedHost host;
        host.publisher = LocalAdNetwork::publisherIdForAd("coffee");
        host.answers.useEmbeddedWebView = false;
        // Without a presentWebView answer the landing page is handed to the platform instead.
        auto ad = loadAd(host);
        clickAndWait(*ad);
        EXPECT_EQ(recorder->events, Succeeded);
        EXPECT_EQ(openedURLs(), std::vector<URL> {*landing});
    }
}

TEST_F(RaVudAdClickTest, ACanvasClickAsksForTheCanvas)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("storm-tracker"));
    auto ad = loadAd(host);
    clickAndWait(*ad);
    EXPECT_EQ(recorder->events, (Events {"clickDidSucceed", "displayCanvasWithAd"}));
    EXPECT_EQ(recorder->canvasURLs,
        std::vector<std::optional<URL>> {URL::fromString(network.url("/canvas/weather.html"))});
    EXPECT_EQ(ad->userString(), "Skyline's Storm Tracker");
}

TEST_F(RaVudAdClickTest, AnAdDelegateWithoutBrowserOrCanvasGetsTheInternalErrorLine)
{
    auto plain = std::make_shared<AdEventRecorder>();
    // The plain recorder has neither method, so each fixture yields its own error line.
    for (const auto& [adId, line] :
        {std::pair {"coffee", NoBrowser}, std::pair {"storm-tracker", NoCanvas}}) {
        SCOPED_TRACE(adId);
        PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd(adId));
        auto ad = loadAd(host, plain);
        // Captured after loading so only the click's lines are compared.
        LogCapture log;
        clickAndWait(*ad, plain);
        // The click still counts as a success.
        EXPECT_EQ(plain->events, Succeeded);
        EXPECT_EQ(log.lines(), std::vector<std::string> {line});
    }
}

TEST_F(RaVudAdClickTest, ACallClickConfirmsThenReportsTheAcquisitionThenDials)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("pizza"));
    auto ad = loadAd(host);
    clickAndWait(*ad);
    EXPECT_EQ(recorder->events, Succeeded);
    auto alert = onlyAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Call +1-555-555-0123?");
    EXPECT_EQ(alert->message(), "");
    EXPECT_EQ(buttonTitles(*alert), (std::vector<std::string> {"Cancel", "Call"}));
    // Cancel is at index 0, so index 1 below is Call.
    EXPECT_EQ(alert->cancelButtonIndex(), 0);

    // Watches the alert's lifetime without keeping it alive once the local reference is reset.
    std::weak_ptr<ui::AlertView> watch = alert;
    alert->pressButtonAtIndex(1);
    alert.reset();
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    // Right after Call nothing is dialled, and the alert stays alive until the acquisition report
    // has ended and the dial follows.
    EXPECT_TRUE(openedURLs().empty()); // the report comes first
    EXPECT_FALSE(watch.expired());
    // Spins the run loop for up to 10 seconds until the dial arrives, after the single acquisition
    // report.
    ASSERT_TRUE(RunLoop::main().runUntil([] { return !openedURLs().empty(); }, 10));
    EXPECT_EQ(network.countRequestsTo("/acquisition/pizza"), 1u);
    EXPECT_EQ(openedURLs(), std::vector<URL> {*URL::fromString("tel:+1-555-555-0123")});
    EXPECT_TRUE(watch.expired());
}

TEST_F(RaVudAdClickTest, ACancelledCallNeitherReportsNorDials)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("taxi"));
    auto ad = loadAd(host);
    clickAndWait(*ad);
    auto alert = onlyAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Call 5555550199?");
    std::weak_ptr<ui::AlertView> watch = alert;
    // Cancelling leaves nothing pending, so the alert is freed at once.
    alert->pressButtonAtIndex(alert->cancelButtonIndex());
    alert.reset();
    EXPECT_TRUE(watch.expired());

    // Once a later request to /flush is answered, any acquisition request sent earlier would have
    // been counted.
    ASSERT_TRUE(testing_support::fetchAndWait(network.url("/flush")));
    EXPECT_EQ(network.countRequestsTo("/acquisition/taxi"), 0u);
    EXPECT_TRUE(openedURLs().empty());
}

TEST_F(RaVudAdClickTest, AContactClickSavesTheCardBeforeTheAcquisitionReportEnds)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("dental"));
    auto ad = loadAd(host);
    clickAndWait(*ad);
    EXPECT_EQ(recorder->events, Succeeded);
    auto alert = onlyAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Add Harbor Dental Care to your Address Book?");
    EXPECT_EQ(buttonTitles(*alert), (std::vector<std::string> {"Cancel", "Add"}));

    const std::string added = "Added contact Harbor Dental Care to the address book.";
    // Started before the press so the save line is captured.
    LogCapture log;
    std::weak_ptr<ui::AlertView> watch = alert;
    alert->pressButtonAtIndex(1);
    alert.reset();
    // Saved at once; the network has not even seen the report yet.
    auto book = contacts::AddressBook::open();
    ASSERT_TRUE(book);
    ASSERT_EQ(book->allPeople().size(), 1u);
    EXPECT_EQ(book->allPeople()[0]->copyValue(contacts::StringProperty::Organization), "Harbor Dental Care");
    EXPECT_EQ(log.lines(), std::vector<std::string> {added});
    // No acquisition request yet shows the card was saved before the report reached the network.
    EXPECT_EQ(network.countRequestsTo("/acquisition/dental"), 0u);

    // The alert is released once the acquisition report has ended, and that report is counted
    // once.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return watch.expired(); }, 10));
    EXPECT_EQ(network.countRequestsTo("/acquisition/dental"), 1u);
    // The card's picture follows on its own and saves the card again.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return std::ranges::count(log.lines(), added) == 2; }, 10));
    book = contacts::AddressBook::open();
    ASSERT_EQ(book->allPeople().size(), 1u);
    // The second save carried the picture.
    EXPECT_TRUE(book->allPeople()[0]->imageData());
    EXPECT_TRUE(openedURLs().empty());
}

TEST_F(RaVudAdClickTest, AnUnknownActionHasThePlatformOpenTheDestination)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("puzzle-app"));
    auto ad = loadAd(host);
    // An action with no handling of its own: the destination goes to the platform.
    ASSERT_EQ(ad->action(), "app");
    clickAndWait(*ad);
    EXPECT_EQ(recorder->events, Succeeded);
    EXPECT_EQ(openedURLs(), std::vector<URL> {*URL::fromString(network.url("/landing/puzzle.html"))});
}

TEST_F(RaVudAdClickTest, TwoTapsInARowReportOneClick)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("coffee"));
    auto ad = loadAd(host);
    ad->click();
    ad->click();
    // Both clicks reach the network, yet only one success and one browser request are recorded.
    ASSERT_TRUE(network.waitForRequests("/click/coffee", 2));
    ASSERT_TRUE(recorder->waitForEvents());
    // Both replies have come once a request sent after them is answered.
    ASSERT_TRUE(testing_support::fetchAndWait(network.url("/flush")));
    EXPECT_EQ(recorder->events, ToBrowser);
    EXPECT_EQ(ad->state(), RaVudAdStateReady);
}

TEST_F(RaVudAdClickTest, EachClickFaultOfTheNetwork)
{
    struct Case {
        FaultMode mode;
        Events events;
        bool answered = true; // false: the reply never comes and the request times out
    } cases[] = {
        {FaultMode::ClickEmptyBody, Failed},
        {FaultMode::ClickNotJSON, ToBrowser},
        {FaultMode::ClickNotFound, Failed},
        {FaultMode::ClickNeverAnswers, Failed, false},
        {FaultMode::ClickWithoutRedirect, ToBrowser},
        {FaultMode::ClickNonStringRedirect, Failed},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(adnetwork::describe(test.mode));
        // Test ads of the action "url", so that every fault meets the same action.
        ScriptedHost host;
        host.publisher = LocalAdNetwork::publisherIdFor(test.mode);
        host.answers.useTestAd = true;
        host.answers.testAdAction = std::optional<std::string>("url");
        auto ad = loadAd(host);
        ASSERT_EQ(ad->action(), "url");
        // Browser URLs from earlier cases are cleared here; loadAd clears the events.
        recorder->browserURLs.clear();
        LogCapture log;
        ad->click();
        // The held request is seen at the network with no events yet; advancing the run loop's
        // clock by 60 seconds lets it time out.
        if (!test.answered) {
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return network.heldRequestCount() == 1; }, 10));
            EXPECT_TRUE(recorder->events.empty());
            RunLoop::main().advanceBy(60);
        }
        ASSERT_TRUE(recorder->waitForEvents());
        EXPECT_EQ(recorder->events, test.events);
        EXPECT_EQ(ad->state(), RaVudAdStateReady);
        if (test.events == ToBrowser) {
            // A reply without a usable destination still opens the browser, with no URL.
            EXPECT_EQ(recorder->browserURLs, std::vector<std::optional<URL>> {std::nullopt});
        }
        // None of the faults writes a log line.
        EXPECT_TRUE(log.lines().empty());
    }
    // No fault case hands anything to the platform.
    EXPECT_TRUE(openedURLs().empty());
}

TEST_F(RaVudAdClickTest, AnAdWithoutAClickURLFailsTheClickBeforeClickReturns)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdFor(FaultMode::NoClickURL));
    auto ad = loadAd(host);
    ad->click();
    // Checked without waiting: the failure is reported within click() itself.
    EXPECT_EQ(recorder->events, Failed);
    EXPECT_EQ(ad->state(), RaVudAdStateReady);
}

// Ads of any action with any click reply, from a server of the test's own; the pictures come from
// the local ad network.
class RaVudAdClickReplyTest : public RaVudAdClickTest {
protected:
    TestHttpServer server;

    std::shared_ptr<RaVudAd> loadAdWithClickReply(
        ScriptedHost& host, const std::string& action, const std::string& clickReply)
    {
        // The ad reply carries the action exactly as given and points its click URL at this
        // server's /click route, which answers every click with clickReply.
        server.route("/ad",
            TestHttpServer::Reply::ok(R"({"6": ")" + action
                + R"(", "18": "map", "text": "Anything", "url": "http://example.com/",)"
                + R"( "204": "/static/iphone/ads/coffee.png", "jsonp_url": ")" + server.url("/click")
                + R"("})"));
        server.route("/click", TestHttpServer::Reply::ok(clickReply));
        // Makes the host ask this server for the ad instead of the local network.
        host.answers.adserverEndpoint = std::optional<std::string>(server.url("/ad"));
        return loadAd(host);
    }
};

TEST_F(RaVudAdClickReplyTest, ActionsAreComparedExactlyAndDestinationsGuarded)
{
    const std::string page = "http://127.0.0.1:1/page.html";
    // Actions that differ from "url" only in letter case or a trailing space are treated as
    // unknown and handed to the platform. File, script and inline URLs are refused in any letter
    // case. A destination that is not a URL, or a reply that is an array, opens the browser with
    // no URL. A null or object destination fails, and call or contact replies lacking their fields
    // log a line and show no alert.
    struct Case {
        const char* name;
        std::string action;
        std::string clickReply;
        Events events;
        std::vector<std::optional<URL>> browserURLs;
        std::vector<URL> opened;
        std::vector<std::string> log;
    } cases[] = {
        {"another case of url", "Url", R"({"redirect_url": ")" + page + R"("})", Succeeded, {},
            {*URL::fromString(page)}, {"application: handing " + page + " to the desktop"}},
        {"a trailing space", "url ", R"({"redirect_url": ")" + page + R"("})", Succeeded, {},
            {*URL::fromString(page)}, {"application: handing " + page + " to the desktop"}},
        // What the desktop must never be handed, in any letter case.
        {"a local file", "app", R"({"redirect_url": "file:///etc/passwd"})", Succeeded, {}, {},
            {"application: refused to hand file:///etc/passwd to the desktop (local files are never "
             "opened)"}},
        {"a local file in capitals", "app", R"({"redirect_url": "FILE:///etc/passwd"})", Succeeded, {}, {},
            {"application: refused to hand FILE:///etc/passwd to the desktop (local files are never "
             "opened)"}},
        {"a script", "Url", R"js({"redirect_url": "javascript:alert(1)"})js", Succeeded, {}, {},
            {"application: refused to hand javascript:alert(1) to the desktop (script URLs are never "
             "opened)"}},
        {"an inline document", "app", R"({"redirect_url": "Data:text/html,hello"})", Succeeded, {}, {},
            {"application: refused to hand Data:text/html,hello to the desktop (inline documents are never "
             "opened)"}},
        {"a destination that is no URL", "url", R"({"redirect_url": "not a url"})", ToBrowser, {std::nullopt},
            {}, {}},
        {"a null destination", "url", R"({"redirect_url": null})", Failed, {}, {}, {}},
        {"a destination in an object", "url", R"({"redirect_url": {"href": "x"}})", Failed, {}, {}, {}},
        {"a reply that is an array", "url", R"([{"redirect_url": "http://x/"}])", ToBrowser, {std::nullopt},
            {}, {}},
        {"an unknown action without a destination", "app", R"({})", Succeeded, {}, {}, {}},
        {"a call without a number", "call", R"({"acquisition_url": "http://127.0.0.1:1/a"})", Succeeded, {},
            {}, {"No phone number in click response."}},
        {"a call to tel: alone", "call", R"({"redirect_url": "tel:"})", Succeeded, {}, {},
            {"Empty phone number in click response."}},
        {"a contact that is not an object", "contact", R"({"contact": "Harbor Dental Care"})", Succeeded, {},
            {}, {"No contact information in click response."}},
        {"a contact without a name", "contact", R"({"contact": {"phonenums": {"work": "1"}}})", Succeeded, {},
            {}, {"No organization name in the contact information in click response."}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedHost host;
        auto ad = loadAdWithClickReply(host, test.action, test.clickReply);
        recorder->browserURLs.clear();
        // The platform's opened URLs accumulate across cases, so only those added by this click
        // are compared.
        auto openedBefore = openedURLs().size();
        LogCapture log;
        clickAndWait(*ad);
        EXPECT_EQ(recorder->events, test.events);
        EXPECT_EQ(recorder->browserURLs, test.browserURLs);
        auto opened = openedURLs();
        EXPECT_EQ(std::vector<URL>(opened.begin() + openedBefore, opened.end()), test.opened);
        EXPECT_EQ(log.lines(), test.log);
        // No case leaves an alert open, call and contact errors included.
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    }
}

TEST_F(RaVudAdClickReplyTest, ACallWhoseAcquisitionAddressIsNotAStringDialsAtOnce)
{
    ScriptedHost host;
    // Since the acquisition address is not a string, pressing Call dials with no run loop spin in
    // between.
    auto ad = loadAdWithClickReply(host, "call", R"({"redirect_url": "tel://123", "acquisition_url": 7})");
    clickAndWait(*ad);
    auto alert = onlyAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Call 123?");
    alert->pressButtonAtIndex(1);
    EXPECT_EQ(openedURLs(), std::vector<URL> {*URL::fromString("tel://123")});
}

// The strings file of the user's language comes from the network with the first ad request; a
// process whose first lookup comes after it has arrived shows the translations.
TEST(RaVudAdClickTranslationTest, TheConfirmationsSpeakTheUsersLanguage)
{
    // French first; this test has no SetUp, and the setting must come before any string is looked
    // up in the process.
    foundation::UserDefaults::standard().setValue("AppleLanguages", std::vector<std::string> {"fr", "en"});
    LocalAdNetwork network;
    auto recorder = std::make_shared<AdEventRecorder>();
    // Where the downloaded French strings are cached; the click waits until this file exists.
    auto cached = foundation::paths::documentsDirectory() / "ravud/localization_cache/20090402/fr.strings";

    // The titles end in a non-breaking space before the question mark, as French typography puts
    // it.
    struct Case {
        const char* adId;
        std::string title;
        std::vector<std::string> buttons;
    } cases[] = {
        {"pizza", "Appeler le +1-555-555-0123\u00A0?", {"Annuler", "Appeler"}},
        {"dental", "Ajouter Harbor Dental Care à votre carnet d'adresses\u00A0?", {"Annuler", "Ajouter"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.adId);
        PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd(test.adId));
        recorder->clear();
        auto ad = RaVudAd::createWithAdFormat(0);
        ad->setDelegate(&host);
        ad->setAdDelegate(recorder);
        ad->request();
        ASSERT_TRUE(recorder->waitForEvents());
        // The click's lookup comes after the strings file has arrived, which the translation
        // requires.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return foundation::files::exists(cached); }, 10));
        recorder->clear();
        ad->click();
        ASSERT_TRUE(recorder->waitForEvents());
        auto alert = onlyAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), test.title);
        EXPECT_EQ(buttonTitles(*alert), test.buttons);
        // Cancelled so nothing is reported or dialled and no alert stays for the next case.
        alert->pressButtonAtIndex(alert->cancelButtonIndex());
    }
    // Both cases shared one download of the strings file.
    EXPECT_EQ(network.countRequestsTo("/static/iphone/i18n/20090402/fr.strings"), 1u);
}

} // namespace
