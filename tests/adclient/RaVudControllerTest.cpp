#include "adclient/RaVudController.h"
#include "adclient/RaVudAd.h"
#include "adclient/RaVudView.h"
#include "platform/foundation/RunLoop.h"
#include "tests/adclient/BannerFixture.h"
#include "tests/support/AdEventRecorder.h"
#include "tests/support/LocalAdNetwork.h"
#include "tests/support/ScriptedHost.h"

#include <gtest/gtest.h>

using adnetwork::FaultMode;
using foundation::RunLoop;
using testing_support::BannerFixture;
using testing_support::LocalAdNetwork;

namespace {

// An ad loaded from the local ad network for a host that wants no embedded browser, handed over to
// the banner's controller as its delegate.
class RaVudControllerTest : public testing::Test {
protected:
    LocalAdNetwork network;
    testing_support::ScriptedHost host;
    double start = 0;

    void SetUp() override { host.answers.useEmbeddedWebView = false; }

    std::shared_ptr<RaVudAd> loadAd(const std::string& publisherId)
    {
        host.publisher = publisherId;
        auto loading = std::make_shared<testing_support::AdEventRecorder>();
        auto ad = RaVudAd::createWithAdFormat(0);
        ad->setDelegate(&host);
        ad->setAdDelegate(loading);
        ad->request();
        EXPECT_TRUE(loading->waitForEvents());
        EXPECT_EQ(ad->state(), RaVudAdStateReady);
        return ad;
    }

    static void handOver(const std::shared_ptr<RaVudAd>& ad, BannerFixture& banner)
    {
        ad->setAdDelegate(banner.controller);
    }

    void advanceTo(double seconds) { RunLoop::main().advanceBy(start + seconds - RunLoop::main().now()); }

    static bool waitForClickEnd(const RaVudAd& ad)
    {
        return RunLoop::main().runUntil([&] { return ad.state() == RaVudAdStateReady; }, 10);
    }
};

TEST_F(RaVudControllerTest, ATapClicksTheAdAndItsEndWindsTheFeedbackDown)
{
    auto ad = loadAd(LocalAdNetwork::publisherIdForAd("coffee"));
    BannerFixture banner(ad);
    handOver(ad, banner);
    start = RunLoop::main().now();

    BannerFixture::tap();
    EXPECT_EQ(ad->state(), RaVudAdStateClicked);
    EXPECT_TRUE(banner.view->animatingForClick());
    ASSERT_TRUE(network.waitForRequest("/click/coffee"));
    ASSERT_TRUE(waitForClickEnd(*ad));
    // The click ended during the pulse: the spinner still comes, and goes 0.3 seconds later.
    EXPECT_TRUE(banner.view->removeSpinnerRequested());
    advanceTo(0.81);
    EXPECT_TRUE(banner.view->viewWithTag(RaVudSingleAdView::SpinnerTag));
    advanceTo(1.11);
    EXPECT_FALSE(banner.view->viewWithTag(RaVudSingleAdView::SpinnerTag));
    EXPECT_TRUE(banner.view->actionIconLayer());
    EXPECT_FALSE(banner.view->removeSpinnerRequested());
}

TEST_F(RaVudControllerTest, TapsWhileTheIconIsAwayAreIgnored)
{
    auto ad = loadAd(LocalAdNetwork::publisherIdForAd("coffee"));
    BannerFixture banner(ad);
    handOver(ad, banner);
    start = RunLoop::main().now();
    BannerFixture::tap();
    ASSERT_TRUE(waitForClickEnd(*ad));

    for (double t : {0.2, 0.6, 0.9}) { // pulsing, waiting, spinning
        SCOPED_TRACE(t);
        advanceTo(t);
        BannerFixture::tap();
        EXPECT_EQ(ad->state(), RaVudAdStateReady);
    }
    advanceTo(1.2); // the icon is back
    BannerFixture::tap();
    EXPECT_EQ(ad->state(), RaVudAdStateClicked);
    EXPECT_TRUE(network.waitForRequests("/click/coffee", 2));
}

TEST_F(RaVudControllerTest, AClickThatFailsAtOnceBringsTheIconBackWithoutASpinner)
{
    auto ad = loadAd(LocalAdNetwork::publisherIdFor(FaultMode::NoClickURL));
    BannerFixture banner(ad);
    handOver(ad, banner);
    start = RunLoop::main().now();
    BannerFixture::tap();
    EXPECT_EQ(ad->state(), RaVudAdStateReady);
    for (double t : {0.4, 0.6, 0.9, 1.5}) {
        SCOPED_TRACE(t);
        advanceTo(t);
        EXPECT_FALSE(banner.view->viewWithTag(RaVudSingleAdView::SpinnerTag));
        ASSERT_TRUE(banner.view->actionIconLayer());
        EXPECT_TRUE(banner.view->actionIconLayer()->transform().isIdentity());
        EXPECT_FALSE(banner.view->animatingForClick());
    }
}

TEST_F(RaVudControllerTest, AClickThatEndsAfterTheBannerChangedAdsLeavesTheNewViewAlone)
{
    auto clicked = loadAd(LocalAdNetwork::publisherIdForAd("coffee"));
    auto fresh = loadAd(LocalAdNetwork::publisherIdForAd("pizza"));
    BannerFixture banner(clicked);
    handOver(clicked, banner);
    handOver(fresh, banner);
    start = RunLoop::main().now();
    BannerFixture::tap();
    auto oldView = banner.view;
    auto newView = banner.showAd(fresh);
    auto newIcon = newView->actionIconLayer();

    ASSERT_TRUE(waitForClickEnd(*clicked));
    EXPECT_FALSE(newView->removeSpinnerRequested());
    EXPECT_FALSE(oldView->removeSpinnerRequested());
    advanceTo(2);
    EXPECT_EQ(newView->actionIconLayer(), newIcon);
    EXPECT_FALSE(newView->viewWithTag(RaVudSingleAdView::SpinnerTag));
}

TEST(RaVudView, VersionTag)
{
    EXPECT_EQ(RaVudView::version(), "20090402");
}

} // namespace
