/*
 * Tests how an ad reads the ad network's reply, fetches its picture and action icon, sends its
 * pixels and clicks, and reports exactly one outcome to its ad delegate. Each test gives the ad a
 * host delegate that supplies a publisher id or a scripted endpoint. It requests the ad through
 * the fixture, waits until the recorder holds an event, then advances the main run loop by zero so
 * queued work runs before the checks. The local ad network counts every request it receives, and
 * the shared image cache decides whether an icon is fetched or reused. Log captures check that no
 * outcome, good or bad, writes to the log.
 */
#include "adclient/RaVudAd.h"
#include "adclient/net/RaVudImageCache.h"
#include "adclient/net/RaVudURLDownload.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/AdEventRecorder.h"
#include "tests/support/LocalAdNetwork.h"
#include "tests/support/PublisherOnlyHost.h"
#include "tests/support/ScriptedHost.h"
#include "tests/support/TestHttpServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using adnetwork::FaultMode;
using foundation::RunLoop;
using testing_support::AdEventRecorder;
using testing_support::LocalAdNetwork;
using testing_support::PublisherOnlyHost;
using testing_support::ScriptedHost;
using testing_support::TestHttpServer;

namespace {

// The event list of an ad that reported one successful load; comparing the whole vector also
// proves that no second report followed.
const std::vector<std::string> Loaded {"adDidLoad"};
// The event list of an ad that reported one failed load and nothing else.
const std::vector<std::string> Failed {"adDidFailToLoad"};

// Reads a file from the ad network's source content directory and decodes it, giving null when the
// bytes cannot be read; callers that dereference the result rely on the file being there.
graphics::ImagePtr networkPicture(const std::string& path)
{
    auto bytes = foundation::files::read(adnetwork::AdNetworkServer::sourceContentDirectory() / path);
    return bytes ? graphics::Image::decode(*bytes) : nullptr;
}

// Concatenates `text` `count` times, so a count of zero gives an empty string; for example,
// repeated("ab", 3) is "ababab".
std::string repeated(std::string_view text, std::size_t count)
{
    std::string result;
    for (std::size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

// Maps a missing image to a default Size, so a size check on an absent picture fails with a value
// instead of dereferencing null.
graphics::Size sizeOf(const graphics::ImagePtr& image)
{
    return image ? image->size() : graphics::Size {};
}

// Each test gets its own local network and recorder; the recorder is passed to the ad as its ad
// delegate through a shared pointer.
class RaVudAdReplyTest : public testing::Test {
protected:
    LocalAdNetwork network;
    std::shared_ptr<AdEventRecorder> recorder = std::make_shared<AdEventRecorder>();

    void SetUp() override
    {
        // The browser's icons are in the cache, so that each ad's own downloads stand out.
        auto icon = networkPicture("static/iphone/browser/back.png");
        // One decoded picture is stored under all four names, because only each name's presence in
        // the cache matters here.
        for (const char* name : {"back", "back_disable", "forward", "forward_disable"})
            RaVudImageCache::sharedCache().storeImage(*icon, name);
    }

    // Clears the recorder first so that events from an earlier ad in the same test are not
    // counted; both delegates are set before request(), because the request asks the host for its
    // publisher id or endpoint.
    std::shared_ptr<RaVudAd> requestAd(RaVudDelegate& host)
    {
        recorder->clear();
        auto ad = RaVudAd::createWithAdFormat(0);
        ad->setDelegate(&host);
        ad->setAdDelegate(recorder);
        ad->request();
        return ad;
    }

    // The fixture ad of that id, loaded (or failed), with the report that came.
    std::shared_ptr<RaVudAd> loadAd(PublisherOnlyHost& host)
    {
        auto ad = requestAd(host);
        // EXPECT rather than ASSERT, so the caller still gets the ad and its own checks report
        // what went wrong after a timeout.
        EXPECT_TRUE(recorder->waitForEvents());
        // Runs whatever is already due on the main loop without moving time forward, so work that
        // the ad queued along with its report is finished before the test inspects it.
        RunLoop::main().advanceBy(0);
        return ad;
    }
};

TEST_F(RaVudAdReplyTest, ATextAdLoadsItsPictureAndActionIcon)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("coffee"));
    // The "coffee" fixture is a text ad with a picture, a "url" action whose icon is named "map",
    // and a click callback URL.
    auto ad = loadAd(host);
    EXPECT_EQ(recorder->events, Loaded);
    EXPECT_EQ(ad->state(), RaVudAdStateReady);
    EXPECT_EQ(ad->medium(), RaVudAdMediumText);
    const auto& fixture = network.ad("coffee");
    EXPECT_EQ(ad->text(), fixture.text);
    EXPECT_EQ(ad->action(), "url");
    EXPECT_EQ(ad->actionImageName(), "map");
    EXPECT_EQ(ad->userString(), "Bean There Coffee");
    EXPECT_EQ(ad->clickUrl(), network.url("/landing/coffee.html"));
    // Stops the test here, before the next line dereferences the optional, when the ad has no
    // click callback URL.
    ASSERT_TRUE(ad->jsonpUrl());
    EXPECT_TRUE(ad->jsonpUrl()->starts_with(network.url("/click/coffee"))) << *ad->jsonpUrl();
    // The user picture is 38 x 38 and the action icon 24 x 24; sizeOf gives a default size when
    // either one is missing.
    EXPECT_EQ(sizeOf(ad->userImage()), (graphics::Size {38, 38}));
    EXPECT_EQ(sizeOf(ad->actionImage()), (graphics::Size {24, 24}));
    // A text ad carries neither an accounting pixel nor a tracking pixel.
    EXPECT_FALSE(ad->accountingPixelUrl());
    EXPECT_FALSE(ad->trackingPixelUrl());

    // Each picture is downloaded exactly once, and the fetched icon is then stored in the shared
    // cache under its name.
    EXPECT_EQ(network.countRequestsTo("/static/iphone/ads/coffee.png"), 1u);
    EXPECT_EQ(network.countRequestsTo("/static/iphone/img/map.png"), 1u);
    EXPECT_TRUE(RaVudImageCache::sharedCache().imageIsInCache("map"));

    // The description lists the text, action, click URL, user image and action image, then a
    // "{()}" tail; an ad that failed ends with ", (null)>" instead, as the failure tests check.
    EXPECT_THAT(ad->description(),
        testing::MatchesRegex(
            "<RaVudAd 0x[0-9a-f]+: 'Fresh-roasted beans at your door. Your first bag is on us!', "
            "'url', 'http://127.0.0.1:[0-9]+/landing/coffee.html', <Image 0x[0-9a-f]+: 38 x 38>, "
            "<Image 0x[0-9a-f]+: 24 x 24>, \\{\\(\\)\\}>"));
}

TEST_F(RaVudAdReplyTest, PictureBannersWithAndWithoutTextCarryTheirPixels)
{
    // One banner has text and the other has none; both are checked for the same picture size and
    // the same pixel URLs, which are built from the ad's id.
    for (const char* id : {"bank-banner", "game-banner"}) {
        SCOPED_TRACE(id);
        PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd(id));
        auto ad = loadAd(host);
        EXPECT_EQ(recorder->events, Loaded);
        EXPECT_EQ(ad->medium(), RaVudAdMediumBanner);
        EXPECT_EQ(ad->text(), network.ad(id).text);
        EXPECT_EQ(sizeOf(ad->userImage()), (graphics::Size {320, 48}));
        EXPECT_EQ(ad->accountingPixelUrl(), network.url("/pixel/cpm/" + std::string(id)));
        EXPECT_EQ(ad->trackingPixelUrl(), network.url("/pixel/track/" + std::string(id)));
        // Loading the ad does not send the accounting pixel; that waits for loadAccountingPixel().
        EXPECT_FALSE(ad->accountingPixelLoaded());
    }
}

// Replies shaped by the test, served from the host's own endpoint; the pictures come from the local
// ad network.
TEST_F(RaVudAdReplyTest, RepliesAreReadByTheirValidityRule)
{
    TestHttpServer replies;
    std::string reply;
    // The route reads `reply` by reference each time a request arrives, so assigning it inside the
    // loop changes what the next ad receives.
    replies.route("/ad", [&](const TestHttpServer::Request&) { return TestHttpServer::Reply::ok(reply); });
    // Quoted JSON strings that point at the local network, so pictures named in a reply are
    // downloaded and counted there even though the reply comes from a separate server.
    const std::string banner = "\"" + network.url("/static/iphone/banners/bank.png") + "\"";
    const std::string pixel = "\"" + network.url("/pixel/cpm/x") + "\"";

    struct Case {
        const char* name;
        std::string json;
        std::vector<std::string> events;
        // Defaults to checking nothing, so a failure case needs only its name, its JSON and its
        // expected events.
        std::function<void(const RaVudAd&)> check = [](const RaVudAd&) {};
    };
    const Case cases[] = {
        {"both banner and 204: the banner wins",
            R"({"text":"t","6":"url","18":"map","url":"u","banner":)" + banner
                + R"(,"204":"/static/iphone/ads/pizza.png"})",
            Loaded,
            [&](const RaVudAd& ad) {
                EXPECT_EQ(ad.medium(), RaVudAdMediumBanner);
                EXPECT_EQ(sizeOf(ad.userImage()), (graphics::Size {320, 48}));
                // When a reply has both a banner and a "204" picture, only the banner is
                // downloaded.
                EXPECT_EQ(network.countRequestsTo("/static/iphone/ads/pizza.png"), 0u);
            }},
        {"204 without text", R"({"6":"url","url":"u","204":"/static/iphone/ads/pizza.png"})", Failed},
        {"no 18: the action names the icon",
            R"({"text":"t","6":"url","url":"u","204":"/static/iphone/ads/taxi.png"})", Loaded,
            [&](const RaVudAd& ad) {
                EXPECT_EQ(ad.actionImageName(), "url");
                EXPECT_EQ(network.countRequestsTo("/static/iphone/img/url.png"), 1u); // the first ad with it
                EXPECT_EQ(sizeOf(ad.actionImage()), (graphics::Size {24, 24}));
            }},
        {"an empty cpm_url sets no accounting pixel",
            R"({"6":"url","url":"u","banner":)" + banner + R"(,"cpm_url":"","tracking_pixel":)" + pixel + "}",
            Loaded,
            [&](const RaVudAd& ad) {
                // An empty cpm_url counts as absent, while the tracking pixel is still taken from
                // its own key.
                EXPECT_FALSE(ad.accountingPixelUrl());
                EXPECT_EQ(ad.trackingPixelUrl(), network.url("/pixel/cpm/x"));
            }},
        {"pixels of a text ad are ignored",
            R"({"text":"t","6":"call","url":"u","204":"/static/iphone/ads/taxi.png","cpm_url":)" + pixel
                + R"(,"tracking_pixel":)" + pixel + "}",
            Loaded,
            [](const RaVudAd& ad) {
                // Pixel keys are dropped when the ad is a text ad.
                EXPECT_EQ(ad.medium(), RaVudAdMediumText);
                EXPECT_FALSE(ad.accountingPixelUrl());
                EXPECT_FALSE(ad.trackingPixelUrl());
            }},
        {"values that are not strings count as absent",
            R"({"text":"t","6":"url","18":5,"8":null,"url":"u","jsonp_url":{},"204":"/static/iphone/ads/taxi.png","banner":1})",
            Loaded,
            [](const RaVudAd& ad) {
                // The number under "banner" is ignored, so the ad falls back to a text ad; the
                // number under "18" lets the icon name fall back to the action, as in the "no 18"
                // case.
                EXPECT_EQ(ad.medium(), RaVudAdMediumText);
                EXPECT_EQ(ad.actionImageName(), "url");
                EXPECT_FALSE(ad.userString());
                EXPECT_FALSE(ad.jsonpUrl());
            }},
        {"a text that is a number", R"({"text":7,"6":"url","url":"u","204":"/static/iphone/ads/taxi.png"})",
            Failed},
        {"texts longer than any ad are cut before anything lays them out",
            R"({"text":")" + std::string(8 * 1024 * 1024, 'x') + R"(","8":")"
                + repeated("\u00e9", 1024 * 1024)
                + R"(","6":"url","url":"u","204":"/static/iphone/ads/taxi.png"})",
            Loaded,
            [](const RaVudAd& ad) {
                // The text is cut to exactly MaximumTextLength bytes.
                EXPECT_EQ(ad.text(), std::string(RaVudAd::MaximumTextLength, 'x'));
                // Each "é" takes two UTF-8 bytes, so the expected user string is the longest run
                // of whole characters within MaximumUserStringLength bytes; a limit of 100 would
                // keep 50 of them.
                EXPECT_EQ(ad.userString(), repeated("\u00e9", RaVudAd::MaximumUserStringLength / 2));
            }},
        {"no action", R"({"text":"t","url":"u","204":"/static/iphone/ads/taxi.png"})", Failed},
        {"no target", R"({"text":"t","6":"url","204":"/static/iphone/ads/taxi.png"})", Failed},
        {"no picture", R"({"text":"t","6":"url","url":"u"})", Failed},
        {"a banner that is no URL: nothing more is fetched", R"({"6":"canvas","url":"u","banner":" "})",
            Failed,
            [&](const RaVudAd&) { EXPECT_EQ(network.countRequestsTo("/static/iphone/img/canvas.png"), 0u); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Per case: serve this JSON, forget earlier requests, capture logs and point a fresh host
        // at the reply server.
        reply = testCase.json;
        network.clearRequests();
        foundation::LogCapture log;
        ScriptedHost host;
        // The host's endpoint answer sends the ad request to the reply server instead of the local
        // network.
        host.answers.adserverEndpoint = std::optional(replies.url("/ad"));
        auto ad = requestAd(host);
        // ASSERT ends the whole loop if an ad never reports, since later checks would only repeat
        // the timeout.
        ASSERT_TRUE(recorder->waitForEvents());
        RunLoop::main().advanceBy(0);
        EXPECT_EQ(recorder->events, testCase.events);
        // The ad's final state must match the report it sent: Ready after a load, Failed after a
        // failure.
        EXPECT_EQ(ad->state(), testCase.events == Loaded ? RaVudAdStateReady : RaVudAdStateFailed);
        testCase.check(*ad);
        // No case writes to the log, whether the reply was accepted or rejected.
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(RaVudAdReplyTest, EveryFaultOfTheNetworkEndsInOneReportAndNothingLogged)
{
    for (const auto& fault : adnetwork::allFaultModes()) {
        SCOPED_TRACE(fault.publisherId);
        // Every fault mode fails the load except the click faults, RedirectChain and NoClickURL,
        // which are expected to load.
        bool fails = !adnetwork::isClickFault(fault.mode) && fault.mode != FaultMode::RedirectChain
            && fault.mode != FaultMode::NoClickURL;
        network.clearRequests();
        foundation::LogCapture log;
        PublisherOnlyHost host {std::string(fault.publisherId)};
        auto ad = requestAd(host);
        // A request that is never answered would otherwise wait in real time: once the network is
        // holding it, the main loop is advanced one unit past the download timeout so the timeout
        // fires.
        if (fault.mode == FaultMode::NeverAnswers) {
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return network.heldRequestCount() == 1; }, 10));
            RunLoop::main().advanceBy(RaVudURLDownload::TimeoutInterval + 1);
        }
        ASSERT_TRUE(recorder->waitForEvents());
        RunLoop::main().advanceBy(0);
        EXPECT_EQ(recorder->events, fails ? Failed : Loaded);
        if (fails) {
            EXPECT_EQ(ad->state(), RaVudAdStateFailed);
            // A failed ad's description ends with ", (null)>" instead of the "{()}" tail of a
            // usable ad.
            EXPECT_TRUE(ad->description().ends_with(", (null)>")) << ad->description();
        } else {
            EXPECT_EQ(ad->state(), RaVudAdStateReady);
        }
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(RaVudAdReplyTest, AFreshActionIconComesFromTheCache)
{
    auto icon = networkPicture("static/iphone/img/call.png");
    // Stores a different picture under "map", so the icon the ad ends up with shows whether it
    // came from the cache or from the network.
    RaVudImageCache::sharedCache().storeImage(*icon, "map");
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("coffee"));
    auto ad = loadAd(host);
    EXPECT_EQ(recorder->events, Loaded);
    // Counted by path prefix, this shows that no icon at all was requested, while the ad's own
    // picture still was.
    EXPECT_EQ(network.countRequestsTo("/static/iphone/img/"), 0u);
    EXPECT_EQ(network.countRequestsTo("/static/iphone/ads/coffee.png"), 1u);
    ASSERT_TRUE(ad->actionImage());
    // Comparing PNG encodings shows that the action icon is the cached picture, byte for byte.
    EXPECT_EQ(ad->actionImage()->encodePNG(), icon->encodePNG());
}

TEST_F(RaVudAdReplyTest, ACachedIconThatNoLongerDecodesIsFetchedAgain)
{
    // The cache entry for "map" is this file in the documents directory; overwriting it with bytes
    // that cannot be decoded leaves the entry present but unusable.
    auto entry = foundation::paths::documentsDirectory() / "ravud/image_cache/map";
    ASSERT_TRUE(foundation::files::writeAtomically(entry, foundation::dataFromString("damaged")));
    // The presence check reports the damaged entry as cached, so it does not decode the image.
    ASSERT_TRUE(RaVudImageCache::sharedCache().imageIsInCache("map"));
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("coffee"));
    auto ad = loadAd(host);
    EXPECT_EQ(recorder->events, Loaded);
    // Even so, the ad downloads the icon again, and afterwards the cache can hand back a decodable
    // "map".
    EXPECT_EQ(network.countRequestsTo("/static/iphone/img/map.png"), 1u);
    EXPECT_EQ(sizeOf(ad->actionImage()), (graphics::Size {24, 24}));
    EXPECT_TRUE(RaVudImageCache::sharedCache().fetchImageNamed("map"));
}

TEST_F(RaVudAdReplyTest, PixelsAreRequestedOnceAndKeepTheAdAliveUntilTheyEnd)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("bank-banner"));
    auto ad = loadAd(host);
    ASSERT_EQ(recorder->events, Loaded);
    std::weak_ptr<RaVudAd> weakAd = ad;
    // Five calls, as if the ad were drawn five times; the request counts below show that each
    // pixel is still sent only once.
    for (int draw = 0; draw < 5; ++draw)
        ad->loadAccountingPixel();
    EXPECT_TRUE(ad->accountingPixelLoaded());

    // The controller goes, and with it the last reference to the ad: the pixels keep it.
    recorder.reset();
    // Drops the last strong reference held by the test; a live weak pointer afterwards means the
    // pixel downloads are holding the ad.
    ad.reset();
    EXPECT_FALSE(weakAd.expired());
    // Waits up to 10 for the pixel downloads to finish and release the ad, then checks that each
    // pixel URL was requested exactly once.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return weakAd.expired(); }, 10));
    EXPECT_EQ(network.countRequestsTo("/pixel/cpm/bank-banner"), 1u);
    EXPECT_EQ(network.countRequestsTo("/pixel/track/bank-banner"), 1u);
}

TEST_F(RaVudAdReplyTest, ATextAdHasNoPixelsToLoad)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("coffee"));
    auto ad = loadAd(host);
    std::weak_ptr<RaVudAd> weakAd = ad;
    // A text ad has no pixels, so this marks the pixel as loaded without starting a download, and
    // dropping the pointer destroys the ad at once.
    ad->loadAccountingPixel();
    EXPECT_TRUE(ad->accountingPixelLoaded());
    ad.reset();
    EXPECT_TRUE(weakAd.expired());
}

TEST_F(RaVudAdReplyTest, ADownloadEndingWhenReadyOrFailedChangesNothing)
{
    PublisherOnlyHost readyHost(LocalAdNetwork::publisherIdForAd("coffee"));
    auto ready = loadAd(readyHost);
    PublisherOnlyHost failingHost(LocalAdNetwork::publisherIdFor(FaultMode::NotFound));
    auto failed = loadAd(failingHost);
    ASSERT_EQ(ready->state(), RaVudAdStateReady);
    ASSERT_EQ(failed->state(), RaVudAdStateFailed);
    recorder->clear();

    // A stray download with a real identifier is handed to both a Ready ad and a Failed ad, first
    // as a success and then as a failure; neither state, description nor events may change.
    for (const auto& ad : {ready, failed}) {
        auto before = ad->description();
        auto state = ad->state();
        auto stray = RaVudURLDownload::create();
        stray->setIdentifier("userImage");
        ad->downloadDidSucceed(stray);
        ad->downloadDidFail(stray);
        EXPECT_EQ(ad->state(), state);
        EXPECT_EQ(ad->description(), before);
    }
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(RaVudAdReplyTest, AClickSendsTheClickRequestAndEndsBackInReady)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdForAd("coffee"));
    auto ad = loadAd(host);
    recorder->clear();
    // click() moves the ad to Clicked at once, and the ad stays ready for display while the click
    // request is on its way.
    ad->click();
    EXPECT_EQ(ad->state(), RaVudAdStateClicked);
    EXPECT_TRUE(ad->readyForDisplay());
    ASSERT_TRUE(recorder->waitForEvents());
    // After the click request succeeds the ad reports clickDidSucceed and returns to Ready, having
    // requested its click URL once.
    EXPECT_EQ(recorder->events, std::vector<std::string> {"clickDidSucceed"});
    EXPECT_EQ(ad->state(), RaVudAdStateReady);
    EXPECT_EQ(network.countRequestsTo("/click/coffee"), 1u);
    EXPECT_TRUE(ad->description().ends_with(", {()}>")) << ad->description();
}

TEST_F(RaVudAdReplyTest, FailedClicksEndBackInReady)
{
    {
        SCOPED_TRACE("no click URL: the click fails before click() returns");
        PublisherOnlyHost host(LocalAdNetwork::publisherIdFor(FaultMode::NoClickURL));
        auto ad = loadAd(host);
        recorder->clear();
        // With no click URL, clickDidFail arrives before click() returns, so the events are
        // checked without waiting.
        ad->click();
        EXPECT_EQ(recorder->events, std::vector<std::string> {"clickDidFail"});
        EXPECT_EQ(ad->state(), RaVudAdStateReady);
        EXPECT_TRUE(ad->description().ends_with(", {()}>")) << ad->description();
    }
    {
        SCOPED_TRACE("the click request fails");
        PublisherOnlyHost host(LocalAdNetwork::publisherIdFor(FaultMode::ClickNotFound));
        auto ad = loadAd(host);
        recorder->clear();
        // Here the failure comes from the click request itself and arrives later, so the test
        // waits for it.
        ad->click();
        ASSERT_TRUE(recorder->waitForEvents());
        EXPECT_EQ(recorder->events, std::vector<std::string> {"clickDidFail"});
        EXPECT_EQ(ad->state(), RaVudAdStateReady);
    }
}

TEST_F(RaVudAdReplyTest, AnAdThatGoesCancelsItsPendingDownloads)
{
    PublisherOnlyHost host(LocalAdNetwork::publisherIdFor(FaultMode::NeverAnswers));
    auto ad = requestAd(host);
    // Waits until the network is holding the ad request, then drops the only reference to the ad.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return network.heldRequestCount() == 1; }, 10));
    ad.reset();
    // The network lets a held request go when its client hangs up.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return network.heldRequestCount() == 0; }, 10));
    // Moving past the timeout produces no event, because the download ended when its ad went.
    RunLoop::main().advanceBy(RaVudURLDownload::TimeoutInterval + 1);
    EXPECT_TRUE(recorder->events.empty());
}

TEST(RaVudAdAppearance, ColoursAndSpinnerStyleFollowTheHostOrTheDefaults)
{
    // The background colour used when the host gives none; the default text colour is white and
    // the default spinner style is 1.
    const graphics::Color defaultBackground {0.443, 0.514, 0.631, 1};
    const graphics::Color red {1, 0, 0, 1};
    const graphics::Color blue {0, 0, 1, 0.5};
    struct Case {
        const char* name;
        std::function<void(ScriptedHost&)> setUp;
        graphics::Color background;
        graphics::Color text;
        int spinnerStyle;
    };
    const Case cases[] = {
        {"nothing implemented", [](ScriptedHost&) {}, defaultBackground, graphics::Color::white(), 1},
        {"implemented, answering nothing",
            [](ScriptedHost& host) {
                // Each answer is implemented but holds no value, which must give the same defaults
                // as an answer that is not implemented.
                host.answers.adBackgroundColor = std::optional<graphics::Color>();
                host.answers.adTextColor = std::optional<graphics::Color>();
                host.answers.useGraySpinner = false;
            },
            defaultBackground, graphics::Color::white(), 1},
        {"the host's choices",
            [&](ScriptedHost& host) {
                host.answers.adBackgroundColor = std::optional(red);
                host.answers.adTextColor = std::optional(blue);
                // A gray spinner changes the spinner style from 1 to 2.
                host.answers.useGraySpinner = true;
            },
            red, blue, 2},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScriptedHost host;
        testCase.setUp(host);
        auto ad = RaVudAd::createWithAdFormat(0);
        ad->setDelegate(&host);
        EXPECT_EQ(ad->backgroundColor(), testCase.background);
        EXPECT_EQ(ad->textColor(), testCase.text);
        EXPECT_EQ(ad->spinnerStyle(), testCase.spinnerStyle);
    }
    // An ad with no delegate at all uses the defaults, and its description shows "(null)" in every
    // field.
    auto orphan = RaVudAd::createWithAdFormat(0);
    EXPECT_EQ(orphan->backgroundColor(), defaultBackground);
    EXPECT_EQ(orphan->spinnerStyle(), 1);
    EXPECT_THAT(orphan->description(),
        testing::MatchesRegex("<RaVudAd 0x[0-9a-f]+: '\\(null\\)', '\\(null\\)', '\\(null\\)', \\(null\\), "
                              "\\(null\\), \\{\\(\\)\\}>"));
}

// Hands a download's end to the ad's developer-message callbacks and counts the ends.
struct DeveloperMessageOwner {
    // The ad whose developer-message callbacks receive each download's end.
    std::shared_ptr<RaVudAd> ad = RaVudAd::createWithAdFormat(0);
    // The number of download ends seen; the test polls it to know when each download has finished.
    int ends = 0;
    void downloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download)
    {
        // The end is counted only after the ad has handled it, so the test sees the log line for a
        // download once it sees that download's count.
        ad->developerMessageDownloadDidSucceed(download);
        ++ends;
    }
    void downloadDidFail(const std::shared_ptr<RaVudURLDownload>& download)
    {
        ad->developerMessageDownloadDidFail(download);
        ++ends;
    }
};

TEST(RaVudAdDeveloperMessage, ATrimmedMessageIsLoggedUnlessEmpty)
{
    TestHttpServer server;
    // A message wrapped in spaces, newlines, a carriage return and a tab; a body of whitespace
    // only; and an unrouted path for the failure callback.
    server.route("/message", TestHttpServer::Reply::ok("  \n Please update the ad client.\r\n\t"));
    server.route("/blank", TestHttpServer::Reply::ok(" \n "));
    foundation::LogCapture log;
    auto owner = std::make_shared<DeveloperMessageOwner>();
    int expectedEnds = 0;
    for (const char* path : {"/message", "/blank", "/missing"}) {
        auto download = RaVudURLDownload::create();
        // The download holds its owner through a weak pointer and calls back through these member
        // functions.
        download->setDelegate(std::weak_ptr<DeveloperMessageOwner>(owner),
            &DeveloperMessageOwner::downloadDidSucceed, &DeveloperMessageOwner::downloadDidFail);
        download->loadContentsOfURLAtString(server.url(path));
        ++expectedEnds;
        // Each download must end before the next one starts, so the log lines come in path order.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return owner->ends == expectedEnds; }, 10));
        EXPECT_FALSE(download->targetURL() && !download->data().empty()); // cancelled: the body is dropped
    }
    // Only the trimmed text of the first message is logged; a blank body and a failed download log
    // nothing.
    EXPECT_EQ(log.lines(), std::vector<std::string> {"Please update the ad client."});
}

} // namespace
