/*
 * Tests the ad request itself: which query pairs and headers go to /ad_source.php, the strings
 * file and browser icons that are fetched first, the targeting and location pairs taken from the
 * host, the endpoint overrides and the query escaping rule. SetUp installs a simulated device with
 * a fixed identifier. requestAd wires the host and the recorder to a new ad and calls request().
 * adRequestOf waits for the ad's report and returns the one ad request that the local network
 * recorded, so each test compares parameters, headers and request order.
 */
#include "adclient/RaVudAd.h"
#include "adclient/net/RaVudImageCache.h"
#include "adclient/net/RaVudLocalizer.h"
#include "adclient/net/RaVudLocationManager.h"
#include "adclient/net/RaVudURLDownload.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/location/SimulatedLocationService.h"
#include "tests/support/AdEventRecorder.h"
#include "tests/support/LocalAdNetwork.h"
#include "tests/support/PublisherOnlyHost.h"
#include "tests/support/ScriptedHost.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <set>

using adnetwork::RecordedRequest;
using foundation::RunLoop;
using testing_support::AdEventRecorder;
using testing_support::LocalAdNetwork;
using testing_support::ScriptedHost;

namespace {

// The device identifier expected back, unchanged, as the "isu" parameter and the X-RAVUD-ISU
// header.
const std::string DeviceIdentifier = "0123456789abcdef0123456789abcdef01234567";

// Replaces the current device; passing nullopt stands for a device without a unique identifier.
void useDevice(std::optional<std::string> uniqueIdentifier)
{
    foundation::Device device {"Test Phone", "Debian GNU/Linux", "12", "x86_64", std::move(uniqueIdentifier)};
    foundation::Device::setCurrent(device);
}

// Collects the parameter names into a set, so tests compare exactly which keys were sent, in any
// order.
std::set<std::string> keysOf(const RecordedRequest& request)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : request.parameters())
        keys.insert(key);
    return keys;
}

// Local noon of a calendar day.
foundation::Date localDate(int year, int month, int day)
{
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // Noon keeps the time well inside the calendar day even when daylight saving moves the clock
    // by an hour.
    tm.tm_hour = 12;
    // A negative tm_isdst lets mktime work out whether daylight saving applies; localDate(1980, 4,
    // 2) is sent as "19800402".
    tm.tm_isdst = -1;
    return {static_cast<double>(std::mktime(&tm))};
}

class RaVudAdRequestTest : public testing::Test {
protected:
    LocalAdNetwork network;
    std::shared_ptr<AdEventRecorder> recorder = std::make_shared<AdEventRecorder>();

    // Every test starts with the device that has DeviceIdentifier; a test that needs another
    // device switches it itself.
    void SetUp() override { useDevice(DeviceIdentifier); }

    // Format 0 is sent as ad_type "bar" and format 1 as "full_screen", as the tests below check.
    std::shared_ptr<RaVudAd> requestAd(RaVudDelegate& host, std::int32_t format = 0)
    {
        auto ad = RaVudAd::createWithAdFormat(format);
        ad->setDelegate(&host);
        ad->setAdDelegate(recorder);
        ad->request();
        return ad;
    }

    // The ad request that `host` makes, once the ad has reported.
    RecordedRequest adRequestOf(RaVudDelegate& host)
    {
        auto ad = requestAd(host);
        EXPECT_TRUE(recorder->waitForEvents());
        auto requests = network.requestsTo("/ad_source.php");
        // Exactly one ad request is expected; if there was none, an empty record is returned so
        // the caller's checks fail instead of indexing an empty vector.
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? RecordedRequest {} : requests.back();
    }

    static graphics::ImagePtr networkPicture(const std::string& path)
    {
        auto bytes = foundation::files::read(adnetwork::AdNetworkServer::sourceContentDirectory() / path);
        return bytes ? graphics::Image::decode(*bytes) : nullptr;
    }
};

TEST_F(RaVudAdRequestTest, AHostWithOnlyAPublisherIdSendsTheUnconditionalPairsAndLoadsOnce)
{
    for (bool withIdentifier : {true, false}) {
        SCOPED_TRACE(withIdentifier ? "device with an identifier" : "device without one");
        // The same request is checked on a device with an identifier and on one without.
        useDevice(withIdentifier ? std::optional(DeviceIdentifier) : std::nullopt);
        network.clearRequests();
        recorder->clear();
        testing_support::PublisherOnlyHost host;

        auto ad = requestAd(host);
        ASSERT_TRUE(recorder->waitForEvents());
        RunLoop::main().advanceBy(0);
        EXPECT_EQ(recorder->events, std::vector<std::string> {"adDidLoad"});
        // The recorder also keeps which ad sent each event, so this ties the report to this ad.
        EXPECT_EQ(recorder->senders.front(), ad.get());
        EXPECT_EQ(ad->state(), RaVudAdStateReady);
        EXPECT_TRUE(ad->readyForDisplay());

        auto requests = network.requestsTo("/ad_source.php");
        ASSERT_EQ(requests.size(), 1u);
        const auto& request = requests.front();
        // The pairs that are always sent; "isu" is added only when the device has an identifier.
        std::set<std::string> expected {"s", "f", "v", "ex", "client_sdk", "ad_type", "l"};
        if (withIdentifier)
            expected.insert("isu");
        EXPECT_EQ(keysOf(request), expected);
        // The publisher id of the default PublisherOnlyHost and fixed values of the client,
        // compared verbatim.
        EXPECT_EQ(request.parameter("s"), "c3d9e07b51a4f62");
        EXPECT_EQ(request.parameter("f"), "jsonp");
        EXPECT_EQ(request.parameter("v"), "05377693-mNHA-3374jh993llxik41");
        EXPECT_EQ(request.parameter("ex"), "1");
        EXPECT_EQ(request.parameter("client_sdk"), "1");
        EXPECT_EQ(request.parameter("ad_type"), "bar");
        EXPECT_EQ(request.parameter("l"), RaVudLocalizer::sharedLocalizer().preferredLanguage());
        EXPECT_EQ(request.method, "GET");

        EXPECT_EQ(request.header("User-Agent"), RaVudURLDownload::userAgent());
        if (withIdentifier) {
            EXPECT_EQ(request.parameter("isu"), DeviceIdentifier);
            EXPECT_EQ(request.header("X-RAVUD-ISU"), DeviceIdentifier);
        } else {
            // Without an identifier the header is left out entirely rather than sent empty.
            EXPECT_FALSE(request.header("X-RAVUD-ISU"));
        }
    }
}

TEST_F(RaVudAdRequestTest, TheFirstRequestFetchesTheStringsAndTheBrowserIconsBeforeTheAd)
{
    testing_support::PublisherOnlyHost host;
    auto ad = requestAd(host);
    // Right after request() the ad is already fetching browser icons, since none are cached yet.
    EXPECT_EQ(ad->state(), RaVudAdStateLoadingBrowserIcons);
    ASSERT_TRUE(recorder->waitForEvents());
    EXPECT_EQ(recorder->events, std::vector<std::string> {"adDidLoad"});

    // The strings file and the icons travel side by side; the ad request waits for the icons.
    std::vector<std::string> paths;
    for (const auto& request : network.requests())
        paths.push_back(request.path);
    // Four icons, the strings file and then the ad request make at least six requests.
    ASSERT_GE(paths.size(), 6u);
    // The first five requests finish in any order, so they are compared as a set.
    std::set<std::string> first(paths.begin(), paths.begin() + 5);
    EXPECT_EQ(first,
        (std::set<std::string> {"/static/iphone/i18n/20090402/"
                + RaVudLocalizer::sharedLocalizer().preferredLanguage() + ".strings",
            "/static/iphone/browser/back.png", "/static/iphone/browser/back_disable.png",
            "/static/iphone/browser/forward.png", "/static/iphone/browser/forward_disable.png"}));
    EXPECT_EQ(paths[5], "/ad_source.php");
    for (const char* name : {"back", "back_disable", "forward", "forward_disable"})
        EXPECT_TRUE(RaVudImageCache::sharedCache().imageIsInCache(name)) << name;

    // A second request of the same ad does nothing.
    ad->request();
    EXPECT_EQ(ad->state(), RaVudAdStateReady);
    // The second request() leaves a Ready ad unchanged, with the usable ad's "{()}" tail still in
    // its description.
    EXPECT_TRUE(ad->description().ends_with(", {()}>")) << ad->description();
}

TEST_F(RaVudAdRequestTest, BrowserIconsAreFetchedOnlyWhenMissingAndWanted)
{
    // Fresh in the cache: the ad request leaves at once.
    auto icon = networkPicture("static/iphone/browser/back.png");
    ASSERT_TRUE(icon);
    for (const char* name : {"back", "back_disable", "forward", "forward_disable"})
        RaVudImageCache::sharedCache().storeImage(*icon, name);
    testing_support::PublisherOnlyHost host;
    auto ad = requestAd(host);
    // With every icon in the cache, request() goes straight to RequestSent.
    EXPECT_EQ(ad->state(), RaVudAdStateRequestSent);
    ASSERT_TRUE(recorder->waitForEvents());
    EXPECT_EQ(network.countRequestsTo("/static/iphone/browser/"), 0u);
}

TEST_F(RaVudAdRequestTest, AHostWithoutTheEmbeddedBrowserGetsNoIcons)
{
    ScriptedHost host;
    // Without the embedded browser, no icon is fetched and none is stored in the cache.
    host.answers.useEmbeddedWebView = false;
    auto ad = requestAd(host);
    EXPECT_EQ(ad->state(), RaVudAdStateRequestSent);
    ASSERT_TRUE(recorder->waitForEvents());
    EXPECT_EQ(recorder->events, std::vector<std::string> {"adDidLoad"});
    EXPECT_EQ(network.countRequestsTo("/static/iphone/browser/"), 0u);
    EXPECT_FALSE(RaVudImageCache::sharedCache().imageIsInCache("back"));
}

TEST_F(RaVudAdRequestTest, AnIconThatFailsFailsTheAdBeforeTheRequest)
{
    struct Case {
        const char* name;
        testing_support::TestHttpServer::Reply reply;
    };
    const Case cases[] = {
        {"does not decode", testing_support::TestHttpServer::Reply::ok("GIF89a but not really")},
        {"not found", testing_support::TestHttpServer::Reply::withStatus(404)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing_support::TestHttpServer staticServer;
        // Points static downloads at this test server, replacing any earlier value, so each icon's
        // reply can be chosen.
        setenv("RAVUD_STATIC_SERVER", staticServer.url("").c_str(), 1);
        auto icon = networkPicture("static/iphone/browser/back.png")->encodePNG();
        using Reply = testing_support::TestHttpServer::Reply;
        // One icon is valid, the case's icon fails, and the last two never answer: the single
        // failure must end the ad without waiting for them.
        staticServer.route(
            "/static/iphone/browser/back.png", Reply::ok(std::string(foundation::stringView(icon))));
        staticServer.route("/static/iphone/browser/back_disable.png", testCase.reply);
        staticServer.route("/static/iphone/browser/forward.png", Reply::never());
        staticServer.route("/static/iphone/browser/forward_disable.png", Reply::never());
        recorder->clear();
        foundation::LogCapture log;
        testing_support::PublisherOnlyHost host;

        auto ad = requestAd(host);
        ASSERT_TRUE(recorder->waitForEvents());
        RunLoop::main().advanceBy(0);
        EXPECT_EQ(recorder->events, std::vector<std::string> {"adDidFailToLoad"});
        EXPECT_EQ(ad->state(), RaVudAdStateFailed);
        EXPECT_FALSE(ad->readyForDisplay());
        EXPECT_TRUE(ad->description().ends_with(", (null)>")) << ad->description();
        // The ad request is never sent once an icon has failed, and nothing is logged.
        EXPECT_EQ(network.countRequestsTo("/ad_source.php"), 0u);
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(RaVudAdRequestTest, TargetingPairsAreSentWhenTheHostGivesThem)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedHost&)> setUp;
        std::map<std::string, std::string> expected; // beyond the unconditional pairs
        std::vector<std::string> queryHolds; // as sent, before the server decodes it
    };
    using Text = std::optional<std::string>;
    const Case cases[] = {
        {"every value",
            [](ScriptedHost& host) {
                host.answers.postalCode = Text("10115");
                host.answers.areaCode = Text("030");
                host.answers.gender = Text("f");
                host.answers.dateOfBirth = std::optional(localDate(1980, 4, 2));
                host.answers.searchString = Text("pizza");
                host.answers.keywords = Text("music");
            },
            {{"d[pc]", "10115"}, {"d[ac]", "030"}, {"d[gender]", "f"}, {"d[dob]", "19800402"},
                {"search", "pizza"}, {"k", "music"}},
            {"d%5Bpc%5D=10115", "d%5Bdob%5D=19800402"}},
        {"implemented, answering nothing",
            [](ScriptedHost& host) {
                host.answers.postalCode = Text();
                host.answers.areaCode = Text();
                host.answers.gender = Text();
                host.answers.dateOfBirth = std::optional<foundation::Date>();
                host.answers.searchString = Text();
                host.answers.keywords = Text();
            },
            {}, {}},
        // The & travels unescaped, so the server reads two pairs.
        {"a space and an ampersand", [](ScriptedHost& host) { host.answers.keywords = Text("rock & roll"); },
            {{"k", "rock "}, {" roll", ""}}, {"k=rock%20&%20roll"}},
        {"text outside ASCII", [](ScriptedHost& host) { host.answers.keywords = Text("café"); },
            {{"k", "café"}}, {"k=caf%C3%A9"}},
        {"URI-excluded characters",
            [](ScriptedHost& host) { host.answers.searchString = Text("50% <off> \"now\"#1"); },
            {{"search", "50% <off> \"now\"#1"}}, {"search=50%25%20%3Coff%3E%20%22now%22%231"}},
        {"test mode", [](ScriptedHost& host) { host.answers.useTestAd = true; }, {{"m", "test"}}, {}},
        {"test mode with an action",
            [](ScriptedHost& host) {
                host.answers.useTestAd = true;
                host.answers.testAdAction = Text("call");
            },
            {{"m", "test"}, {"test_action", "call"}}, {}},
        {"an action without test mode",
            [](ScriptedHost& host) {
                host.answers.useTestAd = false;
                host.answers.testAdAction = Text("call");
            },
            {}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        network.clearRequests();
        recorder->clear();
        ScriptedHost host;
        // Turning off the embedded browser means no icons are fetched, so the ad request is sent
        // straight away.
        host.answers.useEmbeddedWebView = false;
        testCase.setUp(host);

        auto request = adRequestOf(host);
        auto parameters = request.parameters();
        // Removes the unconditional pairs, so only the targeting pairs are left to compare.
        for (const char* key : {"s", "f", "v", "ex", "client_sdk", "ad_type", "isu", "l"})
            parameters.erase(key);
        EXPECT_EQ(parameters, testCase.expected);
        for (const auto& piece : testCase.queryHolds)
            EXPECT_NE(request.query.value_or("").find(piece), std::string::npos) << *request.query;
        // The host is asked for its test action only when it answered true to useTestAd;
        // resultOr(false) treats a missing answer as false.
        bool askedForTestAction = std::count(host.calls.begin(), host.calls.end(), "testAdAction") > 0;
        EXPECT_EQ(askedForTestAction, host.answers.useTestAd.resultOr(false));
    }
}

TEST_F(RaVudAdRequestTest, LocationPairsFollowTheHostsPermissionAndItsOwnLocation)
{
    auto service = std::make_shared<location::SimulatedLocationService>(true);
    location::LocationService::setShared(service);
    auto& provider = RaVudLocationManager::sharedManager();
    // A fix of a minute ago: fresh, so the provider does not start the service for it.
    const foundation::Date fixTime {std::floor(foundation::Date::now().secondsSince1970) - 60 + 0.25};
    char fixTimeText[64];
    // Formats the fix time in the same "%f" form that the coord timestamp parameter is expected to
    // take.
    std::snprintf(fixTimeText, sizeof fixTimeText, "%f", fixTime.secondsSince1970);

    struct Case {
        const char* name;
        std::function<void(ScriptedHost&)> setUp;
        bool providerHasFix;
        bool servicesEnabled;
        std::optional<std::string> coordinate;
        std::optional<std::string> timestamp;
    };
    const Case cases[] = {
        {"not allowed (not implemented)", [](ScriptedHost&) {}, true, true, {}, {}},
        {"not allowed",
            [](ScriptedHost& host) {
                host.answers.mayAskForLocation = false;
                host.answers.location = std::optional(location::Location {1, 2, 10, {}});
            },
            true, true, {}, {}},
        {"the host's location",
            [](ScriptedHost& host) {
                host.answers.mayAskForLocation = true;
                host.answers.location = std::optional(location::Location {52.52, 13.405, 10, {}});
            },
            true, true, "52.520000,13.405000", {}},
        {"the host returns none",
            [](ScriptedHost& host) {
                host.answers.mayAskForLocation = true;
                host.answers.location = std::optional<location::Location>();
            },
            true, true, {}, {}},
        {"the provider's fix", [](ScriptedHost& host) { host.answers.mayAskForLocation = true; }, true, true,
            "48.856600,2.352200", std::string(fixTimeText)},
        {"the provider without a fix", [](ScriptedHost& host) { host.answers.mayAskForLocation = true; },
            false, true, {}, {}},
        {"the provider with services off", [](ScriptedHost& host) { host.answers.mayAskForLocation = true; },
            true, false, {}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        network.clearRequests();
        recorder->clear();
        // Resets the service for each case and notes its start count, so only the starts caused by
        // this request are counted.
        service->setLocationServicesEnabled(testCase.servicesEnabled);
        service->stopUpdatingLocation();
        int startsBefore = service->startCount();
        // Gives the provider a recent fix, or clears both its position and its time.
        provider.setLocationString(
            testCase.providerHasFix ? std::optional<std::string>("48.856600,2.352200") : std::nullopt);
        provider.setLastUpdated(testCase.providerHasFix ? std::optional(fixTime) : std::nullopt);
        ScriptedHost host;
        host.answers.useEmbeddedWebView = false;
        testCase.setUp(host);

        auto request = adRequestOf(host);
        EXPECT_EQ(request.parameter("d[coord]"), testCase.coordinate);
        EXPECT_EQ(request.parameter("d[coord_timestamp]"), testCase.timestamp);
        // The host's location is asked for only with its permission.
        bool asked = std::count(host.calls.begin(), host.calls.end(), "location") > 0;
        EXPECT_EQ(asked, host.answers.mayAskForLocation.resultOr(false));
        // The provider starts the service only when it may be asked and has no recent position.
        bool providerAsked = host.answers.mayAskForLocation.resultOr(false)
            && !host.answers.location.isImplemented() && testCase.servicesEnabled;
        // With permission, no location of the host's own and services enabled, the provider starts
        // the service exactly once when it has no fix.
        EXPECT_EQ(service->startCount() - startsBefore, providerAsked && !testCase.providerHasFix ? 1 : 0);
    }
}

TEST_F(RaVudAdRequestTest, FormatEndpointAndPublisherIdShapeTheRequestLine)
{
    {
        SCOPED_TRACE("full screen");
        testing_support::PublisherOnlyHost host;
        // Format 1 is sent as ad_type "full_screen".
        auto ad = requestAd(host, 1);
        ASSERT_TRUE(recorder->waitForEvents());
        EXPECT_EQ(network.requestsTo("/ad_source.php").back().parameter("ad_type"), "full_screen");
    }
    {
        SCOPED_TRACE("no publisher id: the query stays empty and the request is sent anyway");
        network.clearRequests();
        recorder->clear();
        // Without a publisher id the query is empty, yet the request still goes out.
        testing_support::PublisherOnlyHost host(std::nullopt);
        auto ad = requestAd(host);
        ASSERT_TRUE(recorder->waitForEvents());
        auto requests = network.requestsTo("/ad_source.php");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].query, "");
    }
    {
        SCOPED_TRACE("the host's endpoint");
        // The default ad server is set to a URL that refuses connections, so a successful load
        // proves that the host's endpoint was used.
        setenv("RAVUD_AD_SERVER", testing_support::TestHttpServer::refusingURL().c_str(), 1);
        network.clearRequests();
        recorder->clear();
        ScriptedHost host;
        host.answers.adserverEndpoint = std::optional(network.adRequestEndpoint());
        auto ad = requestAd(host);
        ASSERT_TRUE(recorder->waitForEvents());
        EXPECT_EQ(recorder->events, std::vector<std::string> {"adDidLoad"});
        auto requests = network.requestsTo("/ad_source.php");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].parameter("s"), "c3d9e07b51a4f62");
    }
    {
        SCOPED_TRACE("a host endpoint that names nothing");
        recorder->clear();
        foundation::LogCapture log;
        ScriptedHost host;
        // An endpoint answer that holds no value fails the ad before request() returns, and
        // nothing is logged.
        host.answers.adserverEndpoint = std::optional<std::string>();
        auto ad = requestAd(host);
        EXPECT_EQ(recorder->events, std::vector<std::string> {"adDidFailToLoad"});
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(RaVudAdQueryString, EscapesByTheURIRuleAndKeepsReservedCharacters)
{
    // An empty dictionary gives an empty string, and a single pair gives "key=value".
    EXPECT_EQ(RaVudAd::queryStringFromDictionary({}), "");
    EXPECT_EQ(RaVudAd::queryStringFromDictionary({{"s", "abc"}}), "s=abc");
    // Brackets are escaped while commas, & and = stay as they are, so a value containing "&c=d"
    // reads back as an extra pair.
    EXPECT_EQ(RaVudAd::queryStringFromDictionary({{"d[coord]", "1.5,2.5"}, {"k", "a b&c=d"}}),
        "d%5Bcoord%5D=1.5,2.5&k=a%20b&c=d");
    // Unreserved and reserved URI characters pass through unescaped.
    EXPECT_EQ(RaVudAd::queryStringFromDictionary({{"x", "-_.!~*'();/?:@&=+$,"}}), "x=-_.!~*'();/?:@&=+$,");
    // Excluded characters, a tab and DEL are escaped as uppercase hex.
    EXPECT_EQ(RaVudAd::queryStringFromDictionary({{"x", "\"#%<>[]{}\\^`|\t\x7f"}}),
        "x=%22%23%25%3C%3E%5B%5D%7B%7D%5C%5E%60%7C%09%7F");
    // Non-ASCII keys and values are escaped byte by byte from their UTF-8 form.
    EXPECT_EQ(RaVudAd::queryStringFromDictionary({{"wörd", "日本"}}), "w%C3%B6rd=%E6%97%A5%E6%9C%AC");
}

} // namespace
