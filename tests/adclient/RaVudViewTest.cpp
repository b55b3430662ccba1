// The banner from the host's side, against the local ad network on the manual clock: its making, the
// first ad and the host's one callback, fresh ads and their flip, picture banners, and fresh requests
// that overlap.

#include "adclient/RaVudView.h"
#include "adclient/RaVudAd.h"
#include "adclient/RaVudController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpConnection.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Compositor.h"
#include "tests/adclient/BannerHost.h"
#include "tests/support/LocalAdNetwork.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using adnetwork::FaultMode;
using foundation::RunLoop;
using testing_support::BannerHost;
using testing_support::LocalAdNetwork;

namespace {

using Calls = std::vector<std::string>;

// Each test gets its own local ad network and host. Loops that need a banner per case build their
// own BannerHost inside the loop, so no state carries between cases.
class RaVudViewTest : public testing::Test {
protected:
    LocalAdNetwork network;
    BannerHost host;

    // A fresh ad for `publisherId`, loaded or failed.
    void requestFreshAd(const std::string& publisherId)
    {
        host.publisher = publisherId;
        host.banner->requestFreshAd();
        ASSERT_TRUE(host.waitForFreshAd());
    }
    // Moves the manual clock forward, running every timer that falls due within the span.
    static void advance(double seconds) { RunLoop::main().advanceBy(seconds); }
};

TEST_F(RaVudViewTest, ABannerIsClear320By48WithoutFlexibleSizeAndItsFirstRequestIsUnderWay)
{
    // requestBanner does not wait, so the checks below see the banner right after it is made, with
    // its first request still open.
    host.requestBanner();
    const RaVudView& banner = *host.banner;
    EXPECT_EQ(banner.frame(), (graphics::Rect {0, 0, 320, 48}));
    EXPECT_EQ(banner.backgroundColor(), graphics::Color::clear());
    // Only the two flexible-size bits are masked; any other autoresizing bits may be set.
    EXPECT_EQ(
        banner.autoresizingMask() & (ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight), 0u);
    EXPECT_FALSE(banner.superview());
    EXPECT_TRUE(banner.subviews().empty());

    ASSERT_TRUE(host.controller());
    EXPECT_EQ(host.controller()->view(), host.banner);
    EXPECT_EQ(host.controller()->delegate(), &host);
    const auto& first = host.controller()->currentlyDisplayedAd();
    ASSERT_TRUE(first);
    // The first ad is already the displayed ad while it loads, which is why loadingAd is empty a
    // few lines below.
    EXPECT_NE(first->state(), RaVudAdStateNew);
    EXPECT_EQ(first->format(), 0);
    EXPECT_EQ(first->delegate(), &host);
    // At least one open HTTP connection shows the first request is really under way.
    EXPECT_GT(net::HttpConnection::runningCount(), 0u);
    EXPECT_FALSE(host.controller()->loadingAd());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(RaVudView::version(), "20090402");
}

// Exactly one of the two callbacks, once, whatever happens to the first ad; didReceiveAd comes before
// the ad's view is in the banner.
TEST_F(RaVudViewTest, TheHostHearsOfTheFirstAdExactlyOnce)
{
    struct Case {
        std::string publisherId;
        const char* callback;
        double clockToEnd = 0; // a server that never answers is given up after the 60-second time-out
        bool unusableEndpoint = false; // the request fails before requestAdWithDelegate returns
    };
    // Two good ads, four server faults and one endpoint made unusable by the host; only the good
    // ads lead to didReceiveAd.
    const Case cases[] = {
        {LocalAdNetwork::publisherIdForAd("coffee"), "didReceiveAd"},
        {LocalAdNetwork::publisherIdForAd("game-banner"), "didReceiveAd"},
        {LocalAdNetwork::publisherIdFor(FaultMode::EmptyBody), "didFailToReceiveAd"},
        {LocalAdNetwork::publisherIdFor(FaultMode::NotFound), "didFailToReceiveAd"},
        {LocalAdNetwork::publisherIdFor(FaultMode::MissingPicture), "didFailToReceiveAd"},
        {LocalAdNetwork::publisherIdFor(FaultMode::NeverAnswers), "didFailToReceiveAd", 60},
        {LocalAdNetwork::publisherIdForAd("coffee"), "didFailToReceiveAd", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.publisherId + (c.unusableEndpoint ? " at an unusable endpoint" : ""));
        BannerHost each;
        each.publisher = c.publisherId;
        if (c.unusableEndpoint)
            each.answers.adserverEndpoint = std::optional<std::string>();
        each.requestBanner();
        // The held request must reach the network before the clock jumps, or its 60-second
        // time-out would start after the jump and not fall inside it.
        if (c.clockToEnd > 0) {
            ASSERT_TRUE(network.waitForRequest("/ad_source.php"));
            advance(c.clockToEnd);
        }
        ASSERT_TRUE(each.waitForFirstAd());
        // Nothing more comes, however long the banner lives.
        RunLoop::main().runUntil([] { return net::HttpConnection::runningCount() == 0; }, 5);
        advance(300);
        EXPECT_EQ(each.calls, (Calls {c.callback}));
        // The host's note of whether an ad view existed when didReceiveAd arrived; it must be
        // false.
        EXPECT_FALSE(each.adViewExistedAtDidReceiveAd);

        auto controller = each.controller();
        if (std::string(c.callback) == "didReceiveAd") {
            ASSERT_EQ(each.adViews().size(), 1u);
            // A shown ad's view carries tag 1.
            EXPECT_EQ(each.adViews()[0]->tag(), 1);
            EXPECT_EQ(each.adViews()[0]->ad(), controller->currentlyDisplayedAd());
            EXPECT_EQ(each.adViews()[0]->frame(), (graphics::Rect {0, 0, 320, 48}));
        } else {
            EXPECT_TRUE(each.banner->subviews().empty());
            EXPECT_FALSE(controller->currentlyDisplayedAd());
        }
        // Cleared so that the next case's waitForRequest cannot match this case's request.
        network.clearRequests();
    }
}

TEST_F(RaVudViewTest, AHostThatDropsItsBannerInsideItsCallbackBreaksNothing)
{
    for (auto publisherId :
        {LocalAdNetwork::publisherIdForAd("coffee"), LocalAdNetwork::publisherIdFor(FaultMode::NotJSON)}) {
        SCOPED_TRACE(publisherId);
        BannerHost each;
        each.publisher = publisherId;
        each.requestBanner();
        std::weak_ptr<RaVudView> banner = each.banner;
        std::weak_ptr<RaVudController> controller = each.controller();
        std::weak_ptr<RaVudAd> ad = each.controller()->currentlyDisplayedAd();
        // The host drops its only strong reference from inside its own callback. The weak pointers
        // then show the banner, controller and ad all gone at once, and the 120 seconds after
        // bring no second callback.
        each.insideCallback = [](BannerHost& self) {
            self.banner->removeFromSuperview();
            self.banner = nullptr;
        };
        ASSERT_TRUE(each.waitForFirstAd());
        EXPECT_TRUE(banner.expired());
        EXPECT_TRUE(controller.expired());
        EXPECT_TRUE(ad.expired());
        advance(120);
        EXPECT_EQ(each.calls.size(), 1u);
    }
}

TEST_F(RaVudViewTest, AFreshAdReplacesTheTextAdWithAFlipFromTheRight)
{
    ASSERT_TRUE(host.requestBannerAndWait(LocalAdNetwork::publisherIdForAd("coffee")));
    std::weak_ptr<RaVudAd> firstAd = host.controller()->currentlyDisplayedAd();
    std::weak_ptr<ui::View> firstView = host.shownAdView()->shared_from_this();
    // Taken at scale 2 before the flip, so the middle column can be compared while the old ad
    // narrows.
    auto before = ui::Compositor::renderView(*host.banner, 2);

    host.publisher = LocalAdNetwork::publisherIdForAd("pizza");
    host.banner->requestFreshAd();
    // The fresh ad counts as loading at once, while the shown ad stays current until it arrives.
    EXPECT_TRUE(host.controller()->loadingAd());
    EXPECT_EQ(host.controller()->currentlyDisplayedAd(), firstAd.lock()); // shown until the fresh ad is in
    ASSERT_TRUE(host.waitForFreshAd());
    double flipStart = RunLoop::main().now();

    // The new view is in at once, with the tag 1; the old one, tagged 0, is drawn leaving.
    ASSERT_EQ(host.adViews().size(), 1u);
    RaVudSingleAdView* shown = host.shownAdView();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->ad(), host.controller()->currentlyDisplayedAd());
    EXPECT_TRUE(testing_support::isFixtureAd(shown->ad(), "pizza"));
    EXPECT_FALSE(host.controller()->loadingAd());
    ASSERT_FALSE(firstView.expired());
    // Tag 0 and no superview: out of the hierarchy, kept alive only by the running flip.
    EXPECT_EQ(firstView.lock()->tag(), 0);
    EXPECT_FALSE(firstView.lock()->superview());
    ASSERT_FALSE(firstAd.expired()); // its view still shows it
    EXPECT_EQ(firstAd.lock()->delegate(), nullptr); // but it can no longer reach the host

    auto flip = host.flip();
    ASSERT_TRUE(flip);
    EXPECT_EQ(flip->kind(), ui::TransitionKind::FlipFromRight);
    // With 0.7 seconds the halfway point is 0.35, so 0.25 falls in the narrowing half and 0.45 in
    // the widening half.
    EXPECT_DOUBLE_EQ(flip->duration(), 0.7);
    ASSERT_EQ(flip->outgoing().size(), 1u);
    EXPECT_EQ(flip->outgoing()[0], firstView.lock()->layerPointer());

    // Before the half the old ad narrows to the middle; after it the new one widens from there.
    advance(0.25);
    auto narrowing = ui::Compositor::renderView(*host.banner, 2);
    testing_support::savePicture(*narrowing, "banner-flip-narrowing");
    // At scale 2 the picture is 640 by 96, so x 4 sits at the left edge and x 320 at the middle,
    // both at mid-height; only the top eight bits of the left pixel are checked.
    EXPECT_EQ(testing_support::pixelAt(*narrowing, 4, 48) >> 24, 0u); // the left edge is empty
    EXPECT_EQ(testing_support::pixelAt(*narrowing, 320, 48), testing_support::pixelAt(*before, 320, 48));
    advance(0.2);
    // Saved for inspection only; nothing here is asserted.
    testing_support::savePicture(*ui::Compositor::renderView(*host.banner, 2), "banner-flip-widening");

    // Lands exactly on the flip's end rather than stepping by a fixed amount: 0.25 + 0.2 = 0.45
    // seconds have passed since flipStart, so 0.25 more remain.
    RunLoop::main().advanceBy(flipStart + 0.7 - RunLoop::main().now());
    // Once the flip ends, the outgoing view and the ad it held are both released.
    EXPECT_TRUE(firstView.expired());
    EXPECT_TRUE(firstAd.expired());
    auto after = ui::Compositor::renderView(*host.banner, 2);
    testing_support::savePicture(*after, "banner-flip-done");
    // The left edge, empty mid-flip, is drawn again.
    EXPECT_NE(testing_support::pixelAt(*after, 4, 48) >> 24, 0u);
    ASSERT_EQ(host.adViews().size(), 1u);
    EXPECT_EQ(host.adViews()[0]->tag(), 1);
    EXPECT_EQ(host.calls, (Calls {"didReceiveAd"})); // fresh ads are never reported
}

TEST_F(RaVudViewTest, AFailedFreshAdLeavesTheShownAdAndTheHostUntold)
{
    ASSERT_TRUE(host.requestBannerAndWait(LocalAdNetwork::publisherIdForAd("coffee")));
    auto shown = host.controller()->currentlyDisplayedAd();
    std::weak_ptr<RaVudAd> fresh;
    host.publisher = LocalAdNetwork::publisherIdFor(FaultMode::ServerError);
    host.banner->requestFreshAd();
    // Watched weakly so its release on failure can be seen.
    fresh = host.controller()->loadingAd();
    ASSERT_TRUE(host.waitForFreshAd());
    // The failed fresh ad is released, and no didFailToReceiveAd follows, since fresh ads are
    // never reported.
    EXPECT_TRUE(fresh.expired());
    EXPECT_EQ(host.controller()->currentlyDisplayedAd(), shown);
    ASSERT_EQ(host.adViews().size(), 1u);
    EXPECT_EQ(host.shownAdView()->ad(), shown);
    EXPECT_EQ(host.calls, (Calls {"didReceiveAd"}));
}

TEST_F(RaVudViewTest, AFreshAdOverAnEmptyBannerComesInWithoutAnOutgoingView)
{
    // The first request fails, so the banner has no ad and no view.
    ASSERT_TRUE(host.requestBannerAndWait(LocalAdNetwork::publisherIdFor(FaultMode::EmptyBody)));
    ASSERT_EQ(host.calls, (Calls {"didFailToReceiveAd"}));
    EXPECT_FALSE(host.controller()->currentlyDisplayedAd());

    requestFreshAd(LocalAdNetwork::publisherIdForAd("shoes"));
    ASSERT_EQ(host.adViews().size(), 1u);
    EXPECT_EQ(host.shownAdView()->ad(), host.controller()->currentlyDisplayedAd());
    auto flip = host.flip();
    ASSERT_TRUE(flip);
    // Nothing was shown, so there is nothing to flip out.
    EXPECT_TRUE(flip->outgoing().empty());
    advance(0.7);
    EXPECT_EQ(host.adViews().size(), 1u);
    EXPECT_EQ(host.calls, (Calls {"didFailToReceiveAd"}));
}

// Once a picture banner is shown, requestFreshAd asks the network for nothing more.
TEST_F(RaVudViewTest, APictureBannerStaysForGood)
{
    struct Case {
        const char* name;
        std::string first;
        std::string fresh; // empty: the first ad is the picture banner
    };
    const Case cases[] = {
        {"first ad", LocalAdNetwork::publisherIdForAd("bank-banner"), ""},
        {"fresh ad", LocalAdNetwork::publisherIdForAd("coffee"),
            LocalAdNetwork::publisherIdForAd("game-banner")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BannerHost each;
        ASSERT_TRUE(each.requestBannerAndWait(c.first));
        if (!c.fresh.empty()) {
            each.publisher = c.fresh;
            each.banner->requestFreshAd();
            ASSERT_TRUE(each.waitForFreshAd());
            advance(0.7);
        }
        auto banner = each.controller()->currentlyDisplayedAd();
        // Medium banner marks the picture banner that stops further fresh requests.
        ASSERT_EQ(banner->medium(), RaVudAdMediumBanner);

        // Request count before the extra fresh requests, so any new one would show as a
        // difference.
        auto asked = network.countRequestsTo("/ad_source.php");
        each.publisher = LocalAdNetwork::publisherIdForAd("pizza");
        // Three requests in a row: each is declined without a network request, and loadingAd stays
        // empty.
        for (int tick = 0; tick < 3; ++tick)
            each.banner->requestFreshAd();
        EXPECT_FALSE(each.controller()->loadingAd());
        RunLoop::main().runUntil([] { return net::HttpConnection::runningCount() == 0; }, 5);
        EXPECT_EQ(network.countRequestsTo("/ad_source.php"), asked);
        EXPECT_EQ(each.shownAdView()->ad(), banner);
        network.clearRequests();
    }
}

// A fresh request while another is loading abandons the earlier one at once: it goes, its request is
// cancelled, and nothing of it comes back.
TEST_F(RaVudViewTest, AFreshRequestWhileOneIsLoadingAbandonsTheEarlierAtOnce)
{
    ASSERT_TRUE(host.requestBannerAndWait(LocalAdNetwork::publisherIdForAd("coffee")));
    host.publisher = LocalAdNetwork::publisherIdFor(FaultMode::NeverAnswers);
    host.banner->requestFreshAd();
    std::weak_ptr<RaVudAd> abandoned = host.controller()->loadingAd();
    // Waits until the network holds the request, so the later cancellation applies to a real open
    // connection.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return network.heldRequestCount() == 1; }, 10));

    host.publisher = LocalAdNetwork::publisherIdForAd("taxi");
    host.banner->requestFreshAd();
    // The second request releases the earlier loading ad at once, before any reply.
    EXPECT_TRUE(abandoned.expired());
    // The held count dropping to zero shows the held connection was cancelled, not merely left
    // alone.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return network.heldRequestCount() == 0; }, 10));
    ASSERT_TRUE(host.waitForFreshAd());
    advance(0.7);
    ASSERT_EQ(host.adViews().size(), 1u);
    EXPECT_TRUE(testing_support::isFixtureAd(host.shownAdView()->ad(), "taxi"));

    // The abandoned request's time-out would have fallen here.
    advance(120);
    EXPECT_EQ(host.adViews().size(), 1u);
    EXPECT_TRUE(testing_support::isFixtureAd(host.shownAdView()->ad(), "taxi"));
    EXPECT_EQ(host.calls, (Calls {"didReceiveAd"}));
}

TEST_F(RaVudViewTest, AFreshAdThatLoadsWhileTheFirstIsStillLoadingTakesItsPlace)
{
    // The first request is never answered, so the first ad stays unfinished while the fresh one
    // loads.
    host.publisher = LocalAdNetwork::publisherIdFor(FaultMode::NeverAnswers);
    host.requestBanner();
    std::weak_ptr<RaVudAd> first = host.controller()->currentlyDisplayedAd();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return network.heldRequestCount() == 1; }, 10));

    requestFreshAd(LocalAdNetwork::publisherIdForAd("plumber"));
    EXPECT_TRUE(first.expired()); // released unfinished
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return network.heldRequestCount() == 0; }, 10));
    ASSERT_EQ(host.adViews().size(), 1u);
    EXPECT_EQ(host.shownAdView()->ad(), host.controller()->currentlyDisplayedAd());
    auto flip = host.flip();
    ASSERT_TRUE(flip);
    // The unfinished first ad had no view, so nothing flips out.
    EXPECT_TRUE(flip->outgoing().empty());

    // Beyond the first request's 60-second time-out: no didFailToReceiveAd either.
    advance(120);
    EXPECT_TRUE(host.calls.empty()); // this banner's host never hears didReceiveAd
    EXPECT_EQ(host.adViews().size(), 1u);
}

} // namespace
