// Web views in the real window: the engine's widget laid over the screen where its view is seen, and
// the embedded browser and the canvas presented from a banner over the local ad network's pages,
// used with real clicks and checked from the X server's pixels and the network's request record.

#include "adclient/RaVudDelegate.h"
#include "adclient/ui/RaVudBrowserController.h"
#include "adclient/ui/RaVudCanvasController.h"
#include "adclient/ui/RaVudCanvasWebView.h"
#include "platform/shell/DeviceWidget.h"
#include "platform/shell/WebKitWebView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"

#include "tests/support/AppWindow.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

using graphics::Point;
using graphics::Rect;

namespace {

// A host that counts the presenters' notices.
class Host : public RaVudDelegate {
public:
    std::optional<std::string> publisherId() override { return "c3d9e07b51a4f62"; }
    RaVudAnswer<> willPresentWebView() override { return ++willPresentWebViews, RaVudAnswer<> {}; }
    RaVudAnswer<> didDismissWebView() override { return ++didDismissWebViews, RaVudAnswer<> {}; }
    RaVudAnswer<> willPresentModalCanvas() override { return ++willPresentCanvases, RaVudAnswer<> {}; }
    RaVudAnswer<> didDismissModalCanvas() override { return ++didDismissCanvases, RaVudAnswer<> {}; }

    int willPresentWebViews = 0;
    int didDismissWebViews = 0;
    int willPresentCanvases = 0;
    int didDismissCanvases = 0;
};

// The presentations' timings: the backdrop grows in 0.5 s and the content fades in in 0.2 s; the
// same back. Clocks are advanced a little further, so that the last animation surely ends.
constexpr double PresentationTime = 0.7 + 0.05;

class WebViewWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Where the host puts the banner: along the bottom of the window's portrait coordinates.
        app.window().addSubview(adView);
    }

    static bool waitUntil(const std::function<bool()>& done)
    {
        return testing_support::AppWindow::waitUntil(done);
    }

    // A window rectangle as the user sees it.
    Rect seenRect(const Rect& windowRect)
    {
        Point a = app.seenPoint(windowRect.origin);
        Point b = app.seenPoint({windowRect.maxX(), windowRect.maxY()});
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
    }

    // Runs a script in the page and waits for its answer.
    std::optional<std::string> evaluate(ui::WebView& view, const std::string& script)
    {
        bool done = false;
        std::optional<std::string> answer;
        view.evaluateJavaScript(script, [&](std::optional<std::string> result) {
            answer = std::move(result);
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; })) << script;
        return answer;
    }

    // Where the page's element of that id is seen, brought into the view first.
    std::optional<Point> seenCentreOfElement(ui::WebView& view, const std::string& id)
    {
        auto answer = evaluate(view,
            "(function () { var e = document.getElementById('" + id
                + "'); e.scrollIntoView({block: 'center'}); "
                + "var r = e.getBoundingClientRect(); return (r.left + r.width / 2) + ' ' + (r.top + "
                  "r.height / "
                  "2); })()");
        if (!answer)
            return std::nullopt;
        std::istringstream numbers(*answer);
        double x = 0, y = 0;
        numbers >> x >> y;
        // A page's CSS pixel is a point of the device.
        Rect inWindow = view.convertRectTo(view.bounds(), nullptr);
        return app.seenPoint({inWindow.origin.x + x, inWindow.origin.y + y});
    }

    // No banner of the application's own: its first ad fails.
    testing_support::AppWindow app {
        testing_support::LocalAdNetwork::publisherIdFor(adnetwork::FaultMode::NotFound)};
    std::shared_ptr<ui::View> adView = std::make_shared<ui::View>(Rect {0, 432, 320, 48});
    Host host;
};

GtkWidget* redArea()
{
    GtkWidget* red = gtk_drawing_area_new();
    gtk_drawing_area_set_draw_func(
        GTK_DRAWING_AREA(red),
        [](GtkDrawingArea*, cairo_t* cairo, int, int, gpointer) {
            cairo_set_source_rgb(cairo, 1, 0, 0);
            cairo_paint(cairo);
        },
        nullptr, nullptr);
    return red;
}

TEST_F(WebViewWindowTest, AnOverlayStandsWhereItsViewIsSeenTurnedFadedClippedAndFollowsIt)
{
    auto idle = app.snapshot();
    ASSERT_TRUE(idle);
    auto isRed = [](std::uint32_t rgb) { return rgb == 0xff0000; };
    // The banner's place along the bottom of the portrait window is the left edge of the landscape
    // screen; a square drawn above the view is drawn above the overlay too.
    auto above = std::make_shared<ui::View>(Rect {150, 14, 20, 20});
    above->setBackgroundColor(graphics::Color {0, 0, 1, 1});
    adView->addSubview(above);
    GtkWidget* red = redArea();
    app.device().addOverlay(red, adView);
    Point aboveSeen = app.seenCentre(*above);
    ASSERT_TRUE(waitUntil([&] {
        auto shown = app.snapshot();
        return isRed(app.pixel(*shown, {24, 120})) && isRed(app.pixel(*shown, {2, 2}))
            && isRed(app.pixel(*shown, {46, 318})) && app.pixel(*shown, aboveSeen) == 0x0000ff;
    }));
    EXPECT_EQ(app.pixel(*app.snapshot(), {50, 160}), app.pixel(*idle, {50, 160}));
    EXPECT_EQ(app.device().overlayPlacement(red), (ui::ShownPlacement {{0, 432, 320, 48}, 1, std::nullopt}));

    // Half transparent, inside a view that shows only the part of the window below y 456 (the left 24
    // points seen).
    auto clip = std::make_shared<ui::View>(Rect {0, 456, 320, 24});
    clip->setClipsToBounds(true);
    app.window().addSubview(clip);
    clip->addSubview(adView);
    adView->setFrame({0, -24, 320, 48});
    adView->setAlpha(0.5);
    Point inside {12, 120}, clipped {36, 120};
    ASSERT_TRUE(waitUntil([&] {
        auto now = app.snapshot();
        return app.pixel(*now, clipped) == app.pixel(*idle, clipped) && !isRed(app.pixel(*now, inside))
            && app.pixel(*now, inside) != app.pixel(*idle, inside);
    }));
    EXPECT_EQ(app.device().overlayPlacement(red),
        (ui::ShownPlacement {{0, 432, 320, 48}, 0.5, Rect {0, 456, 320, 24}}));
    std::uint32_t blended = app.pixel(*app.snapshot(), inside);
    std::uint32_t under = app.pixel(*idle, inside);
    EXPECT_NEAR(int(blended >> 16), (255 + int(under >> 16)) / 2, 3);
    EXPECT_NEAR(int(blended & 0xff), int(under & 0xff) / 2, 3);

    // It follows the view through an animation, frame by frame.
    ui::View::beginAnimations("move");
    ui::View::setAnimationDuration(1);
    ui::View::setAnimationCurve(ui::AnimationCurve::Linear);
    adView->setFrame({0, -124, 320, 48});
    ui::View::commitAnimations();
    app.advance(0.5);
    ASSERT_TRUE(waitUntil([&] {
        auto placement = app.device().overlayPlacement(red);
        return placement && std::abs(placement->windowRect.origin.y - 382) < 1;
    }));

    // Hidden with its view.
    adView->setHidden(true);
    ASSERT_TRUE(waitUntil([&] { return !app.device().overlayPlacement(red); }));
    EXPECT_TRUE(waitUntil([&] { return app.pixel(*app.snapshot(), inside) == under; }));
    adView->setHidden(false);
    ASSERT_TRUE(waitUntil([&] { return app.device().overlayPlacement(red).has_value(); }));
    adView->removeFromSuperview();
    ASSERT_TRUE(waitUntil([&] { return !app.device().overlayPlacement(red); }));
    app.device().removeOverlay(red);
}

TEST_F(WebViewWindowTest, TheBrowserShowsTheLandingPageHandsTheVideoLinkOnAndClosesWithDone)
{
    std::string coffee = app.network().url("/landing/coffee.html");
    auto browser = std::make_shared<RaVudBrowserController>();
    browser->setRaVudDelegate(&host);
    browser->presentBrowserFromView(adView, foundation::URL::fromString(coffee));
    auto webView = std::dynamic_pointer_cast<shell::WebKitWebView>(browser->webView());
    ASSERT_TRUE(webView) << "the shell's web views are the real engine's";
    EXPECT_EQ(host.willPresentWebViews, 1);
    app.advance(PresentationTime);

    // The top bar shows the page's own title once it has loaded.
    const std::string title = "Bean There Coffee – Fresh Beans Delivered";
    ASSERT_TRUE(waitUntil([&] { return browser->topNavItem() && browser->topNavItem()->title() == title; }));
    EXPECT_EQ(app.network().countRequestsTo("/landing/coffee.html"), 1u);
    // The bars are the application's drawing; the page is the engine's, where the web view is seen.
    Rect bar = seenRect(browser->topToolbar()->convertRectTo(browser->topToolbar()->bounds(), nullptr));
    Rect page = seenRect(webView->convertRectTo(webView->bounds(), nullptr));
    ASSERT_TRUE(waitUntil([&] { return app.showsExpectedScreen(bar); }));
    EXPECT_TRUE(waitUntil([&] { return app.difference(*app.snapshot(), *app.expectedScreen(), page) > 10; }));
    // Laid out at the view's width in points, drawn at the screen's pixels.
    EXPECT_EQ(evaluate(*webView, "innerWidth + ' ' + innerHeight"), "320 372");

    // A real click on the page's link to the video site: handed to the desktop.
    auto video = seenCentreOfElement(*webView, "video-link");
    ASSERT_TRUE(video);
    ASSERT_TRUE(app.click(*video));
    EXPECT_TRUE(app.waitForLaunchedURL("http://www.video.example.com/watch?v=roastday"));

    // A link that fails: the alert stands above the page and takes the click on its button.
    auto order = seenCentreOfElement(*webView, "order-link");
    ASSERT_TRUE(order);
    auto pageOnly = app.snapshot();
    ASSERT_TRUE(app.click(*order));
    ASSERT_TRUE(waitUntil([&] { return !ui::AlertView::visibleAlerts().empty(); }));
    auto alert = ui::AlertView::visibleAlerts().front();
    EXPECT_EQ(alert->message(), "Couldn't connect to that page.");
    app.advance(ui::AlertView::PopDuration + 0.05);
    // The alert is seen over the page (it lets a little of the page through).
    Rect alertSeen = seenRect(alert->convertRectTo(alert->bounds(), nullptr));
    EXPECT_TRUE(waitUntil([&] {
        auto shown = app.snapshot();
        return app.difference(*shown, *pageOnly, alertSeen) > 30
            && app.difference(*shown, *app.expectedScreen(), alertSeen) < 15;
    }));
    Rect ok = alert->buttonFrameAtIndex(0);
    ASSERT_TRUE(app.click(app.seenPoint(alert->convertRectTo(ok, nullptr).center())));
    ASSERT_TRUE(waitUntil([&] { return ui::AlertView::visibleAlerts().empty(); }));
    app.advance(ui::AlertView::FadeOutDuration + 0.05);

    // Done closes the browser and the host hears of it.
    const auto& barViews = browser->topToolbar()->subviews();
    auto done = std::find_if(barViews.begin(), barViews.end(),
        [](const ui::ViewPtr& view) { return view->frame().origin.x == ui::NavigationBar::ButtonInset; });
    ASSERT_NE(done, barViews.end());
    ASSERT_TRUE(app.click(app.seenCentre(**done)));
    ASSERT_TRUE(waitUntil([&] { return browser->dismissalAnimationInProgress(); }));
    app.advance(PresentationTime);
    EXPECT_EQ(host.didDismissWebViews, 1);
    EXPECT_FALSE(app.device().overlayPlacement(webView->widget()));
    EXPECT_TRUE(waitUntil([&] { return app.showsExpectedScreen(); }));
}

TEST_F(WebViewWindowTest, TheCanvasHandsItsTitleToTheContainerAndClosesFromThePage)
{
    std::string weather = app.network().url("/canvas/weather.html");
    const std::string title = "Skyline's Storm Tracker";
    auto canvas = std::make_shared<RaVudCanvasController>();
    canvas->setRaVudDelegate(&host);
    canvas->presentCanvasFromView(adView, foundation::URL::fromString(weather), title);
    auto panel = std::dynamic_pointer_cast<RaVudCanvasWebView>(canvas->modalView());
    ASSERT_TRUE(panel);
    auto webView = std::dynamic_pointer_cast<shell::WebKitWebView>(panel->webView());
    ASSERT_TRUE(webView);
    app.advance(PresentationTime);

    // The container was asked for afresh, recognised, and shows the canvas page under the title.
    ASSERT_TRUE(app.network().waitForRequest("/canvas/weather.html"));
    auto container = app.network().requestsTo("/static/iphone/canvas.html");
    ASSERT_EQ(container.size(), 1u);
    EXPECT_EQ(container[0].header("Cache-Control"), "no-cache");
    ASSERT_TRUE(waitUntil([&] { return webView->title() == title; }));
    EXPECT_EQ(evaluate(*webView, "document.getElementById('title').textContent"), title);
    EXPECT_EQ(evaluate(*webView, "ravud.canvasUrl"), weather + "#sdk");
    EXPECT_FALSE(panel->viewWithTag(RaVudCanvasWebView::SpinnerTag));
    Rect page = seenRect(webView->convertRectTo(webView->bounds(), nullptr));
    EXPECT_TRUE(waitUntil([&] { return app.difference(*app.snapshot(), *app.expectedScreen(), page) > 10; }));

    // The page's own close link.
    auto close = seenCentreOfElement(*webView, "close");
    ASSERT_TRUE(close);
    ASSERT_TRUE(app.click(*close));
    ASSERT_TRUE(waitUntil([&] { return canvas->dismissalAnimationInProgress(); }));
    app.advance(PresentationTime);
    EXPECT_EQ(host.didDismissCanvases, 1);
    EXPECT_EQ(host.willPresentCanvases, 1);
    EXPECT_FALSE(app.device().overlayPlacement(webView->widget()));
}

} // namespace
