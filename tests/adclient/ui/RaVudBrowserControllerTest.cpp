/*
 * Tests RaVudBrowserController, a modal browser presented from a banner's ad view. Its web view is
 * scripted: each page is set by URL with a title, a load time, links and an optional failure, and
 * the main run loop's virtual clock is advanced to play loads and animations. A counting host acts
 * as delegate and may supply the bar style and tint. The tests check layout, toolbar state during
 * and after loads, which navigations are allowed and which are handed to the platform's URL
 * opener, error alerts, dismissal and the web view's lifetime, localized texts, and rendered
 * pictures. Helpers reach toolbar items by position, ask for routing decisions and answer alerts.
 */
#include "adclient/ui/RaVudBrowserController.h"

#include "adclient/net/RaVudImageCache.h"
#include "adclient/ui/RaVudModalBackground.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScriptedWebView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "tests/support/BannerScreen.h"
#include "tests/support/PublisherOnlyHost.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using graphics::Rect;
using ui::ScriptedPage;
using ui::ScriptedWebView;

namespace {

// The ad network's static content directory (icons and landing pages), fixed at build time by a
// macro.
const std::filesystem::path AdNetworkContent = TAMBREL_ADNETWORK_CONTENT;

// A host that may choose the bars' style and tint, and counts its notices.
class BrowserHost : public testing_support::PublisherOnlyHost {
public:
    // Counts the notice and returns an empty answer, through the comma operator.
    RaVudAnswer<> willPresentWebView() override { return ++willPresent, RaVudAnswer<> {}; }
    RaVudAnswer<> didDismissWebView() override { return ++didDismiss, RaVudAnswer<> {}; }
    // With no style set the host answers RaVudNotImplemented, and the bars keep the default style.
    RaVudAnswer<int> embeddedWebViewBarStyle() override
    {
        if (!barStyle)
            return RaVudNotImplemented;
        return *barStyle;
    }
    RaVudAnswer<std::optional<graphics::Color>> embeddedWebViewTintColor() override
    {
        if (!tintColor)
            return RaVudNotImplemented;
        return *tintColor;
    }

    int willPresent = 0;
    int didDismiss = 0;
    std::optional<int> barStyle;
    // Outer empty means the host does not answer; an inner empty means it answers with no tint,
    // which the bars treat the same way.
    std::optional<std::optional<graphics::Color>> tintColor;
};

// The toolbar's items, left to right.
enum ToolbarItem { Back = 0, Forward = 2, StopOrRefresh = 4, Action = 6 };

class RaVudBrowserControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before any presentation so that willPresent counts it.
        browser->setRaVudDelegate(&host);

        // The coffee page's three links are reached through followLink by name; "menu" is a file
        // URL the browser must refuse.
        ScriptedWebView::setPage(CoffeeURL,
            {.title = "Bean There Coffee",
                .loadTime = 1,
                .links = {{"shoes", ShoesURL}, {"map", MapURL}, {"menu", "file:///tmp/menu.pdf"}}});
        ScriptedWebView::setPage(ShoesURL, {.title = "Trail Blazer Shoes", .loadTime = 1});
    }
    void TearDown() override { ScriptedWebView::removeAllPages(); }

    static void advance(double seconds) { foundation::RunLoop::main().advanceBy(seconds); }
    // Loads the PNG for each name from browserIcons() into the shared image cache, where the
    // browser looks its button pictures up; tests that skip this get buttons without pictures.
    static void storeIcons()
    {
        for (const std::string& name : RaVudBrowserController::browserIcons())
            RaVudImageCache::sharedCache().storeImage(
                *graphics::Image::fromFile(AdNetworkContent / "static/iphone/browser" / (name + ".png")),
                name);
    }
    void present(const std::optional<std::string>& url = CoffeeURL)
    {
        // Passing no URL makes the browser load about:blank.
        browser->presentBrowserFromView(
            screen.adView, url ? foundation::URL::fromString(*url) : std::nullopt);
    }
    std::shared_ptr<ScriptedWebView> webView() const
    {
        return std::dynamic_pointer_cast<ScriptedWebView>(browser->webView());
    }
    ui::BarButtonItem& toolbarItem(ToolbarItem index) const
    {
        return *browser->bottomToolbar()->items().at(index);
    }
    std::string title() const { return browser->topNavItem()->title(); }
    static std::vector<std::string> openedURLs() { return testing_support::openedURLStrings(); }
    struct Routing {
        bool allowed = false;
        bool handedToThePlatform = false;
        bool operator==(const Routing&) const = default;
    };
    // What the browser makes of a navigation to `url`: by default a tap on a link to it.
    Routing route(const std::string& url,
        ui::WebViewNavigation navigation
        = {ui::WebViewNavigationType::LinkClicked, ui::Initiator::UserInPage})
    {
        // The platform's opened URLs are counted before and after shouldStartLoadWithRequest, so
        // `handed` is true only if this call opened exactly this URL; any other change fails the
        // expectation below.
        std::size_t opened = ui::Application::shared().openedURLs().size();
        net::HttpRequest request(*foundation::URL::fromString(url));
        bool allowed = browser->shouldStartLoadWithRequest(*browser->webView(), request, navigation);
        std::vector<std::string> urls = openedURLs();
        bool handed = urls.size() == opened + 1 && urls.back() == url;
        EXPECT_TRUE(handed || urls.size() == opened) << "opened something else";
        return {allowed, handed};
    }
    // The message of the one alert on screen, which is then answered; none when no alert is shown.
    static std::optional<std::string> takeAlertMessage()
    {
        auto alerts = ui::AlertView::visibleAlerts();
        if (alerts.empty())
            return std::nullopt;
        EXPECT_EQ(alerts.size(), 1u);
        auto alert = alerts.back();
        EXPECT_EQ(alert->title(), "Whoops");
        EXPECT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Ok");
        // Pressing the only button dismisses the alert, so the next call sees only an alert raised
        // later, such as one for a second failure.
        alert->pressButtonAtIndex(0);
        return alert->message();
    }
    static bool samePicture(const graphics::ImagePtr& image, const std::string& name)
    {
        auto cached = RaVudImageCache::sharedCache().fetchImageNamed(name);
        // Compares PNG encodings, so images match when their pixels encode the same; a missing
        // image on either side never matches.
        return image && cached && image->encodePNG() == cached->encodePNG();
    }

    static constexpr const char* CoffeeURL = "http://127.0.0.1:8077/landing/coffee.html";
    static constexpr const char* ShoesURL = "http://127.0.0.1:8077/landing/shoes.html";
    static constexpr const char* MapURL = "http://maps.example.com/maps?q=Bean+There+Coffee";

    testing_support::BannerScreen screen;
    BrowserHost host;
    // A fresh controller per test; tests that need other host answers present their own.
    std::shared_ptr<RaVudBrowserController> browser = std::make_shared<RaVudBrowserController>();
};

TEST_F(RaVudBrowserControllerTest, TheBrowserIsBuiltAsItsLayoutSaysAndPresented)
{
    EXPECT_EQ(RaVudBrowserController::browserIcons(),
        (std::vector<std::string> {"back", "back_disable", "forward", "forward_disable"}));
    present();
    EXPECT_EQ(host.willPresent, 1);
    auto container = browser->modalView();
    ASSERT_TRUE(container);
    // The 460-point-high container stacks a 44-point top bar, a 372-point web view starting at 44,
    // and a 44-point bottom toolbar at 416 (44 + 372); among subviews the bottom toolbar is first
    // and the web view last.
    EXPECT_EQ(container->frame(), (Rect {0, 0, 320, 460}));
    EXPECT_EQ(container->backgroundColor(), (graphics::Color {0, 1, 0, 1}));
    ASSERT_EQ(container->subviews().size(), 3u);
    EXPECT_EQ(container->subviews()[0], browser->bottomToolbar());
    EXPECT_EQ(container->subviews()[1], browser->topToolbar());
    EXPECT_EQ(container->subviews()[2], browser->webView());
    EXPECT_EQ(browser->topToolbar()->frame(), (Rect {0, 0, 320, 44}));
    EXPECT_EQ(browser->webView()->frame(), (Rect {0, 44, 320, 372}));
    EXPECT_EQ(browser->bottomToolbar()->frame(), (Rect {0, 416, 320, 44}));
    EXPECT_TRUE(browser->webView()->scalesPageToFit());
    ASSERT_EQ(browser->topToolbar()->items().size(), 1u);
    EXPECT_EQ(browser->topToolbar()->items()[0], browser->topNavItem());
    // Done sits in the navigation item's left slot; the escape key is the only other way to close
    // the browser.
    EXPECT_EQ(browser->topNavItem()->leftBarButtonItem()->systemItem(), ui::BarButtonSystemItem::Done);
    ASSERT_EQ(browser->bottomToolbar()->items().size(), 7u);
    for (int gap : {1, 3, 5})
        EXPECT_TRUE(browser->bottomToolbar()->items()[gap]->isFlexibleSpace());
    EXPECT_EQ(toolbarItem(Action).systemItem(), ui::BarButtonSystemItem::Action);

    ASSERT_EQ(webView()->loadedRequests().size(), 1u);
    EXPECT_EQ(webView()->loadedRequests()[0].url.absoluteString(), CoffeeURL);
    // The first load uses the protocol's default cache policy.
    EXPECT_EQ(webView()->loadedRequests()[0].cachePolicy, net::CachePolicy::UseProtocolCachePolicy);
    // The open animation is done by 0.7 s; the container then sits in the modal background at full
    // opacity.
    advance(0.7); // expanded and faded in
    EXPECT_EQ(container->superview(), browser->background().get());
    EXPECT_EQ(container->alpha(), 1);
}

TEST_F(RaVudBrowserControllerTest, TheRoutingRuleRowByRow)
{
    struct Row {
        const char* url;
        Routing routing;
    };
    const Row rows[] = {
        // 1, 2: file is refused, about loads; schemes in any letter case.
        {"file:///tmp/menu.pdf", {false, false}},
        {"FILE:///etc/passwd", {false, false}},
        {"about:blank", {true, false}},
        // 3: any other scheme but http and https goes to the platform and is still allowed, unless
        // the platform's policy refuses it: then it loads nothing either.
        {"tel:+1-555-555-0100", {true, true}},
        {"itms://store.example.com/app/bean-there", {true, true}},
        {"mailto:hello@beanthere.example?subject=Hello", {true, true}},
        {"TEL:+1-555-555-0100", {true, true}},
        {"HTTP://www.example.org/", {true, false}},
        {"javascript:alert(document.cookie)", {false, false}},
        {"JavaScript:alert(1)", {false, false}},
        {"data:text/html,%3Cb%3Ehello%3C/b%3E", {false, false}},
        {"help:gnome-help/../../../../etc/passwd", {false, false}},
        // 4: the map service's host prefixes, whatever the path.
        {"http://maps.example.com/maps?q=Bean+There+Coffee", {true, true}},
        {"https://maps.example.co.uk/", {true, true}},
        {"http://karten.example.de/route", {true, true}},
        {"http://www.maps.example.com/", {true, false}},
        {"http://Maps.example.com/", {true, false}},
        // 5: the video site's two hosts with a player path.
        {"http://www.video.example.com/watch?v=roastday", {true, true}},
        {"http://video.example.com/v/roastday", {true, true}},
        {"http://www.video.example.com/watchlist", {true, true}},
        {"http://www.video.example.com/user/beanthere", {true, false}},
        {"http://www.video.example.com/v", {true, false}},
        {"http://m.video.example.com/watch?v=roastday", {true, false}},
        // 6: the media store's host prefixes.
        {"http://store.example.com/app/puzzle-pop", {true, true}},
        {"http://music.example.com/album/1", {true, true}},
        {"https://apps.example.net/x", {true, true}},
        {"http://podcasts.example.com/show", {true, true}},
        {"http://www.store.example.com/", {true, false}},
        // 7: everything else loads in the browser.
        {"http://127.0.0.1:8077/landing/shoes.html", {true, false}},
        {"https://www.example.org/path?q=1", {true, false}},
    };
    // Presented first, because routing asks about the web view that presentation creates.
    present();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(route(row.url), row.routing);
    }
}

TEST_F(RaVudBrowserControllerTest, OnlyTheUsersTapOrTheAdItselfHandsAPagesURLsOn)
{
    using ui::Initiator;
    using ui::WebViewNavigationType;
    // A page's script, a server redirect, a refresh or a frame inside the page: another scheme loads
    // nothing and opens nothing, and a link of the map service or the store loads here only.
    const ui::WebViewNavigation byThePage[] = {
        {WebViewNavigationType::Other, Initiator::Page},
        {WebViewNavigationType::LinkClicked, Initiator::Page},
        {WebViewNavigationType::FormSubmitted, Initiator::Page},
    };
    present();
    // Captures the refusal lines the platform writes when a page, not the user, tries to open
    // another program.
    foundation::LogCapture log;
    for (const auto& navigation : byThePage) {
        SCOPED_TRACE(int(navigation.type));
        EXPECT_EQ(route("tel:+1-555-555-0100", navigation), (Routing {false, false}));
        EXPECT_EQ(route("itms://store.example.com/app/bean-there", navigation), (Routing {false, false}));
        EXPECT_EQ(route(MapURL, navigation), (Routing {true, false}));
        EXPECT_EQ(route(ShoesURL, navigation), (Routing {true, false}));
    }
    EXPECT_TRUE(openedURLs().empty());
    // Three navigation kinds with three logged lines each.
    ASSERT_EQ(log.lines().size(), 9u);
    EXPECT_EQ(log.lines()[0],
        "application: refused to hand tel:+1-555-555-0100 to the desktop (a web page opens other programs "
        "only "
        "on the user's tap)");

    // The ad's own destination, which the browser loads for the user's tap on the ad.
    EXPECT_EQ(route("tel:+1-555-555-0100", {WebViewNavigationType::Other, Initiator::Application}),
        (Routing {true, true}));
}

TEST_F(RaVudBrowserControllerTest, PageLinksAreRoutedAsTheyAreTapped)
{
    present();
    advance(1);
    ASSERT_EQ(title(), "Bean There Coffee");

    // followLink is true because the link exists; the browser refuses the navigation, so the URL
    // stays and no load starts.
    ASSERT_TRUE(webView()->followLink("menu")); // a refused file link: nothing happens, nothing is said
    advance(2);
    EXPECT_EQ(webView()->url()->absoluteString(), CoffeeURL);
    EXPECT_FALSE(webView()->isLoading());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    ASSERT_TRUE(webView()->followLink("map")); // handed to the platform, and the page still loads here
    // Zero time still lets the run loop deliver the open request; the map page also enters the web
    // view's history.
    advance(0);
    EXPECT_EQ(openedURLs(), (std::vector<std::string> {MapURL}));
    EXPECT_EQ(webView()->history().back(), MapURL);
}

TEST_F(RaVudBrowserControllerTest, TheLocalAdNetworksLandingPagesLinkWhereTheyShould)
{
    // Every link of the network's landing pages to another site (the map service, the video site,
    // the store, a telephone, mail) is handed to the platform; the coffee page has one of each kind.
    const std::map<std::string, Routing> coffeeLinks {
        {"map-link", {true, true}},
        {"video-link", {true, true}},
        {"tel-link", {true, true}},
        {"itms-link", {true, true}},
        {"mail-link", {true, true}},
        {"file-link", {false, false}},
        {"about-link", {true, false}},
        {"next-page-link", {true, false}},
        {"order-link", {true, false}},
        {"gift-link", {true, false}},
    };
    present();
    // Group 1 is the link's id only when written directly before href; group 2 is the href.
    const std::regex link(R"re(<a [^>]*?(?:id="([a-z-]+)" )?href="([^"]+)")re");
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(AdNetworkContent / "landing")) {
        if (entry.path().extension() != ".html")
            continue;
        auto contents = foundation::files::read(entry.path());
        ASSERT_TRUE(contents);
        std::string page(foundation::stringView(*contents));
        for (auto match = std::sregex_iterator(page.begin(), page.end(), link);
             match != std::sregex_iterator(); ++match) {
            std::string id = (*match)[1];
            std::string href = (*match)[2];
            // Links elsewhere go to the platform; the network's own pages (relative links) load here.
            bool elsewhere = href.find(':') != std::string::npos;
            if (!elsewhere)
                href = "http://127.0.0.1:8077/landing/" + href;
            SCOPED_TRACE(entry.path().filename().string() + " " + href);
            // About and file links keep their fixed outcomes; any other absolute link must be
            // allowed and handed on, and relative links load here.
            Routing expected {true, elsewhere};
            if (href.starts_with("about:"))
                expected = {true, false};
            if (href.starts_with("file:"))
                expected = {false, false};
            // Only the coffee page's links with ids are checked against the table, so the table
            // describes that page and confirms the generic expectation agrees with it.
            if (entry.path().filename() == "coffee.html" && !id.empty()) {
                ASSERT_TRUE(coffeeLinks.contains(id)) << id;
                EXPECT_EQ(expected, coffeeLinks.at(id));
                ++checked;
            }
            EXPECT_EQ(route(href), expected);
        }
    }
    // Every id in the table must have been met, so removing a link from the page fails here.
    EXPECT_EQ(checked, coffeeLinks.size());
}

TEST_F(RaVudBrowserControllerTest, TheErrorAlertRowByRow)
{
    const std::string NotSupported = "That page is not supported.";
    const std::string CannotConnect = "Couldn't connect to that page.";
    const std::string CannotDisplay = "That file can't be displayed.";
    const std::string TooLarge = "That page is too large to load.";
    const std::string NotSecure = "That page is not secure.";
    const std::string CouldNotLoad = "That page could not be loaded.";
    // Codes form groups with one message each; anything outside them, including 0 and the positive
    // 102, gets the generic message, and -999 shows no alert. Neighbors such as -1102, -1199,
    // -1205, -2001 and -3006 sit just outside a group and test its edges.
    const std::vector<std::pair<int, std::optional<std::string>>> rows {
        {-999, std::nullopt},
        {-1000, NotSupported},
        {-1002, NotSupported},
        {-1001, CannotConnect},
        {-1004, CannotConnect},
        {-1005, CannotConnect},
        {-1008, CannotConnect},
        {-1009, CannotConnect},
        {-2000, CannotConnect},
        {-1100, CannotDisplay},
        {-1101, CannotDisplay},
        {-3000, CannotDisplay},
        {-3001, CannotDisplay},
        {-3002, CannotDisplay},
        {-3003, CannotDisplay},
        {-3004, CannotDisplay},
        {-3005, CannotDisplay},
        {-1103, TooLarge},
        {-1200, NotSecure},
        {-1201, NotSecure},
        {-1202, NotSecure},
        {-1203, NotSecure},
        {-1204, NotSecure},
        {-1003, CouldNotLoad},
        {-1, CouldNotLoad},
        {-1102, CouldNotLoad},
        {-1199, CouldNotLoad},
        {-1205, CouldNotLoad},
        {-2001, CouldNotLoad},
        {-2999, CouldNotLoad},
        {-3006, CouldNotLoad},
        {0, CouldNotLoad},
        {102, CouldNotLoad},
    };
    present();
    for (const auto& [code, message] : rows) {
        SCOPED_TRACE(code);
        // Called directly, as the web view would on a failed load; each alert is answered before
        // the next row.
        browser->didFailLoadWithError(*browser->webView(), {net::HttpErrorCode(code), "from a test"});
        EXPECT_EQ(takeAlertMessage(), message);
    }
}

TEST_F(RaVudBrowserControllerTest, AFailedLoadRefreshesTheBarsBeforeItsAlert)
{
    // The scripted failure arrives when the 1-second load ends.
    ScriptedWebView::setPage(CoffeeURL,
        {.title = "Bean There Coffee", .loadTime = 1, .failure = net::HttpErrorCode::CannotFindHost});
    present();
    advance(0.5);
    // Halfway through the spinner is still up; at the failure the spinner is gone and the button
    // reads Refresh by the time the alert is read.
    ASSERT_TRUE(browser->spinner());
    advance(0.5);
    EXPECT_FALSE(browser->spinner());
    EXPECT_EQ(toolbarItem(StopOrRefresh).systemItem(), ui::BarButtonSystemItem::Refresh);
    EXPECT_EQ(takeAlertMessage(), "That page could not be loaded.");

    // Refresh reloads the same failing page.
    toolbarItem(StopOrRefresh).sendAction(); // try again: it fails again, one alert per failure
    advance(1);
    EXPECT_EQ(takeAlertMessage(), "That page could not be loaded.");
    // Answering the second alert leaves none, so each failure raises exactly one.
    EXPECT_EQ(takeAlertMessage(), std::nullopt);
}

TEST_F(RaVudBrowserControllerTest, TheBarsWhileAPageLoadsAndAfter)
{
    storeIcons();
    present();
    advance(0);
    ASSERT_TRUE(webView()->isLoading());
    EXPECT_EQ(toolbarItem(StopOrRefresh).systemItem(), ui::BarButtonSystemItem::Stop);
    auto spinner = browser->spinner();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->superview(), browser->topToolbar().get());
    // The 20-point spinner is centred in the 320 by 44 top bar: (320 − 20) / 2 = 150 and (44 − 20)
    // / 2 = 12.
    EXPECT_EQ(spinner->frame(), (Rect {150, 12, 20, 20}));
    EXPECT_EQ(spinner->style(), ui::ActivityIndicatorViewStyle::White);
    EXPECT_TRUE(spinner->isAnimating());
    // The title stays empty while a page loads and takes the page's title once it has loaded.
    EXPECT_EQ(title(), "");

    advance(1);
    EXPECT_FALSE(webView()->isLoading());
    EXPECT_EQ(toolbarItem(StopOrRefresh).systemItem(), ui::BarButtonSystemItem::Refresh);
    EXPECT_FALSE(browser->spinner());
    // The spinner is removed from the bar, not just hidden, and the browser no longer holds it.
    EXPECT_FALSE(spinner->superview());
    EXPECT_EQ(title(), "Bean There Coffee");

    // A second page: loading again, then back is possible; going back makes forward possible.
    ASSERT_TRUE(webView()->followLink("shoes"));
    advance(0.5);
    EXPECT_EQ(title(), "");
    EXPECT_EQ(toolbarItem(StopOrRefresh).systemItem(), ui::BarButtonSystemItem::Stop);
    advance(0.5);
    EXPECT_EQ(title(), "Trail Blazer Shoes");
    EXPECT_TRUE(toolbarItem(Back).isEnabled());
    // With icons cached, each button shows the picture for its state: "back" when enabled,
    // "forward_disable" when disabled.
    EXPECT_TRUE(samePicture(toolbarItem(Back).image(), "back"));
    EXPECT_FALSE(toolbarItem(Forward).isEnabled());
    EXPECT_TRUE(samePicture(toolbarItem(Forward).image(), "forward_disable"));

    EXPECT_TRUE(toolbarItem(Back).sendAction());
    advance(1);
    EXPECT_EQ(title(), "Bean There Coffee");
    EXPECT_FALSE(toolbarItem(Back).isEnabled());
    EXPECT_TRUE(toolbarItem(Forward).isEnabled());
    EXPECT_TRUE(samePicture(toolbarItem(Forward).image(), "forward"));

    // Stop while loading: the load is cancelled without an alert.
    toolbarItem(StopOrRefresh).sendAction(); // Refresh
    advance(0.5);
    ASSERT_EQ(toolbarItem(StopOrRefresh).systemItem(), ui::BarButtonSystemItem::Stop);
    // The same button stops a load in progress: it turns back to Refresh at once, and the
    // cancelled load raises no alert.
    toolbarItem(StopOrRefresh).sendAction();
    EXPECT_FALSE(webView()->isLoading());
    EXPECT_EQ(toolbarItem(StopOrRefresh).systemItem(), ui::BarButtonSystemItem::Refresh);
    advance(0);
    // After the cancelled reload, the title is again that of the page already shown.
    EXPECT_EQ(title(), "Bean There Coffee");
    EXPECT_EQ(takeAlertMessage(), std::nullopt);
}

TEST_F(RaVudBrowserControllerTest, BackIsDisabledWithoutHistory)
{
    storeIcons();
    present();
    advance(1);
    ui::BarButtonItem& back = toolbarItem(Back);
    EXPECT_FALSE(back.isEnabled());
    EXPECT_TRUE(samePicture(back.image(), "back_disable"));
    // A disabled button's sendAction returns false and starts nothing.
    EXPECT_FALSE(back.sendAction());
    advance(1);
    // Still only the first request and one history entry.
    EXPECT_EQ(webView()->loadedRequests().size(), 1u);
    EXPECT_EQ(webView()->history().size(), 1u);
}

TEST_F(RaVudBrowserControllerTest, IconsMissingFromTheCacheGiveWorkingButtonsWithoutPictures)
{
    present();
    advance(1);
    ASSERT_TRUE(webView()->followLink("shoes"));
    advance(1);
    ui::BarButtonItem& back = toolbarItem(Back);
    // Without cached icons the buttons have no pictures, yet they still enable and act.
    EXPECT_FALSE(back.image());
    EXPECT_FALSE(toolbarItem(Forward).image());
    ASSERT_TRUE(back.isEnabled());
    EXPECT_TRUE(back.sendAction());
    advance(1);
    EXPECT_EQ(webView()->url()->absoluteString(), CoffeeURL);
}

TEST_F(RaVudBrowserControllerTest, TheBarsTakeTheHostsStyleAndTint)
{
    struct Case {
        const char* name;
        std::optional<int> style;
        std::optional<std::optional<graphics::Color>> tint;
        ui::BarStyle expectedStyle;
        std::optional<graphics::Color> expectedTint;
    };
    const graphics::Color red {0.6, 0.1, 0.1, 1};
    // Style 1 gives Black and 2 gives BlackTranslucent; with no answer the bars keep Default, and
    // a tint of nothing leaves the tint empty, just as no answer does. Both bars get the same
    // values.
    const Case cases[] = {
        {"neither", std::nullopt, std::nullopt, ui::BarStyle::Default, std::nullopt},
        {"black and red", 1, red, ui::BarStyle::Black, red},
        {"a tint of nothing", 2, std::optional<graphics::Color>(), ui::BarStyle::BlackTranslucent,
            std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.barStyle = c.style;
        host.tintColor = c.tint;
        auto presenter = std::make_shared<RaVudBrowserController>();
        presenter->setRaVudDelegate(&host);
        presenter->presentBrowserFromView(screen.adView, foundation::URL::fromString(CoffeeURL));
        for (ui::Bar* bar : {static_cast<ui::Bar*>(presenter->bottomToolbar().get()),
                 static_cast<ui::Bar*>(presenter->topToolbar().get())}) {
            EXPECT_EQ(bar->barStyle(), c.expectedStyle);
            EXPECT_EQ(bar->tintColor(), c.expectedTint);
        }
    }
}

TEST_F(RaVudBrowserControllerTest, DoneTwiceDismissesOnceAndEachPressKeepsTheWebViewTenSeconds)
{
    // A 15-second load outlasts the dismissal, so the page is still loading when the web view is
    // let go.
    ScriptedWebView::setPage(CoffeeURL, {.title = "Slow", .loadTime = 15});
    present();
    advance(0.7); // shown
    std::weak_ptr<ui::WebView> weakWebView = browser->webView();
    std::weak_ptr<RaVudModalBackground> backdrop = browser->background();

    EXPECT_TRUE(browser->topNavItem()->leftBarButtonItem()->sendAction());
    advance(0.1);
    EXPECT_TRUE(browser->topNavItem()->leftBarButtonItem()->sendAction());
    advance(0.7); // faded out and shrunk: now 1.5 s after the start, 0.7 s after the second press
    EXPECT_EQ(host.didDismiss, 1);
    // The background is released and modalView is cleared once the dismissal ends; two presses
    // give one didDismiss.
    EXPECT_TRUE(backdrop.expired());
    EXPECT_FALSE(browser->modalView());

    browser = nullptr; // the ad controller lets the browser go
    // The presses came at 0.7 s and 0.8 s, and the clock now reads 10.79 s: 10.09 s after the
    // first press but 9.99 s after the second, so the second press restarted the 10-second hold.
    advance(9.29);
    ASSERT_FALSE(weakWebView.expired()); // until 10 s after the second press
    advance(0.02);
    EXPECT_TRUE(weakWebView.expired());
    // The clock passes the slow page's 15 s, and didDismiss is not counted again.
    advance(10); // the page it was loading would have arrived: nobody is called
    EXPECT_EQ(host.didDismiss, 1);
}

TEST_F(RaVudBrowserControllerTest, TheEscapeKeyClosesTheBrowserAsDoneDoes)
{
    present();
    advance(0.7);
    std::weak_ptr<ui::WebView> weakWebView = browser->webView();
    // Acts like Done; the second call also returns true, but during the running dismissal it
    // starts no second one, as the single didDismiss shows.
    EXPECT_TRUE(ui::Application::shared().dismissTopmostModal());
    EXPECT_TRUE(browser->dismissalAnimationInProgress());
    EXPECT_TRUE(ui::Application::shared().dismissTopmostModal()); // a second press changes nothing
    advance(0.7);
    EXPECT_EQ(host.didDismiss, 1);
    browser = nullptr;
    EXPECT_FALSE(weakWebView.expired()); // kept for 10 s, as after Done
    advance(10);
    EXPECT_TRUE(weakWebView.expired());
}

TEST_F(RaVudBrowserControllerTest, TheActionSheetLaunchesTheSystemBrowserOrMailsTheLink)
{
    const std::string url = "http://127.0.0.1:8077/landing/coffee.html?from=ad&id=7";
    ScriptedWebView::setPage(url, {.title = "Bean There Coffee – Fresh Beans Delivered"});
    present(url);
    advance(0.7);
    // Each call opens the sheet again, checks its three buttons with Cancel last and untitled,
    // presses one, and lets 0.5 s pass.
    auto pressSheetButton = [&](int index) {
        toolbarItem(Action).sendAction();
        auto sheets = ui::ActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0]->title(), "");
        ASSERT_EQ(sheets[0]->numberOfButtons(), 3);
        EXPECT_EQ(sheets[0]->buttonTitleAtIndex(0), "Launch Safari");
        EXPECT_EQ(sheets[0]->buttonTitleAtIndex(1), "Email link");
        EXPECT_EQ(sheets[0]->buttonTitleAtIndex(2), "Cancel");
        EXPECT_EQ(sheets[0]->cancelButtonIndex(), 2);
        sheets[0]->pressButtonAtIndex(index);
        advance(0.5);
    };

    pressSheetButton(2);
    EXPECT_TRUE(openedURLs().empty());
    pressSheetButton(0);
    // The system browser gets the page URL unchanged, query included.
    EXPECT_EQ(openedURLs(), (std::vector<std::string> {url}));
    pressSheetButton(1);
    // The en dash in the title becomes %E2%80%93, its three UTF-8 bytes; ":", "/", "?" and "=" in
    // the link are left as they are.
    ASSERT_EQ(openedURLs().size(), 2u);
    // Spaces (and the rest of UTF-8) escaped; the link's "&" escaped too so it stays in the body.
    EXPECT_EQ(openedURLs()[1],
        "mailto:?subject=Bean%20There%20Coffee%20%E2%80%93%20Fresh%20Beans%20Delivered"
        "&body=http://127.0.0.1:8077/landing/coffee.html?from=ad%26id=7");
}

TEST_F(RaVudBrowserControllerTest, TextsAreLookedUpInTheUsersLanguage)
{
    foundation::UserDefaults::standard().setValue("AppleLanguages", std::vector<std::string> {"fr"});
    // The table is read from a file named after the first preferred language, here fr, under the
    // documents directory.
    auto strings = foundation::paths::documentsDirectory() / "ravud/localization_cache/20090402/fr.strings";
    foundation::files::createDirectory(strings.parent_path());
    foundation::files::writeAtomically(strings,
        foundation::dataFromString(
            "\"Whoops\" = \"Oups\";\n\"Ok\" = \"D'accord\";\n\"Cancel\" = \"Annuler\";\n"
            "\"Launch Safari\" = \"Ouvrir dans le navigateur\";\n"
            "\"That page is not secure.\" = \"Cette page n'est pas s\xC3\xBBre.\";\n"));
    present();
    advance(1);
    // Title, message and button come from the table, whose keys are the English texts; the UTF-8
    // bytes in the translation reach the alert unchanged.
    browser->didFailLoadWithError(*browser->webView(), {net::HttpErrorCode::ServerCertificateUntrusted, ""});
    auto alert = ui::AlertView::visibleAlerts().at(0);
    EXPECT_EQ(alert->title(), "Oups");
    EXPECT_EQ(alert->message(), "Cette page n'est pas s\xC3\xBBre.");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "D'accord");
    alert->pressButtonAtIndex(0);

    // systemAction opens the action sheet directly, without the toolbar button.
    browser->systemAction();
    auto sheet = ui::ActionSheet::visibleSheets().at(0);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "Ouvrir dans le navigateur");
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Email link"); // no translation: the key itself
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "Annuler");
}

TEST_F(RaVudBrowserControllerTest, WithoutAURLTheBrowserShowsAnEmptyPage)
{
    present(std::nullopt);
    advance(0.7);
    // Without a URL about:blank loads, which routing allows, so there is no alert and nothing is
    // opened.
    EXPECT_EQ(webView()->loadedRequests().at(0).url.absoluteString(), "about:blank");
    EXPECT_FALSE(webView()->isLoading());
    EXPECT_EQ(title(), "");
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(openedURLs().empty());
}

TEST_F(RaVudBrowserControllerTest, PicturesOfTheBrowser)
{
    storeIcons();
    ScriptedWebView::setPage(CoffeeURL,
        {.title = "Bean There Coffee – Fresh Beans Delivered",
            .loadTime = 1.5,
            .links = {{"Find a café near you", MapURL},
                {"Watch how we roast", "http://www.video.example.com/watch?v=roastday"},
                {"More deals: trail running shoes", ShoesURL}}});
    present();
    // 0.8 s into a 1.5-second load: the open animation is over and the page is still loading.
    advance(0.8);
    ASSERT_TRUE(webView()->isLoading());
    // Rendered at scale 2, so pixel (600, 800) is point (300, 400), inside the web view's band
    // from 44 to 416.
    auto loading = ui::Compositor::renderView(*browser->modalView(), 2);
    testing_support::savePicture(*loading, "browser-loading");
    // Pictures are saved of the browser alone and of the whole window; only the pixel checks make
    // assertions.
    testing_support::savePicture(*ui::Compositor::renderScreen(*screen.window, 2), "browser-loading-screen");
    EXPECT_EQ(testing_support::pixelAt(*loading, 2 * 300, 2 * 400), 0xFFFFFFFFu); // a blank page so far

    advance(1);
    ASSERT_FALSE(webView()->isLoading());
    auto loaded = ui::Compositor::renderView(*browser->modalView(), 2);
    testing_support::savePicture(*loaded, "browser-loaded");
    testing_support::savePicture(*ui::Compositor::renderScreen(*screen.window, 2), "browser-loaded-screen");
    EXPECT_EQ(testing_support::pixelAt(*loaded, 2 * 300, 2 * 400), 0xFFFFFFFFu); // the page is white
}

} // namespace
