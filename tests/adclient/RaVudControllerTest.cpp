#include "adclient/RaVudController.h"
#include "adclient/RaVudAd.h"
#include "adclient/RaVudView.h"
#include "adclient/ui/RaVudBrowserController.h"
#include "adclient/ui/RaVudCanvasController.h"
#include "adclient/ui/RaVudCanvasWebView.h"
#include "adclient/ui/RaVudModalBackground.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ScriptedWebView.h"
#include "tests/adclient/BannerFixture.h"
#include "tests/adclient/BannerHost.h"
#include "tests/support/AdEventRecorder.h"
#include "tests/support/LocalAdNetwork.h"
#include "tests/support/ScriptedHost.h"

#include <gtest/gtest.h>

using adnetwork::FaultMode;
using foundation::RunLoop;
using testing_support::BannerFixture;
using testing_support::BannerHost;
using testing_support::LocalAdNetwork;
using Calls = std::vector<std::string>;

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

// A banner requested by a host and on screen with its first ad.
class RaVudControllerScenarioTest : public testing::Test {
protected:
    LocalAdNetwork network;
    BannerHost host;

    static void advance(double seconds) { RunLoop::main().advanceBy(seconds); }
    // The modal backdrops in the host's window.
    std::size_t backdropCount() const
    {
        std::size_t count = 0;
        for (const auto& view : host.window->subviews())
            count += dynamic_cast<RaVudModalBackground*>(view.get()) ? 1 : 0;
        return count;
    }
};

// The click's request is held by the network and ends with its 60-second time-out, after a fresh ad
// has flipped in: the clicked ad lives on in the outgoing view, and its end leaves the new view alone.
TEST_F(RaVudControllerScenarioTest, AClickFinishingAfterAFlipLeavesTheNewAdViewAlone)
{
    ASSERT_TRUE(host.requestBannerAndWait(LocalAdNetwork::publisherIdFor(FaultMode::ClickNeverAnswers)));
    ASSERT_TRUE(host.shownAdView());
    auto clicked = host.controller()->currentlyDisplayedAd();
    auto clickedView = std::static_pointer_cast<RaVudSingleAdView>(host.shownAdView()->shared_from_this());
    double start = RunLoop::main().now();
    BannerFixture::tap();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return network.heldRequestCount() == 1; }, 10));
    advance(59.5);
    EXPECT_EQ(clicked->state(), RaVudAdStateClicked);
    EXPECT_TRUE(clickedView->viewWithTag(RaVudSingleAdView::SpinnerTag));

    host.publisher = LocalAdNetwork::publisherIdForAd("pizza");
    host.banner->requestFreshAd();
    ASSERT_TRUE(host.waitForFreshAd());
    auto* fresh = host.shownAdView();
    ASSERT_NE(fresh, clickedView.get());
    auto freshIcon = fresh->actionIconLayer();
    clicked.reset(); // only the outgoing view holds it now

    RunLoop::main().advanceBy(start + 60.1 - RunLoop::main().now()); // the click times out mid-flip
    EXPECT_EQ(clickedView->ad()->state(), RaVudAdStateReady);
    EXPECT_EQ(host.shownAdView(), fresh);
    EXPECT_FALSE(fresh->removeSpinnerRequested());
    EXPECT_FALSE(fresh->animatingForClick());
    EXPECT_EQ(fresh->actionIconLayer(), freshIcon);
    advance(1);
    EXPECT_FALSE(fresh->viewWithTag(RaVudSingleAdView::SpinnerTag));
    EXPECT_EQ(fresh->actionIconLayer(), freshIcon);
    EXPECT_EQ(host.adViews().size(), 1u);
}

// Each web or canvas click gets a presenter of its own, which replaces the previous click's: one that
// has closed stays until then, one still open goes at once and takes its backdrop with it.
TEST_F(RaVudControllerScenarioTest, ASecondClickOfAKindReplacesItsPresenter)
{
    struct Kind {
        const char* name;
        std::function<void(RaVudController&, RaVudAd&, const std::optional<foundation::URL>&)> display;
        std::function<std::shared_ptr<RaVudModalController>(RaVudController&)> presenter;
        const char* willPresent;
        const char* didDismiss;
        double closing; // from dismissModal to the backdrop gone
    };
    const Kind kinds[] = {
        {"browser",
            [](RaVudController& c, RaVudAd& ad, const auto& url) { c.displayEmbeddedBrowserWithAd(ad, url); },
            [](RaVudController& c) { return c.browserController(); }, "willPresentWebView",
            "didDismissWebView", RaVudBrowserController::WebViewReleaseDelay + 1},
        {"canvas", [](RaVudController& c, RaVudAd& ad, const auto& url) { c.displayCanvasWithAd(ad, url); },
            [](RaVudController& c) { return c.canvasController(); }, "willPresentModalCanvas",
            "didDismissModalCanvas", 1},
    };
    ASSERT_TRUE(host.requestBannerAndWait(LocalAdNetwork::publisherIdForAd("storm-tracker")));
    ASSERT_TRUE(host.shownAdView());
    auto controller = host.controller();
    RaVudAd& ad = *controller->currentlyDisplayedAd();
    auto page = foundation::URL::fromString(network.url("/landing/coffee.html"));
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        host.calls.clear();

        kind.display(*controller, ad, page);
        std::weak_ptr<RaVudModalController> first = kind.presenter(*controller);
        ASSERT_FALSE(first.expired());
        EXPECT_EQ(first.lock()->raVudDelegate(), &host);
        EXPECT_EQ(first.lock()->adView(), host.banner);
        // The canvas is titled with the ad's user string.
        auto* panel = dynamic_cast<RaVudCanvasWebView*>(first.lock()->modalView().get());
        EXPECT_EQ(panel != nullptr, std::string(kind.name) == "canvas");
        if (panel) {
            EXPECT_EQ(panel->canvasTitle(), ad.userString());
        }
        advance(1);
        first.lock()->dismissModal();
        advance(kind.closing);
        EXPECT_EQ(host.calls, (Calls {kind.willPresent, kind.didDismiss}));
        EXPECT_FALSE(first.expired()); // kept after closing, until the next click of its kind
        EXPECT_EQ(backdropCount(), 0u);

        kind.display(*controller, ad, page);
        EXPECT_TRUE(first.expired());
        std::weak_ptr<RaVudModalController> second = kind.presenter(*controller);
        advance(1);
        EXPECT_EQ(backdropCount(), 1u);
        // A third click while the second is open: the second goes at once, without a notice.
        kind.display(*controller, ad, page);
        EXPECT_TRUE(second.expired());
        EXPECT_EQ(backdropCount(), 1u);
        auto third = kind.presenter(*controller);
        advance(1);
        third->dismissModal();
        advance(kind.closing);
        EXPECT_EQ(host.calls,
            (Calls {kind.willPresent, kind.didDismiss, kind.willPresent, kind.willPresent, kind.didDismiss}));
        EXPECT_EQ(backdropCount(), 0u);
    }
}

// Taps on a shown web ad and on a shown canvas ad: each click's reply opens a presenter of its own.
TEST_F(RaVudControllerScenarioTest, EachTapOnAWebOrCanvasAdOpensANewPresenter)
{
    struct Kind {
        const char* ad;
        std::function<std::shared_ptr<RaVudModalController>(RaVudController&)> presenter;
        const char* willPresent;
        const char* didDismiss;
    };
    const Kind kinds[] = {
        {"coffee", [](RaVudController& c) { return c.browserController(); }, "willPresentWebView",
            "didDismissWebView"},
        {"storm-tracker", [](RaVudController& c) { return c.canvasController(); }, "willPresentModalCanvas",
            "didDismissModalCanvas"},
    };
    ui::ScriptedPage container;
    container.globals = {"ravud"};
    ui::ScriptedWebView::setPage(network.url("/static/iphone/canvas.html"), container);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.ad);
        BannerHost each;
        ASSERT_TRUE(each.requestBannerAndWait(LocalAdNetwork::publisherIdForAd(kind.ad)));
        auto controller = each.controller();
        std::vector<std::weak_ptr<RaVudModalController>> presenters;
        for (int click = 1; click <= 2; ++click) {
            SCOPED_TRACE(click);
            BannerFixture::tap();
            ASSERT_TRUE(RunLoop::main().runUntil(
                [&] {
                    return kind.presenter(*controller) && (presenters.empty() || presenters.back().expired());
                },
                10));
            presenters.push_back(kind.presenter(*controller));
            advance(1);
            kind.presenter(*controller)->dismissModal();
            advance(RaVudBrowserController::WebViewReleaseDelay + 1);
        }
        EXPECT_TRUE(presenters[0].expired());
        EXPECT_FALSE(presenters[1].expired());
        EXPECT_EQ(network.countRequestsTo(std::string("/click/") + kind.ad), 2u);
        EXPECT_EQ(each.calls,
            (Calls {"didReceiveAd", kind.willPresent, kind.didDismiss, kind.willPresent, kind.didDismiss}));
    }
    ui::ScriptedWebView::removeAllPages();
}

// When the banner goes, its controller lets go of everything it holds, each ad unlinked from the host
// first: an ad that lives on (a picture banner fetching its report pixels) can no longer reach it.
TEST_F(RaVudControllerScenarioTest, ABannerThatGoesTakesItsAdsAndPresentersAlong)
{
    ASSERT_TRUE(host.requestBannerAndWait(LocalAdNetwork::publisherIdForAd("bank-banner")));
    ASSERT_TRUE(host.shownAdView());
    auto controller = host.controller();
    controller->displayEmbeddedBrowserWithAd(*controller->currentlyDisplayedAd(), std::nullopt);
    advance(1);
    controller->browserController()->dismissModal();
    advance(RaVudBrowserController::WebViewReleaseDelay + 1);
    ui::Compositor::renderView(*host.banner, 1); // drawing the picture banner fetches its pixels

    std::weak_ptr<RaVudController> watchedController = controller;
    std::weak_ptr<RaVudAd> shown = controller->currentlyDisplayedAd();
    std::weak_ptr<RaVudBrowserController> browser = controller->browserController();
    controller.reset();
    host.banner->removeFromSuperview();
    host.banner = nullptr;
    EXPECT_TRUE(watchedController.expired());
    EXPECT_TRUE(browser.expired());
    ASSERT_FALSE(shown.expired());
    EXPECT_EQ(shown.lock()->delegate(), nullptr);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return shown.expired(); }, 10)); // once the pixels are in
    EXPECT_EQ(host.calls, (Calls {"didReceiveAd", "willPresentWebView", "didDismissWebView"}));
}

TEST(RaVudView, VersionTag)
{
    EXPECT_EQ(RaVudView::version(), "20090402");
}

} // namespace
