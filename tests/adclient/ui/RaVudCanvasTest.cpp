/*
 * Tests for the ad canvas panel, driven by the simulated clock of the main run loop. SetUp points
 * the static server environment variable at a test host, attaches a host delegate that counts
 * calls, and registers a scripted container page that defines the ravud global. Each test presents
 * the canvas from the banner screen's ad view and advances time so the presentation, the container
 * load and any close can run. It then checks the modal panel, the scripts its scripted web view
 * evaluated, its loaded requests and history, the URLs handed to the application, and the delegate
 * counters. Static helpers of RaVudCanvasWebView are also tested directly, and their script output
 * is run in a script runner.
 */
#include "adclient/ui/RaVudCanvasController.h"
#include "adclient/ui/RaVudCanvasWebView.h"

#include "adclient/net/RaVudDeployment.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ScriptedWebView.h"
#include "platform/ui/Window.h"
#include "tests/support/BannerScreen.h"
#include "tests/support/PublisherOnlyHost.h"
#include "tests/support/ScriptRunner.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using graphics::Rect;
using ui::ScriptedPage;
using ui::ScriptedWebView;

namespace {

// The build supplies this directory through TAMBREL_ADNETWORK_CONTENT; the container-page test
// reads static/iphone/canvas.html from it to run that page's own script.
const std::filesystem::path AdNetworkContent = TAMBREL_ADNETWORK_CONTENT;

// Host delegate whose two counters let tests check how often a modal canvas was announced and
// dismissed.
class CanvasHost : public testing_support::PublisherOnlyHost {
public:
    // The comma operator bumps the counter first, then returns an empty answer, so each
    // presentation adds exactly one.
    RaVudAnswer<> willPresentModalCanvas() override { return ++willPresent, RaVudAnswer<> {}; }
    // A test that expects one close checks this counter against 1, so it also catches a second
    // dismissal.
    RaVudAnswer<> didDismissModalCanvas() override { return ++didDismiss, RaVudAnswer<> {}; }
    int willPresent = 0;
    int didDismiss = 0;
};

// The fixture shares one controller, screen and host per test; the failure cases below swap in
// fresh controllers inside one test.
class RaVudCanvasTest : public testing::Test {
protected:
    // The environment value and ContainerURL share host and port, so the container request the
    // panel makes hits the page registered here. That page's globals include ravud, which is what
    // the typeof(ravud) probe looks for.
    void SetUp() override
    {
        setenv("RAVUD_STATIC_SERVER", "http://static.example.net:9000", 1);
        canvas->setRaVudDelegate(&host);
        ScriptedWebView::setPage(ContainerURL, {.title = "Canvas", .globals = {"ravud"}});
    }
    // Clearing the variable and every scripted page keeps one test's setPage calls from leaking
    // into the next.
    void TearDown() override
    {
        unsetenv("RAVUD_STATIC_SERVER");
        ScriptedWebView::removeAllPages();
    }

    // Moves the main run loop's clock forward; advance(0) only runs work that is already due, such
    // as a container load that finished instantly.
    static void advance(double seconds) { foundation::RunLoop::main().advanceBy(seconds); }
    // With no arguments it presents the weather page and title. A nullopt URL passes no URL at
    // all, which the empty-text test relies on.
    void present(std::optional<std::string> url = WeatherURL, std::optional<std::string> title = WeatherTitle)
    {
        canvas->presentCanvasFromView(
            screen.adView, url ? foundation::URL::fromString(*url) : std::nullopt, title);
    }
    // Null when nothing is presented or the modal view is another type, because
    // dynamic_pointer_cast yields null then.
    std::shared_ptr<RaVudCanvasWebView> panel() const
    {
        return std::dynamic_pointer_cast<RaVudCanvasWebView>(canvas->modalView());
    }
    // Dereferences panel() without a check, so tests call it only while a panel is presented.
    std::shared_ptr<ScriptedWebView> webView() const
    {
        return std::dynamic_pointer_cast<ScriptedWebView>(panel()->webView());
    }
    // Everything handed to the application to open, as strings; launch checks compare against this
    // list.
    static std::vector<std::string> openedURLs() { return testing_support::openedURLStrings(); }
    // The presentation runs to its end: shown, and gone again if a close was asked for.
    static void finishAnimations() { advance(3); }

    // Starts with the static server set in SetUp, followed by the container path the panel loads.
    static constexpr const char* ContainerURL = "http://static.example.net:9000/static/iphone/canvas.html";
    // A bridge message sent by a button of the page that the user tapped.
    static constexpr ui::WebViewNavigation UsersTap {
        ui::WebViewNavigationType::LinkClicked, ui::Initiator::UserInPage};
    static constexpr const char* WeatherURL = "http://127.0.0.1:8077/canvas/weather.html";
    static constexpr const char* WeatherTitle = "Skyline's Storm Tracker";

    // Owns the ad view that present() passes to the controller, and the window the picture test
    // renders.
    testing_support::BannerScreen screen;
    CanvasHost host;
    // A fresh controller per test; SetUp attaches the host to it before anything is presented.
    std::shared_ptr<RaVudCanvasController> canvas = std::make_shared<RaVudCanvasController>();
};

// The panel is asked whether it is still in its first load, and expects yes, because no time has
// passed for the container to load.
TEST_F(RaVudCanvasTest, ThePanelLoadsTheContainerPageBehindASpinner)
{
    present();
    EXPECT_EQ(host.willPresent, 1);
    auto panel = this->panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->frame(), (Rect {0, 82.5, 320, 295}));
    EXPECT_EQ(panel->webView()->frame(), (Rect {0, 0, 320, 295}));
    EXPECT_EQ(panel->canvasUrl(), "http://127.0.0.1:8077/canvas/weather.html#sdk");
    EXPECT_EQ(panel->canvasTitle(), WeatherTitle);
    EXPECT_TRUE(panel->initialLoad());

    // Tag 1 identifies the spinner; later tests use viewWithTag(1) to check that it is gone.
    auto* spinner = dynamic_cast<ui::ActivityIndicatorView*>(panel->viewWithTag(1));
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->superview(), panel.get());
    EXPECT_EQ(spinner->style(), ui::ActivityIndicatorViewStyle::Gray);
    // Centred in the 320 by 295 panel: (320 - 20) / 2 = 150 and (295 - 20) / 2 = 137.5.
    EXPECT_EQ(spinner->frame(), (Rect {150, 137.5, 20, 20}));
    EXPECT_TRUE(spinner->isAnimating());

    ASSERT_EQ(webView()->loadedRequests().size(), 1u);
    const net::HttpRequest& request = webView()->loadedRequests()[0];
    EXPECT_EQ(request.url.absoluteString(), ContainerURL);
    // Caches are bypassed and the timeout is 600 s, the same limit the failure test waits out.
    EXPECT_EQ(request.cachePolicy, net::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    EXPECT_EQ(request.timeoutInterval, 600);
}

// Once the container is loaded and accepted, the panel is handed the canvas and stops watching
// loads.
TEST_F(RaVudCanvasTest, TheContainerIsAcceptedAndGetsTheCanvas)
{
    present();
    advance(0); // the container has loaded (while the backdrop grows)
    EXPECT_FALSE(panel()->viewWithTag(1));
    // First the probe, then the callback; the apostrophe in the title reaches the script as \',
    // and the URL has #sdk appended.
    EXPECT_EQ(webView()->evaluatedScripts(),
        (std::vector<std::string> {"typeof(ravud)",
            "cb('http://127.0.0.1:8077/canvas/weather.html#sdk', "
            "'Skyline\\'s Storm Tracker')"}));
    EXPECT_FALSE(panel()->initialLoad());

    // From now on the page runs freely: its loads and failures are not watched.
    ScriptedWebView::setPage(
        "http://127.0.0.1:8077/canvas/gone", {.failure = net::HttpErrorCode::CannotConnectToHost});
    ASSERT_TRUE(webView()->navigate("http://127.0.0.1:8077/canvas/gallery.html"));
    ASSERT_TRUE(webView()->navigate("http://127.0.0.1:8077/canvas/gone"));
    finishAnimations();
    // Still two scripts after two more loads, one of them failing: neither load triggered another
    // probe or a close.
    EXPECT_EQ(webView()->evaluatedScripts().size(), 2u);
    EXPECT_EQ(host.didDismiss, 0);
    EXPECT_EQ(panel()->alpha(), 1);
}

// A container page without the ravud global is rejected; the panel keeps testing each finished
// load until one is accepted.
TEST_F(RaVudCanvasTest, APageThatIsNotTheContainerClosesTheCanvasAndAFurtherLoadIsTestedAgain)
{
    ScriptedWebView::setPage(ContainerURL, {.title = "Captive portal"});
    present();
    advance(0);
    EXPECT_FALSE(panel()->viewWithTag(1)); // the spinner goes either way
    EXPECT_EQ(webView()->evaluatedScripts(), (std::vector<std::string> {"typeof(ravud)"}));
    // The panel stays in its first load, so later loads are still probed.
    EXPECT_TRUE(canvas->dismissalRequested()); // the close waits for the presentation to end
    EXPECT_TRUE(panel()->initialLoad());

    // Before the panel is gone another load finishes: it is tested again, and a second rejection
    // only repeats the close request.
    ASSERT_TRUE(webView()->navigate("http://portal.example.com/login"));
    advance(0);
    // The portal login page also lacks ravud, so it adds only a second probe.
    EXPECT_EQ(webView()->evaluatedScripts().size(), 2u);
    ScriptedWebView::setPage("http://portal.example.com/continue", {.title = "Canvas", .globals = {"ravud"}});
    ASSERT_TRUE(webView()->navigate("http://portal.example.com/continue")); // this one is the container
    advance(0);
    // The third load has the global, so it gets the probe and then the callback, which is the last
    // script.
    EXPECT_EQ(webView()->evaluatedScripts().back(),
        "cb('http://127.0.0.1:8077/canvas/weather.html#sdk', 'Skyline\\'s Storm Tracker')");
    EXPECT_FALSE(panel()->initialLoad());

    advance(1.25); // shown after 0.7 s, and 0.5 s later the requested close has begun
    EXPECT_TRUE(canvas->dismissalAnimationInProgress());
    // The earlier close request still takes effect, so the host sees exactly one dismissal.
    finishAnimations();
    EXPECT_EQ(host.didDismiss, 1);
}

// Both a load error and a load that never ends must close the canvas, exactly at their deadline.
TEST_F(RaVudCanvasTest, AContainerThatFailsToLoadClosesTheCanvas)
{
    struct Case {
        const char* name;
        ScriptedPage container;
        double failsAfter;
    };
    const Case cases[] = {
        {"cannot connect, while the backdrop grows",
            {.loadTime = 0.3, .failure = net::HttpErrorCode::CannotConnectToHost}, 0.3},
        {"no answer within 600 s", {.loadTime = ScriptedPage::Never}, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWebView::setPage(ContainerURL, c.container);
        host.didDismiss = 0;
        // Each case needs a new controller so dismissal flags and the host count start from zero.
        canvas = std::make_shared<RaVudCanvasController>();
        canvas->setRaVudDelegate(&host);
        present();
        // Checked 0.01 s before and at the deadline, so an early or late close fails the case.
        advance(c.failsAfter - 0.01);
        EXPECT_FALSE(canvas->dismissalRequested() || canvas->dismissalAnimationInProgress());
        advance(0.01);
        EXPECT_TRUE(canvas->dismissalRequested() || canvas->dismissalAnimationInProgress());
        // A failed container is never probed and never given the canvas, and nothing is opened.
        EXPECT_TRUE(webView()->evaluatedScripts().empty());
        finishAnimations();
        EXPECT_EQ(host.didDismiss, 1);
        EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
    }
}

// Each bridge message is swallowed rather than loaded, whether it launches something or not.
TEST_F(RaVudCanvasTest, TheBridgeLaunchesClosesAndRefusesEveryMessage)
{
    struct Row {
        const char* message;
        std::optional<std::string> launched;
    };
    const Row rows[] = {
        {"ravud://launch?url=http%3A%2F%2Fphotos.example.com%2Fcontest%3Fyear%3D2009",
            "http://photos.example.com/contest?year=2009"},
        {"ravud://launch?url=itms%3A%2F%2Fstore.example.com%2Fapp%2Fgalaxy-raiders",
            "itms://store.example.com/app/galaxy-raiders"},
        {"ravud://launch?from=canvas&url=http://weather.example.com/forecast",
            "http://weather.example.com/forecast"},
        {"ravud://launch", std::nullopt},
        {"ravud://launch?url=", std::nullopt},
        {"ravud://launch?url=not%20a%20url", std::nullopt},
        {"ravud://launch?url=http%3A%2F%2Fcaf%C3%A9.example.com%2F", std::nullopt}, // not ASCII
        {"ravud://launch?url=file%3A%2F%2F%2Fetc%2Fpasswd", std::nullopt}, // never a local file
        {"ravud://launch?url=FILE%3A%2F%2F%2Fetc%2Fpasswd", std::nullopt},
        {"ravud://launch?url=javascript%3Aalert(1)", std::nullopt}, // nor a script
        {"ravud://launch?url=data%3Atext%2Fhtml%2C%3Cb%3Ex%3C%2Fb%3E", std::nullopt},
        {"RAVUD://launch?url=http%3A%2F%2Fx.example.com%2F", "http://x.example.com/"},
        {"ravud://Launch?url=http%3A%2F%2Fx.example.com%2F", std::nullopt},
        {"ravud://close?url=http%3A%2F%2Fx.example.com%2F", std::nullopt},
        {"ravud://CLOSECANVAS", std::nullopt},
        {"ravud:closecanvas", std::nullopt},
    };
    present();
    // Presentation has finished, so a close could start at once if a message triggered one.
    finishAnimations();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        // The count before each message lets the check allow at most one new opened URL per row.
        std::size_t opened = ui::Application::shared().openedURLs().size();
        ASSERT_TRUE(webView()->navigate(row.message, UsersTap));
        advance(1);
        // The history still holds only the container, which shows the bridge navigation was never
        // loaded.
        EXPECT_EQ(webView()->history(), (std::vector<std::string> {ContainerURL})); // never loaded
        EXPECT_FALSE(webView()->isLoading());
        EXPECT_EQ(ui::Application::shared().openedURLs().size(), opened + (row.launched ? 1 : 0));
        if (row.launched) {
            EXPECT_EQ(openedURLs().back(), *row.launched);
        }
        EXPECT_FALSE(canvas->dismissalAnimationInProgress());
    }

    // Any other scheme loads in the panel.
    ASSERT_TRUE(webView()->navigate("http://127.0.0.1:8077/canvas/gallery.html"));
    advance(0);
    EXPECT_EQ(webView()->history().back(), "http://127.0.0.1:8077/canvas/gallery.html");

    // Closecanvas with extra parameters closes at once, even though this navigation carries no
    // user-tap initiator.
    ASSERT_TRUE(webView()->navigate("ravud://closecanvas?after=3&why=done"));
    advance(0);
    EXPECT_TRUE(canvas->dismissalAnimationInProgress());
    finishAnimations();
    EXPECT_EQ(host.didDismiss, 1);
    // After the dismissal animation the controller no longer holds a modal view.
    EXPECT_FALSE(canvas->modalView());
}

// Launch messages that do not come from the user's tap are refused and logged, and nothing is
// opened.
TEST_F(RaVudCanvasTest, APageLaunchesNothingWithoutTheUsersTap)
{
    present();
    finishAnimations();
    // Capture starts after presentation has finished, so the expected lines are only the two
    // refusals.
    foundation::LogCapture log;
    // A script of the page, a frame inside it, a redirect: nothing is opened, and each is said.
    ASSERT_TRUE(webView()->navigate("ravud://launch?url=tel%3A5550100"));
    ASSERT_TRUE(webView()->navigate("ravud://launch?url=http%3A%2F%2Fx.example.com%2F",
        {ui::WebViewNavigationType::LinkClicked, ui::Initiator::Page}));
    advance(1);
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
    EXPECT_EQ(log.lines(),
        (std::vector<std::string> {"application: refused to hand tel:5550100 to the desktop (a web page "
                                   "opens other programs only on "
                                   "the user's tap)",
            "application: refused to hand http://x.example.com/ to the desktop (a web page opens other "
            "programs only on the user's tap)"}));
    EXPECT_EQ(webView()->history(), (std::vector<std::string> {ContainerURL}));
    // A refused launch does not close the canvas either.
    EXPECT_FALSE(canvas->dismissalAnimationInProgress());
}

// A five-second container load leaves the panel in its first load while the bridge is used.
TEST_F(RaVudCanvasTest, TheBridgeWorksBeforeTheContainerIsAccepted)
{
    ScriptedWebView::setPage(ContainerURL, {.title = "Canvas", .globals = {"ravud"}, .loadTime = 5});
    present();
    advance(1);
    ASSERT_TRUE(panel()->initialLoad());
    ASSERT_TRUE(webView()->navigate("ravud://launch?url=http%3A%2F%2Fearly.example.com%2F", UsersTap));
    advance(0);
    EXPECT_EQ(openedURLs(), (std::vector<std::string> {"http://early.example.com/"}));
    // The launch is handled alongside the pending load without cancelling it or requesting a
    // close.
    EXPECT_TRUE(webView()->isLoading()); // the container goes on loading
    EXPECT_FALSE(canvas->dismissalRequested());
}

// If a key repeats, the last value wins (a=2). Empty values are kept. Pairs with an empty key or
// no '=' are dropped.
TEST_F(RaVudCanvasTest, TheQueryParser)
{
    using Dictionary = std::map<std::string, std::string>;
    EXPECT_EQ(RaVudCanvasWebView::dictionaryWithQueryString("a=1&b=&=x&c&a=2"),
        (Dictionary {{"a", "2"}, {"b", ""}}));
    // No query, an empty one and one made only of separators all give an empty map.
    EXPECT_EQ(RaVudCanvasWebView::dictionaryWithQueryString(std::nullopt), Dictionary {});
    EXPECT_EQ(RaVudCanvasWebView::dictionaryWithQueryString(""), Dictionary {});
    EXPECT_EQ(RaVudCanvasWebView::dictionaryWithQueryString("&&"), Dictionary {});
    // Keys and values are percent-decoded, '+' stays as it is, and only the first '=' splits, so k
    // maps to v=w.
    EXPECT_EQ(
        RaVudCanvasWebView::dictionaryWithQueryString("url=http%3A%2F%2Fx.example.com%2F%3Fq%3Da+b&k=v=w"),
        (Dictionary {{"url", "http://x.example.com/?q=a+b"}, {"k", "v=w"}}));
    // An encoded key decodes to url; a bad escape, or escaped bytes outside ASCII, drop the whole
    // pair.
    EXPECT_EQ(RaVudCanvasWebView::dictionaryWithQueryString("%75rl=1&bad=%ZZ&wide=%E2%9C%93&last=%41"),
        (Dictionary {{"url", "1"}, {"last", "A"}}));
}

// The existing fragment is kept and #sdk is appended after it, so the URL ends up with two '#'.
TEST_F(RaVudCanvasTest, ACanvasURLWithAFragmentGetsASecondOne)
{
    present("http://127.0.0.1:8077/canvas/gallery.html#photo2", "Photo contest");
    advance(0);
    EXPECT_EQ(webView()->evaluatedScripts().back(),
        "cb('http://127.0.0.1:8077/canvas/gallery.html#photo2#sdk', 'Photo contest')");
}

// With neither value given, the callback gets two empty quoted strings and the container is still
// accepted.
TEST_F(RaVudCanvasTest, AMissingURLOrTitleIsHandedOverAsEmptyText)
{
    present(std::nullopt, std::nullopt);
    advance(0);
    EXPECT_EQ(webView()->evaluatedScripts().back(), "cb('', '')");
    EXPECT_FALSE(panel()->initialLoad());
}

// A panel with no page gives the probe no result; the callback then reports true, and advance(0)
// delivers it.
TEST_F(RaVudCanvasTest, AScriptThatDoesNotRunCountsAsTheContainer)
{
    auto panel = RaVudCanvasWebView::create({0, 0, 320, 295});
    std::optional<bool> answer;
    panel->webviewIsFromRaVud([&](bool isContainer) { answer = isContainer; }); // no page: no result
    advance(0);
    EXPECT_EQ(answer, true);
}

// Each title must reach cb unchanged, and the callback script must not change any other global.
TEST_F(RaVudCanvasTest, TitlesReachThePageExactlyAsTheyAre)
{
    const std::string url = "http://127.0.0.1:8077/canvas/weather.html?city=O'Hare#sdk";
    const std::string titles[] = {
        "Skyline's Storm Tracker",
        "'); pwned = true; ('",
        "\\'); pwned = true; //",
        "\"quoted\" and a back\\slash at the end\\",
        "two\nlines\r\nand a tab\t",
        "separators\u2028in\u2029between",
        "</script><script>pwned = true;</script>",
        "caf\u00e9 \u2615 \U0001D11E",
        "control \x01\x1f\x7f",
    };
    for (const std::string& title : titles) {
        SCOPED_TRACE(title);
        std::string script = RaVudCanvasWebView::canvasCallbackScript(url, title);
        // The script must not contain raw line breaks, U+2028, U+2029 or '<'.
        for (const char* raw : {"\n", "\r", "\u2028", "\u2029", "<"})
            EXPECT_EQ(script.find(raw), std::string::npos) << "raw " << raw;
        // Results follow the script order: setup, the callback script, pwned, then the URL and
        // title cb received.
        auto results = testing_support::runScripts(
            {"var pwned = false; var got = null; function cb(u, t) { got = [u, t]; }", script, "pwned",
                "got[0]", "got[1]"});
        ASSERT_EQ(results.size(), 5u);
        // The callback script must produce a result, which shows it ran rather than stopping at a
        // syntax error.
        ASSERT_TRUE(results[1]) << script;
        EXPECT_EQ(results[2], "false");
        EXPECT_EQ(results[3], url);
        EXPECT_EQ(results[4], title);
    }
    // Text that is not UTF-8 cannot reach a page as it is: each bad byte arrives as U+FFFD.
    auto results = testing_support::runScripts({"var got = null; function cb(u, t) { got = t; }",
        RaVudCanvasWebView::canvasCallbackScript("",
            "a\xff"
            "b"),
        "got"});
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2], "a\uFFFDb");
}

// The shipped container page, run with a small document stub, must accept the panel's callback and
// produce a bridge launch.
TEST_F(RaVudCanvasTest, TheLocalAdNetworksContainerPageTakesTheCanvasAndSpeaksTheBridge)
{
    // The container page's own script, with just enough of a document around it.
    auto page = foundation::files::read(AdNetworkContent / "static/iphone/canvas.html");
    ASSERT_TRUE(page);
    std::string html(foundation::stringView(*page));
    // Only the first script block is taken; the test stops if either tag is missing.
    std::size_t begin = html.find("<script>");
    std::size_t end = html.find("</script>");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // Just the parts the container script touches: document title, body class, elements looked up
    // by id, and window.location.
    const std::string document = R"js(
        var elements = {};
        var document = {
            title: "",
            body: { className: "" },
            getElementById: function (id) { return elements[id] || (elements[id] = { id: id }); }
        };
        var window = { location: { href: "" } };
    )js";
    // Skips the 8 characters of "<script>": with the tag at 100 and "</script>" at 150,
    // substr(108, 42) covers characters 108 to 149.
    const std::string containerScript = html.substr(begin + 8, end - begin - 8);

    // A title with quote-breaking text, which must arrive as plain text and leave the ravud object
    // in place.
    const std::string title = "Skyline's Storm Tracker'); ravud = undefined; ('";
    present(WeatherURL, title);
    advance(0);
    ASSERT_EQ(webView()->evaluatedScripts().size(), 2u);
    // Index 4 is the second evaluated script, the callback the panel built; the final two entries
    // run the launch button's function and read the URL it set.
    auto results = testing_support::runScripts(
        {document, containerScript, "typeof(ravud)", webView()->evaluatedScripts()[1], "ravud.title",
            "document.getElementById('title').textContent", "ravud.canvasUrl",
            "document.getElementById('frame').src", "launchCanvasSite()", "window.location.href"});
    ASSERT_EQ(results.size(), 10u);
    ASSERT_TRUE(results[1]);
    EXPECT_EQ(results[2], "object"); // what the panel asks
    // The container's callback returns "ok", its signal that it took the canvas.
    EXPECT_EQ(results[3], "ok");
    EXPECT_EQ(results[4], title);
    EXPECT_EQ(results[5], title);
    EXPECT_EQ(results[6], std::string(WeatherURL) + "#sdk");
    EXPECT_EQ(results[7], std::string(WeatherURL) + "#sdk");

    // Its launch button sends the canvas site (without "#sdk") through the bridge.
    ASSERT_TRUE(results[9]);
    // The href the page set is sent back through the bridge with a user tap, as a real button
    // press would be.
    ASSERT_TRUE(webView()->navigate(*results[9], UsersTap));
    advance(0);
    EXPECT_EQ(openedURLs(), (std::vector<std::string> {WeatherURL}));
}

// Saves pictures of the panel while loading and once loaded, at scale 2.
TEST_F(RaVudCanvasTest, PicturesOfTheCanvasPanel)
{
    ScriptedWebView::setPage(ContainerURL, {.title = "Canvas", .globals = {"ravud"}, .loadTime = 2});
    present();
    // At 0.9 s the panel is already shown, since presentation ends at 0.7 s, but the 2 s load
    // keeps the spinner up.
    advance(0.9); // shown, the container still loading
    ASSERT_TRUE(panel()->viewWithTag(1));
    testing_support::savePicture(*ui::Compositor::renderScreen(*screen.window, 2), "canvas-loading-screen");
    testing_support::savePicture(*ui::Compositor::renderView(*panel(), 2), "canvas-loading");
    // 0.9 + 1.1 = 2 s reaches the load time, so the container is accepted before the last picture.
    advance(1.1);
    ASSERT_FALSE(panel()->initialLoad());
    testing_support::savePicture(*ui::Compositor::renderView(*panel(), 2), "canvas-loaded");
}

} // namespace
