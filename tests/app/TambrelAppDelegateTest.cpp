// The application as the banner's host, against the local ad network on the manual clock.

#include "adclient/RaVudAd.h"
#include "adclient/RaVudController.h"
#include "adclient/RaVudViewInternal.h"
#include "adclient/ui/RaVudSingleAdView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpConnection.h"
#include "platform/ui/Compositor.h"
#include "tests/app/AppFixture.h"
#include "tests/support/RefreshCycles.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

using foundation::RunLoop;
using testing_support::LocalAdNetwork;

namespace {

using Lines = std::vector<std::string>;

class BannerHosting : public AppFixture {
protected:
    // Lets the transfers under way end (real I/O; the clock stands still).
    static bool settle()
    {
        return RunLoop::main().runUntil([] { return net::HttpConnection::runningCount() == 0; }, 10);
    }
    bool waitForBannerInWindow()
    {
        return RunLoop::main().runUntil(
            [&] { return delegate->raVudAd() && delegate->raVudAd()->superview(); }, 10);
    }
    std::shared_ptr<RaVudController> controller() const
    {
        return std::static_pointer_cast<RaVudViewInternal>(delegate->raVudAd())->controller();
    }
    std::vector<RaVudSingleAdView*> adViews() const
    {
        std::vector<RaVudSingleAdView*> views;
        for (const auto& subview : delegate->raVudAd()->subviews()) {
            if (auto* adView = dynamic_cast<RaVudSingleAdView*>(subview.get()))
                views.push_back(adView);
        }
        return views;
    }

    foundation::LogCapture log;
};

TEST_F(BannerHosting, TheBannerComesIntoTheWindowWithTheFirstAd)
{
    ui::Window& window = *delegate->window();
    auto banner = delegate->raVudAd();
    ASSERT_TRUE(banner); // asked for at launch, not yet shown
    EXPECT_FALSE(banner->superview());
    EXPECT_FALSE(delegate->autoslider());
    EXPECT_EQ(window.subviews().size(), 1u);
    auto idle = ui::Compositor::renderScreen(window, 1);

    ASSERT_TRUE(waitForBannerInWindow());
    EXPECT_EQ(log.lines(), (Lines {"RaVud: Did receive ad"}));
    EXPECT_EQ(banner->superview(), &window);
    EXPECT_EQ(window.subviews().back(), banner);
    EXPECT_EQ(banner->frame(), (graphics::Rect {0, 432, 320, 48}));
    EXPECT_EQ(banner->alpha(), 0.5);
    const auto& timer = delegate->autoslider();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isValid());
    EXPECT_TRUE(timer->repeats());
    EXPECT_EQ(timer->interval(), 60);

    // Asked for with the application's publisher id, without a location, in its colours.
    auto requests = network.requestsTo("/ad_source.php");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameter("s"), "c3d9e07b51a4f62");
    EXPECT_FALSE(requests[0].parameter("d[coord]"));
    ASSERT_EQ(adViews().size(), 1u);
    const RaVudAd& ad = *adViews()[0]->ad();
    EXPECT_EQ(ad.backgroundColor(), (graphics::Color {0, 0, 0, 1}));
    EXPECT_EQ(ad.textColor(), (graphics::Color {1, 1, 1, 1}));

    // The banner keeps the window's portrait coordinates: on the landscape screen it lies along the
    // left edge, half transparent over the pad screen.
    auto shown = ui::Compositor::renderScreen(window, 1);
    testing_support::savePicture(*shown, "app-first-ad");
    for (int y : {10, 160, 310}) {
        SCOPED_TRACE(y);
        EXPECT_NE(testing_support::pixelAt(*shown, 24, y), testing_support::pixelAt(*idle, 24, y));
        EXPECT_EQ(testing_support::pixelAt(*shown, 60, y), testing_support::pixelAt(*idle, 60, y));
    }
}

TEST_F(BannerHosting, AFreshAdEverySixtySecondsFlipsInUnderTheOneTimer)
{
    ASSERT_TRUE(waitForBannerInWindow());
    auto timer = delegate->autoslider();
    auto shown = controller()->currentlyDisplayedAd();
    double start = RunLoop::main().now();
    auto advanceTo
        = [&](double seconds) { RunLoop::main().advanceBy(start + seconds - RunLoop::main().now()); };
    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE(tick);
        advanceTo(tick * 60 - 0.1);
        EXPECT_FALSE(controller()->loadingAd());
        advanceTo(tick * 60);
        EXPECT_TRUE(controller()->loadingAd());
        ASSERT_TRUE(settle());
        EXPECT_EQ(network.countRequestsTo("/ad_source.php"), std::size_t(1 + tick));
        EXPECT_NE(controller()->currentlyDisplayedAd(), shown);
        shown = controller()->currentlyDisplayedAd();
        RunLoop::main().advanceBy(0.7);
        ASSERT_EQ(adViews().size(), 1u);
        EXPECT_EQ(adViews()[0]->tag(), 1);
        EXPECT_EQ(adViews()[0]->ad(), shown);
    }
    EXPECT_EQ(delegate->autoslider(), timer);
    EXPECT_EQ(log.lines(), (Lines {"RaVud: Did receive ad"}));
}

TEST_F(BannerHosting, ASecondDidReceiveAdLeavesOneTimer)
{
    ASSERT_TRUE(waitForBannerInWindow());
    auto first = delegate->autoslider();
    auto banner = delegate->raVudAd();
    delegate->didReceiveAd(banner);
    EXPECT_FALSE(first->isValid());
    ASSERT_TRUE(delegate->autoslider());
    EXPECT_TRUE(delegate->autoslider()->isValid());
    EXPECT_EQ(delegate->window()->subviews().size(), 2u);

    RunLoop::main().advanceBy(60);
    EXPECT_TRUE(controller()->loadingAd()); // one fresh request, from the one timer
    ASSERT_TRUE(settle());
    EXPECT_EQ(network.countRequestsTo("/ad_source.php"), 2u);
}

TEST_F(BannerHosting, TerminationStopsTheTimerAndLetsTheBannerGo)
{
    ASSERT_TRUE(waitForBannerInWindow());
    std::weak_ptr<RaVudView> banner = delegate->raVudAd();
    auto timer = delegate->autoslider();
    delegate = nullptr;
    app().terminate();
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(banner.expired());
}

// The ad network fails the first ad (a publisher id it answers with 404).
class BannerHostingWithoutAds : public BannerHosting {
protected:
    class FailingPublisher : public TambrelAppDelegate {
    public:
        std::optional<std::string> publisherId() override
        {
            return LocalAdNetwork::publisherIdFor(adnetwork::FaultMode::NotFound);
        }
    };
    std::shared_ptr<TambrelAppDelegate> makeDelegate() override
    {
        return std::make_shared<FailingPublisher>();
    }
};

TEST_F(BannerHostingWithoutAds, AFailedFirstAdDropsTheBannerForTheRestOfTheRun)
{
    std::weak_ptr<RaVudView> banner = delegate->raVudAd();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->raVudAd(); }, 10));
    EXPECT_EQ(log.lines(), (Lines {"RaVud: Did fail to receive ad"}));
    EXPECT_TRUE(banner.expired());
    EXPECT_FALSE(delegate->autoslider());
    EXPECT_EQ(delegate->window()->subviews().size(), 1u);

    // A timer that still fired would do nothing.
    auto stray = foundation::Timer::scheduled(
        60, foundation::Repeats::No, [&](foundation::Timer& timer) { delegate->refreshAd(timer); });
    RunLoop::main().advanceBy(120);
    settle();
    EXPECT_EQ(network.countRequestsTo("/ad_source.php"), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
}

// A first ad that fails before anything is sent: the host declines the embedded browser (no icons to
// fetch) and names no ad server.
class BannerHostingWithoutAdServer : public BannerHosting {
protected:
    class NoAdServer : public TambrelAppDelegate {
    public:
        RaVudAnswer<bool> useEmbeddedWebView() override { return false; }
        RaVudAnswer<std::optional<std::string>> adserverEndpoint() override { return std::nullopt; }
    };
    std::shared_ptr<TambrelAppDelegate> makeDelegate() override { return std::make_shared<NoAdServer>(); }
};

TEST_F(BannerHostingWithoutAdServer, AFirstAdThatFailsAtOnceIsToldOnceTheHostHoldsItsBanner)
{
    // Not told from inside the request for the banner, so the banner the host then dropped stays dropped.
    std::weak_ptr<RaVudView> banner = delegate->raVudAd();
    ASSERT_FALSE(banner.expired());
    EXPECT_TRUE(log.lines().empty());
    RunLoop::main().advanceBy(0);
    EXPECT_EQ(log.lines(), (Lines {"RaVud: Did fail to receive ad"}));
    EXPECT_FALSE(delegate->raVudAd());
    EXPECT_TRUE(banner.expired());
    EXPECT_EQ(network.countRequestsTo("/ad_source.php"), 0u);
}

// Many refresh ticks over text ads and failures leave the banner as one: one ad view with the tag 1,
// one timer, one loading ad at most, and nothing behind (the sanitizer build looks for leaks at exit).
// bench/BannerRefreshBench.cpp runs a thousand and measures the memory.
class LongRun : public BannerHosting {
protected:
    std::shared_ptr<TambrelAppDelegate> makeDelegate() override
    {
        return std::make_shared<testing_support::RotatingPublisherApp>(
            testing_support::RotatingPublisherApp::textAdsAndFailures());
    }
};

TEST_F(LongRun, RefreshCyclesLeaveOneAdViewAndNothingBehind)
{
    constexpr int Cycles = 1000;
    ASSERT_TRUE(waitForBannerInWindow());
    std::size_t timers = 0;
    int freshAdsShown = 0;
    for (int cycle = 1; cycle <= Cycles; ++cycle) {
        auto before = controller()->currentlyDisplayedAd();
        ASSERT_TRUE(testing_support::runRefreshCycle(*delegate)) << cycle;
        network.clearRequests();
        freshAdsShown += controller()->currentlyDisplayedAd() != before ? 1 : 0;
        ASSERT_EQ(testing_support::adViewCount(*delegate), 1u) << cycle;
        ASSERT_EQ(adViews()[0]->tag(), 1) << cycle;
        ASSERT_FALSE(controller()->loadingAd()) << cycle;
        if (cycle == 10)
            timers = RunLoop::main().pendingTimerCount();
    }
    // The ids in turn are an ad, a fault, an ad, ... thirteen in all; the launch took the first.
    int adTurns = 0;
    for (int cycle = 1; cycle <= Cycles; ++cycle)
        adTurns += cycle % 13 % 2 == 0 ? 1 : 0;
    EXPECT_EQ(freshAdsShown, adTurns);
    EXPECT_EQ(RunLoop::main().pendingTimerCount(), timers);
    EXPECT_EQ(log.lines(), (Lines {"RaVud: Did receive ad"}));
}

TEST(TambrelAppDelegate, NamesThePublisherAndColoursAndKeepsTheLocation)
{
    TambrelAppDelegate delegate;
    EXPECT_EQ(delegate.publisherId(), "c3d9e07b51a4f62");
    EXPECT_EQ(delegate.publisherId(), delegate.publisherId());
    EXPECT_EQ(delegate.adBackgroundColor().result(), (graphics::Color {0, 0, 0, 1}));
    EXPECT_EQ(delegate.adTextColor().result(), (graphics::Color {1, 1, 1, 1}));
    EXPECT_FALSE(delegate.mayAskForLocation().result());
    // Everything else is left to the ad client's defaults.
    EXPECT_FALSE(delegate.useEmbeddedWebView().isImplemented());
    EXPECT_FALSE(delegate.useTestAd().isImplemented());
    EXPECT_FALSE(delegate.location().isImplemented());
    EXPECT_FALSE(delegate.willPresentWebView().isImplemented());
    EXPECT_FALSE(delegate.adserverEndpoint().isImplemented());
}

} // namespace
