// Web views in the real window: the engine's widget laid over the screen where its view is seen,
// turned, faded and clipped as its view is, checked from the X server's pixels.

#include "adclient/ui/RaVudBrowserController.h"
#include "platform/foundation/Log.h"
#include "platform/shell/DeviceWidget.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"

#include "tests/support/AppWindow.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using graphics::Point;
using graphics::Rect;

namespace {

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

    // No banner of the application's own: its first ad fails.
    testing_support::AppWindow app {
        testing_support::LocalAdNetwork::publisherIdFor(adnetwork::FaultMode::NotFound)};
    std::shared_ptr<ui::View> adView = std::make_shared<ui::View>(Rect {0, 432, 320, 48});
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

// The engine tells whether a navigation came from the user's click, and a script of the shell's own in
// every frame tells in which frame the click was: only a click in the page itself hands a link on. The
// same link clicked inside a frame of the page, a click that the server redirects to a telephone link,
// and the page's own script going there load nothing and open nothing.
TEST_F(WebViewWindowTest, OnlyAClickInThePageItselfHandsItsLinkToTheDesktop)
{
    testing_support::TestHttpServer redirects;
    redirects.route("/go", testing_support::TestHttpServer::Reply::redirect(302, "tel:+1-555-555-0196"));
    const std::string page = app.network().url("/landing/handoff.html?redirect=" + redirects.url("/go"));
    auto browser = std::make_shared<RaVudBrowserController>();
    browser->presentBrowserFromView(adView, foundation::URL::fromString(page));
    app.advance(testing_support::AppWindow::PresentationTime);
    auto webView = browser->webView();
    auto loaded = [&] {
        return browser->topNavItem() && browser->topNavItem()->title() == "Handing links on"
            && !webView->isLoading();
    };
    ASSERT_TRUE(waitUntil(loaded));

    foundation::LogCapture log(foundation::LogCapture::Echo::Yes);
    auto logged = [&](const std::string& line) {
        return waitUntil(
            [&] { return std::find(log.lines().begin(), log.lines().end(), line) != log.lines().end(); });
    };
    auto refusal = [](const std::string& url) {
        return "application: refused to hand " + url
            + " to the desktop (a web page opens other programs only on the user's tap)";
    };
    // Whatever the engine then makes of the link it was allowed to load (an alert) is answered.
    auto answerAlerts = [&] {
        app.advance(1);
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->pressButtonAtIndex(alert->cancelButtonIndex());
        app.advance(1);
    };

    auto call = app.seenCentreOfElement(*webView, "call-link");
    ASSERT_TRUE(call);
    ASSERT_TRUE(app.click(*call));
    EXPECT_TRUE(app.waitForLaunchedURL("tel:+1-555-555-0199"));
    answerAlerts();

    auto frame = app.seenCentreOfElement(*webView, "frame");
    ASSERT_TRUE(frame);
    ASSERT_TRUE(app.click(*frame));
    EXPECT_TRUE(logged(refusal("tel:+1-555-555-0197")));

    auto redirected = app.seenCentreOfElement(*webView, "redirect-link");
    ASSERT_TRUE(redirected);
    ASSERT_TRUE(app.click(*redirected));
    EXPECT_TRUE(logged(refusal("tel:+1-555-555-0196")));
    answerAlerts();
    ASSERT_TRUE(waitUntil(loaded));

    webView->loadRequest(net::HttpRequest(*foundation::URL::fromString(page + "&scripted")));
    EXPECT_TRUE(logged(refusal("tel:+1-555-555-0198")));

    EXPECT_EQ(app.launchedURLs(), (std::vector<std::string> {"tel:+1-555-555-0199"}));
    browser->dismissModal();
    app.advance(testing_support::AppWindow::PresentationTime);
}

} // namespace
