// The whole application in its real window with the local ad network, used as a person uses it: the
// first ad comes into the banner, and a real click on the banner leads to what each kind of ad does
// (the embedded browser, the canvas, a call, a contact card). Each step is checked from the X
// server's pixels, the network's request record and what reached the desktop, not only from the
// application's own state.

#include "adclient/RaVudController.h"
#include "adclient/RaVudViewInternal.h"
#include "adclient/ui/RaVudBrowserController.h"
#include "adclient/ui/RaVudCanvasController.h"
#include "adclient/ui/RaVudCanvasWebView.h"
#include "platform/shell/DeviceWidget.h"
#include "platform/shell/WebKitWebView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

#include "tests/support/AppWindow.h"
#include "tests/support/Khard.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

using graphics::Point;
using graphics::Rect;
using testing_support::AppWindow;
using testing_support::LocalAdNetwork;

namespace {

class EndToEnd : public testing::Test {
protected:
    static bool waitUntil(const std::function<bool()>& done) { return AppWindow::waitUntil(done); }

    // Starts the application with the network serving the fixture ad of that id, and waits until the
    // banner shows it.
    void startWithAd(const std::string& adId)
    {
        app = std::make_unique<AppWindow>(LocalAdNetwork::publisherIdForAd(adId));
        ASSERT_TRUE(app->network().waitForRequest("/ad_source.php"));
        EXPECT_EQ(app->network().requestsTo("/ad_source.php")[0].parameter("s"), "ad-" + adId);
        ASSERT_TRUE(waitUntil([&] { return banner() && banner()->superview(); })) << "no banner";
        EXPECT_EQ(banner()->frame(), TambrelAppDelegate::BannerFrame);
        Rect bannerSeen = app->seenRect(TambrelAppDelegate::BannerFrame);

        // What the X server shows along the banner's edge is the banner, drawn over the pads.
        ASSERT_TRUE(waitUntil([&] { return app->showsExpectedScreen(); }));
        banner()->setHidden(true);
        auto withoutBanner = app->expectedScreen();
        banner()->setHidden(false);
        EXPECT_GT(app->difference(*app->snapshot(), *withoutBanner, bannerSeen), 5);
    }

    std::shared_ptr<RaVudView> banner() { return app->delegate().raVudAd(); }
    RaVudController& controller()
    {
        return *std::dynamic_pointer_cast<RaVudViewInternal>(banner())->controller();
    }

    // A real click on the banner, then the clock moved on until the click's reply has been acted on.
    void clickBanner(const std::string& adId, const std::function<bool()>& acted)
    {
        ASSERT_TRUE(app->click(app->seenCentre(*banner())));
        ASSERT_TRUE(app->network().waitForRequest("/click/" + adId));
        ASSERT_TRUE(app->advanceUntil(acted)) << "nothing came of the click";
    }

    // The alert on screen, once it has popped up.
    std::shared_ptr<ui::AlertView> shownAlert()
    {
        auto alerts = ui::AlertView::visibleAlerts();
        if (alerts.size() != 1) {
            ADD_FAILURE() << alerts.size() << " alerts on screen";
            return nullptr;
        }
        app->advance(ui::AlertView::PopDuration + 0.05);
        return alerts[0];
    }
    Rect seenRectOf(const ui::View& view)
    {
        return app->seenRect(view.convertRectTo(view.bounds(), nullptr));
    }

    // Starts with that ad and clicks the banner: the confirmation of a call or contact ad, once it is
    // seen over the pads.
    std::shared_ptr<ui::AlertView> confirmationOfAd(const std::string& adId)
    {
        startWithAd(adId);
        clickBanner(adId, [] { return !ui::AlertView::visibleAlerts().empty(); });
        if (testing::Test::HasFatalFailure())
            return nullptr;
        auto alert = shownAlert();
        if (alert) {
            EXPECT_TRUE(waitUntil([&] { return app->showsExpectedScreen(seenRectOf(*alert)); }));
        }
        return alert;
    }

    void pressAlertButton(ui::AlertView& alert, int index)
    {
        Rect button = alert.convertRectTo(alert.buttonFrameAtIndex(index), nullptr);
        ASSERT_TRUE(app->click(app->seenPoint(button.center())));
        ASSERT_TRUE(waitUntil([&] { return ui::AlertView::visibleAlerts().empty(); }));
        app->advance(ui::AlertView::FadeOutDuration + 0.05);
    }

    std::unique_ptr<AppWindow> app;
};

TEST_F(EndToEnd, ATextAdOpensTheBrowserOnItsLandingPageWhichHandsTheVideoLinkOnAndClosesWithDone)
{
    ASSERT_NO_FATAL_FAILURE(startWithAd("coffee"));
    std::shared_ptr<RaVudBrowserController> browser;
    ASSERT_NO_FATAL_FAILURE(
        clickBanner("coffee", [&] { return bool(browser = controller().browserController()); }));
    EXPECT_EQ(app->delegate().willPresentWebViews, 1);
    auto webView = std::dynamic_pointer_cast<shell::WebKitWebView>(browser->webView());
    ASSERT_TRUE(webView) << "the window's web views are the real engine's";
    app->advance(AppWindow::PresentationTime);

    // The top bar shows the page's own title once it has loaded; the bars are the application's
    // drawing, the page is the engine's, where the web view is seen.
    const std::string title = "Bean There Coffee – Fresh Beans Delivered";
    ASSERT_TRUE(waitUntil([&] { return browser->topNavItem() && browser->topNavItem()->title() == title; }));
    EXPECT_EQ(app->network().countRequestsTo("/landing/coffee.html"), 1u);
    Rect bar = seenRectOf(*browser->topToolbar());
    Rect page = seenRectOf(*webView);
    ASSERT_TRUE(waitUntil([&] { return app->showsExpectedScreen(bar); }));
    EXPECT_TRUE(
        waitUntil([&] { return app->difference(*app->snapshot(), *app->expectedScreen(), page) > 10; }));
    // Laid out at the view's width in points, drawn at the screen's pixels.
    EXPECT_EQ(app->evaluate(*webView, "innerWidth + ' ' + innerHeight"), "320 372");

    // A real click on the page's link to the video site: handed to the desktop as it stands, and
    // opened here too (the network's stand-in for the video site); Back returns to the landing page.
    auto video = app->seenCentreOfElement(*webView, "video-link");
    ASSERT_TRUE(video);
    ASSERT_TRUE(app->click(*video));
    EXPECT_TRUE(app->waitForLaunchedURL("http://www.video.example.com/watch?v=roastday"));
    ASSERT_TRUE(waitUntil([&] {
        return browser->topNavItem()->title() == "www.video.example.com (stand-in)" && !webView->isLoading();
    }));
    auto standIn = app->network().requestsTo("/watch");
    ASSERT_EQ(standIn.size(), 1u);
    EXPECT_EQ(standIn[0].header("Host"), "www.video.example.com");
    auto back = browser->bottomToolbar()->items().front()->view();
    ASSERT_TRUE(waitUntil([&] { return app->showsExpectedScreen(seenRectOf(*back)); }));
    ASSERT_TRUE(app->click(app->seenCentre(*back)));
    ASSERT_TRUE(waitUntil([&] { return browser->topNavItem()->title() == title && !webView->isLoading(); }));

    // A link whose server hangs up: the browser's alert stands above the page and takes the click on
    // its button.
    auto order = app->seenCentreOfElement(*webView, "order-link");
    ASSERT_TRUE(order);
    auto pageOnly = app->snapshot();
    ASSERT_TRUE(app->click(*order));
    ASSERT_TRUE(waitUntil([&] { return !ui::AlertView::visibleAlerts().empty(); }));
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Couldn't connect to that page.");
    // It is seen over the page, letting a little of the page through (the page is not the
    // application's drawing, hence the looser likeness).
    Rect alertSeen = seenRectOf(*alert);
    EXPECT_TRUE(waitUntil([&] {
        auto shown = app->snapshot();
        return app->difference(*shown, *pageOnly, alertSeen) > 30
            && app->difference(*shown, *app->expectedScreen(), alertSeen) < 15;
    }));
    pressAlertButton(*alert, 0);

    // Done closes the browser and the host hears of it.
    const auto& barViews = browser->topToolbar()->subviews();
    auto done = std::find_if(barViews.begin(), barViews.end(),
        [](const ui::ViewPtr& view) { return view->frame().origin.x == ui::NavigationBar::ButtonInset; });
    ASSERT_NE(done, barViews.end());
    ASSERT_TRUE(app->click(app->seenCentre(**done)));
    ASSERT_TRUE(waitUntil([&] { return browser->dismissalAnimationInProgress(); }));
    app->advance(AppWindow::PresentationTime);
    EXPECT_EQ(app->delegate().didDismissWebViews, 1);
    EXPECT_FALSE(app->device().overlayPlacement(webView->widget()));
    EXPECT_TRUE(waitUntil([&] { return app->showsExpectedScreen(); }));
}

TEST_F(EndToEnd, ACanvasAdShowsItsPageUnderItsTitleAndThePagesCloseLinkEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(startWithAd("storm-tracker"));
    std::shared_ptr<RaVudCanvasController> canvas;
    ASSERT_NO_FATAL_FAILURE(
        clickBanner("storm-tracker", [&] { return bool(canvas = controller().canvasController()); }));
    EXPECT_EQ(app->delegate().willPresentCanvases, 1);
    auto panel = std::dynamic_pointer_cast<RaVudCanvasWebView>(canvas->modalView());
    ASSERT_TRUE(panel);
    auto webView = std::dynamic_pointer_cast<shell::WebKitWebView>(panel->webView());
    ASSERT_TRUE(webView);
    app->advance(AppWindow::PresentationTime);

    // The container is asked for afresh and recognised; it shows the ad's page under the ad's title,
    // apostrophe and all.
    std::string weather = app->network().url("/canvas/weather.html");
    const std::string title = "Skyline's Storm Tracker";
    ASSERT_TRUE(app->network().waitForRequest("/canvas/weather.html"));
    auto container = app->network().requestsTo("/static/iphone/canvas.html");
    ASSERT_EQ(container.size(), 1u);
    EXPECT_EQ(container[0].header("Cache-Control"), "no-cache");
    ASSERT_TRUE(waitUntil([&] { return webView->title() == title; }));
    EXPECT_EQ(app->evaluate(*webView, "document.getElementById('title').textContent"), title);
    EXPECT_EQ(app->evaluate(*webView, "ravud.canvasUrl"), weather + "#sdk");
    EXPECT_FALSE(panel->viewWithTag(RaVudCanvasWebView::SpinnerTag));
    Rect page = seenRectOf(*webView);
    EXPECT_TRUE(
        waitUntil([&] { return app->difference(*app->snapshot(), *app->expectedScreen(), page) > 10; }));

    // The page's own close link.
    auto close = app->seenCentreOfElement(*webView, "close");
    ASSERT_TRUE(close);
    ASSERT_TRUE(app->click(*close));
    ASSERT_TRUE(waitUntil([&] { return canvas->dismissalAnimationInProgress(); }));
    app->advance(AppWindow::PresentationTime);
    EXPECT_EQ(app->delegate().didDismissCanvases, 1);
    EXPECT_FALSE(app->device().overlayPlacement(webView->widget()));
    EXPECT_TRUE(waitUntil([&] { return app->showsExpectedScreen(); }));
}

TEST_F(EndToEnd, ACallAdAsksFirstThenReportsTheAcquisitionAndThenPlacesTheCall)
{
    auto alert = confirmationOfAd("pizza");
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->title().find("+1-555-555-0123"), std::string::npos) << alert->title();
    EXPECT_TRUE(app->launchedURLs().empty());
    EXPECT_EQ(app->network().countRequestsTo("/acquisition/pizza"), 0u);

    ASSERT_NO_FATAL_FAILURE(pressAlertButton(*alert, 1));
    ASSERT_TRUE(app->waitForLaunchedURL("tel:+1-555-555-0123"));
    // The call went out only after the acquisition report had ended.
    EXPECT_EQ(app->network().countRequestsTo("/acquisition/pizza"), 1u);
    EXPECT_EQ(app->launchedURLs().size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return app->showsExpectedScreen(); }));
}

TEST_F(EndToEnd, AContactAdAsksFirstThenAddsACardThatAnotherAddressBookProgramLists)
{
    auto alert = confirmationOfAd("dental");
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->title().find("Harbor Dental Care"), std::string::npos) << alert->title();
    std::filesystem::path book = std::getenv("TAMBREL_ADDRESS_BOOK_DIR");
    EXPECT_EQ(testing_support::khardShow(book, "Harbor Dental Care"), "");

    ASSERT_NO_FATAL_FAILURE(pressAlertButton(*alert, 1));
    ASSERT_TRUE(app->network().waitForRequest("/acquisition/dental"));
    std::string shown;
    ASSERT_TRUE(waitUntil([&] {
        shown = testing_support::khardShow(book, "Harbor Dental Care");
        return shown.find("Harbor Dental Care") != std::string::npos;
    }));
    for (const char* expected : {"Kind: organisation", "+1 555 555 0142", "12 Pier Road", "Portsmouth"})
        EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in\n" << shown;
    EXPECT_TRUE(app->network().waitForRequest("/static/iphone/contacts/dental.png"));
    EXPECT_TRUE(app->launchedURLs().empty());
    EXPECT_TRUE(waitUntil([&] { return app->showsExpectedScreen(); }));
}

} // namespace
