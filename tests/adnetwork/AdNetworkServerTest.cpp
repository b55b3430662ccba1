/*
 * Tests the fake ad network server in this process through LocalAdNetwork, with HttpFetch as its
 * client. The tests cover the ad rotation, test mode and per-ad publisher ids, click replies,
 * pixels, fault modes chosen by publisher id, held requests, redirects, the request record, static
 * files and raw malformed requests. Each test gets a fresh fixture with its own network and
 * client, and several tests depend on the rotation starting at the first ad. get builds URLs with
 * network.url; adReply and adReplyFor request /ad_source.php and parse the body without throwing.
 * expectUsableReply holds the shape every normal ad reply must have.
 */
#include "tests/adnetwork/HttpFetch.h"
#include "tests/support/LocalAdNetwork.h"

#include "adclient/net/RaVudDeployment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>

using adnetwork::AdNetworkServer;
using adnetwork::FaultMode;
using adnetwork::FixtureAd;
using foundation::RunLoop;
using testing_support::HttpFetch;
using testing_support::HttpReply;
using testing_support::HttpRequest;
using testing_support::LocalAdNetwork;
using Json = nlohmann::json;

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& body)
{
    // A view of the string's bytes, valid only while body lives, for graphics::Image::decode.
    return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
}

Json parsed(const std::string& body)
{
    // With exceptions off, text that is not JSON gives a discarded value, which the fault checks
    // test with is_discarded.
    return Json::parse(body, nullptr, false);
}

class AdNetworkServerTest : public testing::Test {
protected:
    LocalAdNetwork network;
    HttpFetch http;

    HttpReply get(const std::string& pathAndQuery) { return http.get(network.url(pathAndQuery)); }

    Json adReply(const std::string& query)
    {
        auto reply = get("/ad_source.php?" + query);
        // A wrong status fails the test, yet the body is still parsed and returned.
        EXPECT_EQ(reply.status, 200u) << query;
        return parsed(reply.body);
    }

    Json adReplyFor(FaultMode mode, const std::string& more = "")
    {
        // publisherIdFor gives the s value that selects a fault mode; more is appended as it is,
        // so it must start with "&".
        return adReply("s=" + LocalAdNetwork::publisherIdFor(mode) + more);
    }
};

// While a LocalAdNetwork lives, RaVudDeployment's ad endpoint and static base point at it; once it
// is gone, RAVUD_AD_SERVER has its earlier value again and RAVUD_STATIC_SERVER is unset again.
TEST(LocalAdNetworkTest, PointsTheClientAtItselfWhileItRuns)
{
    setenv("RAVUD_AD_SERVER", "http://example.com:1", 1);
    unsetenv("RAVUD_STATIC_SERVER");
    {
        LocalAdNetwork network;
        EXPECT_EQ(RaVudDeployment::adRequestEndpoint(), network.adRequestEndpoint());
        EXPECT_EQ(RaVudDeployment::staticContentBaseURL(), network.baseURL());
    }
    EXPECT_STREQ(std::getenv("RAVUD_AD_SERVER"), "http://example.com:1");
    EXPECT_EQ(std::getenv("RAVUD_STATIC_SERVER"), nullptr);
}

// What a client needs of every ad reply: the required keys, all strings, and a click URL here.
void expectUsableReply(const Json& reply, const FixtureAd& ad, const std::string& clickURL)
{
    SCOPED_TRACE(ad.id);
    ASSERT_TRUE(reply.is_object());
    // Key "6" must carry the action, "url" the target and "jsonp_url" the click URL; "18" and "8"
    // appear exactly when the ad has an icon and a title.
    EXPECT_EQ(reply.value("6", ""), ad.action);
    EXPECT_EQ(reply.value("url", ""), ad.target);
    EXPECT_EQ(reply.value("jsonp_url", ""), clickURL);
    EXPECT_EQ(reply.contains("18"), ad.icon.has_value());
    EXPECT_EQ(reply.contains("8"), ad.title.has_value());
    // Banners carry banner, cpm_url and tracking_pixel and no "204"; text ads carry their picture
    // path as "204" and their text.
    if (ad.isBanner()) {
        EXPECT_EQ(reply.value("banner", ""), *ad.banner);
        EXPECT_FALSE(reply.contains("204"));
        EXPECT_EQ(reply.value("cpm_url", ""), ad.cpmURL.value_or(""));
        EXPECT_EQ(reply.value("tracking_pixel", ""), ad.trackingPixel.value_or(""));
    } else {
        EXPECT_EQ(reply.value("204", ""), *ad.picture);
        EXPECT_EQ(reply.value("text", ""), *ad.text);
    }
    for (const auto& [key, value] : reply.items())
        EXPECT_TRUE(value.is_string()) << key;
}

// Two full rounds in catalog order show that the rotation wraps to the first ad; each click URL is
// /click/ plus the ad id, keeping the same s value.
TEST_F(AdNetworkServerTest, ServesEveryAdInTurnAndStartsOver)
{
    const auto& ads = network.catalog().ads();
    ASSERT_GE(ads.size(), 10u);
    for (std::size_t round = 0; round < 2; ++round) {
        for (const auto& ad : ads) {
            Json reply = adReply("s=c3d9e07b51a4f62&f=jsonp&ad_type=bar");
            expectUsableReply(reply, ad, network.url("/click/" + ad.id + "?s=c3d9e07b51a4f62"));
        }
    }
}

// Checks the fixtures themselves, for other tests and clients to rely on: a text ad for each
// action, ads with and without icon and title for four actions, and at least two banners, each
// with both pixels.
TEST_F(AdNetworkServerTest, FixturesHoldTextAdsOfEveryActionWithAndWithoutIconAndTitleAndBannersWithPixels)
{
    for (const char* action : {"url", "canvas", "call", "contact", "app"}) {
        SCOPED_TRACE(action);
        auto ads = network.catalog().withAction(action);
        auto textAds = std::count_if(ads.begin(), ads.end(), [](auto* ad) { return !ad->isBanner(); });
        EXPECT_GE(textAds, 1);
    }
    for (const char* action : {"url", "canvas", "call", "contact"}) {
        SCOPED_TRACE(action);
        auto ads = network.catalog().withAction(action);
        EXPECT_TRUE(std::any_of(ads.begin(), ads.end(), [](auto* ad) { return ad->icon && ad->title; }));
        EXPECT_TRUE(std::any_of(ads.begin(), ads.end(), [](auto* ad) { return !ad->icon && !ad->title; }));
    }
    int banners = 0;
    for (const auto& ad : network.catalog().ads()) {
        if (ad.isBanner()) {
            ++banners;
            EXPECT_TRUE(ad.cpmURL && ad.trackingPixel) << ad.id;
        }
    }
    EXPECT_GE(banners, 2);
    auto canvasAds = network.catalog().withAction("canvas");
    // A title with an apostrophe is among the canvas ads, to exercise quoting.
    EXPECT_TRUE(std::any_of(canvasAds.begin(), canvasAds.end(), [](auto* ad) {
        return ad->title && ad->title->find('\'') != std::string::npos;
    })) << "one canvas title has an apostrophe";
}

TEST_F(AdNetworkServerTest, TestModePicksTheAdsOfTheTestActionInTurn)
{
    for (const char* action : {"url", "canvas", "call", "contact", "app"}) {
        SCOPED_TRACE(action);
        // As many test-mode requests as there are ads of the action give each of them once, in
        // catalog order.
        for (const FixtureAd* ad : network.catalog().withAction(action)) {
            Json reply = adReply(std::string("s=pub&m=test&test_action=") + action);
            expectUsableReply(reply, *ad, network.url("/click/" + ad->id + "?s=pub"));
        }
    }
    // Test mode kept its own turns: the plain rotation still starts at the first ad.
    EXPECT_EQ(adReply("s=pub").value("6", ""), network.catalog().ads()[0].action);
}

// A publisher id made from an ad id always gives that ad, even in test mode with a test_action
// that names another action.
TEST_F(AdNetworkServerTest, PublisherIdNamingAnAdAlwaysGetsThatAd)
{
    for (int i = 0; i < 2; ++i) {
        for (const auto& ad : network.catalog().ads()) {
            std::string publisherId = LocalAdNetwork::publisherIdForAd(ad.id);
            expectUsableReply(adReply("s=" + publisherId + "&m=test&test_action=call"), ad,
                network.url("/click/" + ad.id + "?s=" + publisherId));
        }
    }
    const auto& first = network.catalog().ads()[0];
    // The named requests did not move the plain rotation, so the unknown id falls back to the
    // first ad.
    EXPECT_EQ(
        adReply("s=ad-nosuchad").value("jsonp_url", ""), network.url("/click/" + first.id + "?s=ad-nosuchad"))
        << "an unknown ad id gets the next ad in turn";
}

TEST_F(AdNetworkServerTest, TestActionCountsOnlyInTestModeAndAnUnknownOneServesTheNextInTurn)
{
    const auto& ads = network.catalog().ads();
    // Without m=test the test_action is ignored, so this takes ads[0] from the plain rotation and
    // moves it on; the unknown action in test mode then gets ads[1].
    Json first = adReply("s=pub&test_action=contact");
    EXPECT_EQ(first.value("jsonp_url", ""), network.url("/click/" + ads[0].id + "?s=pub"));
    Json second = adReply("s=pub&m=test&test_action=nosuchaction");
    EXPECT_EQ(second.value("jsonp_url", ""), network.url("/click/" + ads[1].id + "?s=pub"));
}

TEST_F(AdNetworkServerTest, ClickRepliesCarryWhatEachActionNeeds)
{
    for (const auto& ad : network.catalog().ads()) {
        SCOPED_TRACE(ad.id);
        HttpReply click = get("/click/" + ad.id + "?s=pub");
        ASSERT_EQ(click.status, 200u);
        Json reply = parsed(click.body);
        ASSERT_TRUE(reply.is_object());
        // The click reply must equal the ad's clickReply JSON exactly.
        EXPECT_EQ(reply, Json::parse(ad.clickReply));

        // url, canvas and app ads redirect to a page under /canvas/ for canvas and /landing/
        // otherwise, and that page must be HTML; call redirects to a tel: URL.
        if (ad.action == "url" || ad.action == "canvas" || ad.action == "app") {
            ASSERT_TRUE(ad.redirectURL);
            std::string folder = ad.action == "canvas" ? "/canvas/" : "/landing/";
            EXPECT_TRUE(ad.redirectURL->starts_with(network.url(folder))) << *ad.redirectURL;
            HttpReply page = http.get(*ad.redirectURL);
            EXPECT_EQ(page.status, 200u);
            EXPECT_NE(page.body.find("<title>"), std::string::npos);
        } else if (ad.action == "call") {
            ASSERT_TRUE(ad.redirectURL);
            EXPECT_TRUE(ad.redirectURL->starts_with("tel:"));
            ASSERT_TRUE(ad.acquisitionURL);
        } else if (ad.action == "contact") {
            EXPECT_FALSE(ad.redirectURL);
            ASSERT_TRUE(ad.acquisitionURL);
            ASSERT_TRUE(ad.contact);
            EXPECT_FALSE(ad.contact->organization.empty());
            EXPECT_FALSE(ad.contact->phoneNumbers.empty());
        }
        // Any acquisition URL must answer with a GIF.
        if (ad.acquisitionURL) {
            EXPECT_EQ(http.get(*ad.acquisitionURL).header("Content-Type"), "image/gif");
        }
    }

    // One contact carries every part of a card, with a picture that decodes.
    const FixtureAd& full = network.firstAdWithAction("contact");
    // The first contact ad must have emails, one address with every part, links, a note and a
    // picture that decodes.
    ASSERT_TRUE(full.contact);
    const auto& card = *full.contact;
    EXPECT_FALSE(card.emails.empty());
    ASSERT_EQ(card.addresses.size(), 1u);
    for (const char* part : {"Street", "City", "State", "ZIP", "Country", "CountryCode"})
        EXPECT_TRUE(card.addresses.begin()->second.contains(part)) << part;
    EXPECT_FALSE(card.links.empty());
    EXPECT_TRUE(card.note);
    ASSERT_TRUE(card.image);
    EXPECT_TRUE(graphics::Image::decode(bytesOf(http.get(*card.image).body)));
}

TEST_F(AdNetworkServerTest, AClickOfAnUnknownAdIsNotFound)
{
    EXPECT_EQ(get("/click/no-such-ad").status, 404u);
    // An empty ad id is also not found.
    EXPECT_EQ(get("/click/").status, 404u);
}

TEST_F(AdNetworkServerTest, AcquisitionAndPixelsAnswerWithOnePixelAndAreRecorded)
{
    // Both of the banner's pixel URLs and an acquisition URL answer with a 1 by 1 GIF; the
    // record's count of 2 under /pixel/ shows both banner pixels lie there.
    const FixtureAd& banner = network.ad("bank-banner");
    for (const std::string& url :
        {*banner.cpmURL, *banner.trackingPixel, network.url("/acquisition/pizza")}) {
        SCOPED_TRACE(url);
        HttpReply reply = http.get(url);
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.header("Content-Type"), "image/gif");
        auto pixel = graphics::Image::decode(bytesOf(reply.body));
        ASSERT_TRUE(pixel);
        EXPECT_EQ(pixel->pixelWidth(), 1);
        EXPECT_EQ(pixel->pixelHeight(), 1);
    }
    EXPECT_EQ(network.countRequestsTo("/pixel/"), 2u);
    EXPECT_EQ(network.requestsTo("/acquisition/pizza").size(), 1u);
}

// Expected status of a fault and an optional check of its body; check stays empty when only the
// status matters.
struct ReplyFault {
    FaultMode mode;
    unsigned status;
    std::function<void(const std::string& body)> check;
};

TEST_F(AdNetworkServerTest, AdRequestFaultsChosenByPublisherId)
{
    // Each mode is reached by its publisher id and either breaks the body (empty, not JSON, an
    // array, missing keys, non-string values, no click URL, too large) or answers with 404 or 500.
    const ReplyFault faults[] = {
        {FaultMode::EmptyBody, 200, [](const std::string& body) { EXPECT_TRUE(body.empty()); }},
        {FaultMode::NotJSON, 200,
            [](const std::string& body) {
                EXPECT_FALSE(body.empty());
                EXPECT_TRUE(parsed(body).is_discarded());
            }},
        {FaultMode::JSONArray, 200,
            [](const std::string& body) {
                Json reply = parsed(body);
                ASSERT_TRUE(reply.is_array());
                EXPECT_TRUE(reply[0].contains("6"));
            }},
        {FaultMode::MissingKeys, 200,
            [](const std::string& body) {
                Json reply = parsed(body);
                ASSERT_TRUE(reply.is_object());
                for (const char* key : {"6", "url", "204", "banner"})
                    EXPECT_FALSE(reply.contains(key)) << key;
                EXPECT_TRUE(reply.contains("text"));
            }},
        {FaultMode::NonStringValues, 200,
            [](const std::string& body) {
                Json reply = parsed(body);
                ASSERT_TRUE(reply.is_object());
                for (const char* key : {"text", "6", "18", "8", "204", "url", "jsonp_url"}) {
                    ASSERT_TRUE(reply.contains(key)) << key;
                    EXPECT_FALSE(reply[key].is_string()) << key;
                }
            }},
        {FaultMode::NotFound, 404, nullptr},
        {FaultMode::ServerError, 500, nullptr},
        {FaultMode::OversizedBody, 200,
            [](const std::string& body) {
                // More than 16 MiB, that is 16 × 1024 × 1024 = 16777216 bytes, yet still a
                // well-formed ad.
                EXPECT_GT(body.size(), 16u * 1024 * 1024);
                Json reply = parsed(body);
                ASSERT_TRUE(reply.is_object()) << "still a well-formed ad, only too large";
                EXPECT_TRUE(reply["6"].is_string());
            }},
        {FaultMode::NoClickURL, 200,
            [](const std::string& body) {
                Json reply = parsed(body);
                EXPECT_TRUE(reply.contains("6"));
                EXPECT_FALSE(reply.contains("jsonp_url"));
            }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(LocalAdNetwork::publisherIdFor(fault.mode));
        HttpReply reply = get("/ad_source.php?s=" + LocalAdNetwork::publisherIdFor(fault.mode) + "&f=jsonp");
        EXPECT_EQ(reply.status, fault.status);
        if (fault.check)
            fault.check(reply.body);
    }
}

TEST_F(AdNetworkServerTest, PictureFaultsGiveAValidAdWhosePictureFails)
{
    // The ad reply is valid; only the picture it names fails: 200 with image/png, but bytes that
    // do not decode.
    Json badPicture = adReplyFor(FaultMode::UndecodablePicture);
    HttpReply picture = get(badPicture.value("204", ""));
    EXPECT_EQ(picture.status, 200u);
    EXPECT_EQ(picture.header("Content-Type"), "image/png");
    EXPECT_FALSE(graphics::Image::decode(bytesOf(picture.body)));

    // Here the picture decodes and the icon named "undecodable" is the file that fails.
    Json badIcon = adReplyFor(FaultMode::UndecodableIcon);
    EXPECT_EQ(badIcon.value("18", ""), "undecodable");
    EXPECT_TRUE(graphics::Image::decode(bytesOf(get(badIcon.value("204", "")).body)));
    HttpReply icon = get("/static/iphone/img/undecodable.png");
    EXPECT_EQ(icon.status, 200u);
    EXPECT_FALSE(graphics::Image::decode(bytesOf(icon.body)));

    Json missing = adReplyFor(FaultMode::MissingPicture);
    // The picture path of MissingPicture is not found at all.
    EXPECT_EQ(get(missing.value("204", "")).status, 404u);
}

TEST_F(AdNetworkServerTest, PictureFaultsReachBannersToo)
{
    // The banners are last in turn; skip to the first of them.
    const auto& ads = network.catalog().ads();
    auto firstBanner
        = std::find_if(ads.begin(), ads.end(), [](const FixtureAd& ad) { return ad.isBanner(); });
    // Plain requests move the shared rotation to the first banner, so the fault request that
    // follows gets a banner.
    for (auto ad = ads.begin(); ad != firstBanner; ++ad)
        adReply("s=pub");
    Json reply = adReplyFor(FaultMode::UndecodablePicture);
    ASSERT_TRUE(reply.contains("banner"));
    EXPECT_FALSE(graphics::Image::decode(bytesOf(http.get(reply.value("banner", "")).body)));
}

TEST_F(AdNetworkServerTest, ClickFaultsShowInTheClickRequestOfAValidAd)
{
    // The ad reply is valid; each fault shows only when its click URL is fetched, and test mode
    // with test_action=url makes the ad one that redirects.
    const ReplyFault faults[] = {
        {FaultMode::ClickEmptyBody, 200, [](const std::string& body) { EXPECT_TRUE(body.empty()); }},
        {FaultMode::ClickNotJSON, 200,
            [](const std::string& body) { EXPECT_TRUE(parsed(body).is_discarded()); }},
        {FaultMode::ClickNotFound, 404, nullptr},
        {FaultMode::ClickWithoutRedirect, 200,
            [](const std::string& body) {
                Json reply = parsed(body);
                ASSERT_TRUE(reply.is_object());
                EXPECT_FALSE(reply.contains("redirect_url"));
            }},
        {FaultMode::ClickNonStringRedirect, 200,
            [](const std::string& body) { EXPECT_TRUE(parsed(body)["redirect_url"].is_number()); }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(LocalAdNetwork::publisherIdFor(fault.mode));
        Json ad = adReplyFor(fault.mode, "&m=test&test_action=url");
        EXPECT_EQ(ad.value("6", ""), "url");
        HttpReply click = http.get(ad.value("jsonp_url", ""));
        EXPECT_EQ(click.status, fault.status);
        if (fault.check)
            fault.check(click.body);
    }
}

TEST_F(AdNetworkServerTest, HeldRepliesNeverComeAndDoNotBlockOthers)
{
    // Three requests are held: an ad request, the click of an ad whose clicks never answer, and
    // the page /landing/pending; the test waits until the server counts all three.
    auto held = http.start(
        network.url("/ad_source.php?s=" + LocalAdNetwork::publisherIdFor(FaultMode::NeverAnswers)));
    Json clickAd = adReplyFor(FaultMode::ClickNeverAnswers);
    auto heldClick = http.start(clickAd.value("jsonp_url", ""));
    auto heldPage = http.start(network.url("/landing/pending"));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return network.heldRequestCount() == 3; }, 10));

    // A normal request is still answered while the others stay held, and none of the three has
    // finished.
    EXPECT_EQ(get("/ad_source.php?s=pub").status, 200u);
    EXPECT_FALSE(held->done || heldClick->done || heldPage->done);

    // A client that gives up lets go of its held request.
    http.cancelAll();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return network.heldRequestCount() == 0; }, 10));
}

TEST_F(AdNetworkServerTest, HeldRepliesEndWhenTheServerGoes)
{
    std::string error;
    // A server of its own, started with default options, so destroying it does not touch the
    // fixture's network.
    auto server = AdNetworkServer::start({}, error);
    ASSERT_TRUE(server) << error;
    auto held = http.start(server->baseURL() + "/ad_source.php?s=fault-never");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return server->heldRequestCount() == 1; }, 10));
    // Destroying the server must end the held request, which the client sees as an error.
    server.reset();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return held->done; }, 10));
    EXPECT_TRUE(held->error);
}

TEST_F(AdNetworkServerTest, RedirectChainEndsInAValidAdAndTheLoopNeverEnds)
{
    // The fault answers with redirects through /redirect/2, /1 and /0 to a valid ad; every hop is
    // recorded and keeps s=fault-redirect.
    HttpReply chained = get("/ad_source.php?s=" + LocalAdNetwork::publisherIdFor(FaultMode::RedirectChain));
    EXPECT_EQ(chained.status, 200u);
    EXPECT_TRUE(parsed(chained.body).contains("6"));
    std::vector<std::string> hops;
    for (const auto& request : network.requests())
        hops.push_back(request.path);
    EXPECT_EQ(
        hops, (std::vector<std::string> {"/ad_source.php", "/redirect/2", "/redirect/1", "/redirect/0"}));
    for (const auto& request : network.requests())
        EXPECT_EQ(request.parameter("s"), "fault-redirect");

    HttpRequest once;
    once.followRedirects = false;
    // Without following, the first answer is the 302 itself.
    HttpReply first = http.fetch(network.url("/ad_source.php?s=fault-redirect"), once);
    EXPECT_EQ(first.status, 302u);

    HttpReply loop = get("/ad_source.php?s=" + LocalAdNetwork::publisherIdFor(FaultMode::RedirectLoop));
    // A loop never reaches an ad, so the client ends with an error.
    EXPECT_TRUE(loop.error);
}

TEST_F(AdNetworkServerTest, RecordsMethodPathQueryHeadersAndTime)
{
    // Seconds since the epoch, since g_get_real_time gives microseconds; the recorded time must
    // lie between the two, with one second of slack either way.
    double before = static_cast<double>(g_get_real_time()) / 1e6;
    HttpRequest request;
    request.headers = {{"USER-AGENT", "Mozilla/5.0 (test)"}, {"X-RAVUD-ISU", "abc123"}};
    // The query keeps its raw form in the record; %5B and %5D decode to d[coord], and the raw "&"
    // inside the value of k ends it, so k is "rock ".
    http.fetch(network.url("/ad_source.php?s=pub&d%5Bcoord%5D=1.5,2.5&k=rock%20&%20roll"), request);
    double after = static_cast<double>(g_get_real_time()) / 1e6;

    auto requests = network.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& recorded = requests[0];
    EXPECT_EQ(recorded.method, "GET");
    EXPECT_EQ(recorded.path, "/ad_source.php");
    EXPECT_EQ(recorded.query, "s=pub&d%5Bcoord%5D=1.5,2.5&k=rock%20&%20roll");
    EXPECT_EQ(recorded.parameter("d[coord]"), "1.5,2.5");
    EXPECT_EQ(recorded.parameter("k"), "rock ");
    // Header names are matched without regard to case.
    EXPECT_EQ(recorded.header("user-agent"), "Mozilla/5.0 (test)");
    EXPECT_EQ(recorded.header("X-RAVUD-ISU"), "abc123");
    EXPECT_GE(recorded.time, before - 1);
    EXPECT_LE(recorded.time, after + 1);
}

TEST_F(AdNetworkServerTest, RecordIsReadAsJSONLinesAndCleared)
{
    get("/ad_source.php?s=one");
    get("/static/iphone/canvas.html");
    get("/ad_source.php?s=two");

    // One JSON line per recorded request; reading the record is not recorded, so three lines come
    // back.
    HttpReply all = get("/_requests");
    EXPECT_EQ(all.status, 200u);
    std::vector<Json> lines;
    std::istringstream stream(all.body);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(Json::parse(line));
    ASSERT_EQ(lines.size(), 3u) << "reading the record is not recorded";
    EXPECT_EQ(lines[0]["path"], "/ad_source.php");
    EXPECT_EQ(lines[0]["query"], "s=one");
    EXPECT_EQ(lines[0]["parameters"]["s"], "one");
    EXPECT_EQ(lines[1]["path"], "/static/iphone/canvas.html");
    // A request without a query records query as null.
    EXPECT_TRUE(lines[1]["query"].is_null());
    EXPECT_LT(lines[0]["sequence"], lines[2]["sequence"]);
    EXPECT_TRUE(lines[2]["headers"].contains("Host"));
    EXPECT_TRUE(lines[2]["time"].is_string());

    // The path filter keeps only the two ad requests.
    HttpReply filtered = get("/_requests?path=/ad_source.php");
    EXPECT_EQ(std::count(filtered.body.begin(), filtered.body.end(), '\n'), 2);

    // Clearing needs POST; GET is refused with 405 and POST answers 204 with an empty record after
    // it.
    EXPECT_EQ(get("/_requests/clear").status, 405u);
    HttpRequest clear;
    clear.method = "POST";
    EXPECT_EQ(http.fetch(network.url("/_requests/clear"), clear).status, 204u);
    EXPECT_TRUE(network.requests().empty());
    EXPECT_TRUE(get("/_requests").body.empty());
}

TEST_F(AdNetworkServerTest, ServesStaticContentWithItsTypeAndNothingOutsideIt)
{
    struct Case {
        std::string path;
        unsigned status;
        std::string type;
    };
    // Types come from the file extension. A strings file that is not there, parent steps raw or
    // escaped, files outside the static folders and hidden files all give 404.
    const Case cases[] = {
        {"/static/iphone/canvas.html", 200, "text/html; charset=utf-8"},
        {"/static/iphone/browser/back.png", 200, "image/png"},
        {"/static/iphone/i18n/20090402/fr.strings", 200, "text/plain; charset=utf-8"},
        {"/static/iphone/i18n/20090402/en.strings", 404, ""},
        {"/landing/", 200, "text/html; charset=utf-8"},
        {"/static/iphone/../../fixtures.jsonc", 404, ""},
        {"/static/%2e%2e/fixtures.jsonc", 404, ""},
        {"/fixtures.jsonc", 404, ""},
        {"/static/iphone/.hidden", 404, ""},
        {"/nothing/here", 404, ""},
    };
    for (const auto& check : cases) {
        SCOPED_TRACE(check.path);
        HttpReply reply = get(check.path);
        EXPECT_EQ(reply.status, check.status);
        if (!check.type.empty()) {
            EXPECT_EQ(reply.header("Content-Type"), check.type);
        }
    }
    HttpRequest head;
    head.method = "HEAD";
    // HEAD answers like GET, but with no body.
    HttpReply headers = http.fetch(network.url("/static/iphone/canvas.html"), head);
    EXPECT_EQ(headers.status, 200u);
    EXPECT_TRUE(headers.body.empty());
}

TEST_F(AdNetworkServerTest, AFailingPageDropsTheConnection)
{
    // This page makes the server drop the connection, which the client sees as an error; the
    // server goes on serving.
    HttpReply reply = get("/landing/fails");
    EXPECT_TRUE(reply.error);
    EXPECT_EQ(get("/ad_source.php?s=pub").status, 200u) << "the server goes on";
}

// Clients that hang up after their reply leave nothing open in the server, however many come.
TEST_F(AdNetworkServerTest, ClientsThatHangUpLeaveNoConnectionOpen)
{
    // Counts the open descriptors of this process, which include the in-process server's sockets;
    // it reads /proc, so it needs Linux.
    auto openFiles = [] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    };
    // One request before counting, so anything it opens for good is already part of before.
    EXPECT_EQ(get("/ad_source.php?s=pub").status, 200u);
    std::size_t before = openFiles();
    for (int client = 0; client < 30; ++client) {
        // Each client makes a normal request and a 404 fault before it is destroyed.
        testing_support::HttpFetch hangingUp; // its connection closes when it goes
        EXPECT_EQ(hangingUp.get(network.url("/ad_source.php?s=pub")).status, 200u);
        EXPECT_EQ(hangingUp.get(network.url("/ad_source.php?s=fault-404")).status, 404u);
    }
    // The server may close its side only later, so the test waits up to 5 s for the count to drop.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return openFiles() <= before; }, 5))
        << openFiles() - before << " connections left open";
}

TEST_F(AdNetworkServerTest, IndexPageListsTheAdsAndTheFaultModes)
{
    HttpReply index = get("/");
    EXPECT_EQ(index.status, 200u);
    // Every fault mode's publisher id and every ad id must appear on the index page.
    for (const auto& info : adnetwork::allFaultModes())
        EXPECT_NE(index.body.find(info.publisherId), std::string::npos) << info.publisherId;
    for (const auto& ad : network.catalog().ads())
        EXPECT_NE(index.body.find(ad.id), std::string::npos) << ad.id;
}

// Sends raw bytes, as a broken or hostile client would, and returns whatever comes back.
std::string sendRaw(const LocalAdNetwork& network, const std::string& bytes)
{
    GSocketClient* client = g_socket_client_new();
    // A blocking connect to the server's port; with no connection the answer is a fixed marker,
    // not an empty string.
    GSocketConnection* connection = g_socket_client_connect_to_host(
        client, "127.0.0.1", static_cast<guint16>(network.port()), nullptr, nullptr);
    g_object_unref(client);
    if (!connection)
        return "(no connection)";
    GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    g_output_stream_write_all(output, bytes.data(), bytes.size(), nullptr, nullptr, nullptr);
    // Closes only the writing side, so the server sees the end of the request yet can still
    // answer.
    g_socket_shutdown(g_socket_connection_get_socket(connection), false, true, nullptr);
    // Reads until the server closes the connection.
    struct Reading {
        GInputStream* input;
        GCancellable* cancellable;
        std::string answer;
        char buffer[4096];
        bool ended = false;
        // Each read schedules the next from its callback until a read gives 0 at the end of the
        // stream or less on error.
        static void next(Reading* reading)
        {
            g_input_stream_read_async(reading->input, reading->buffer, sizeof reading->buffer,
                G_PRIORITY_DEFAULT, reading->cancellable, arrived, reading);
        }
        static void arrived(GObject*, GAsyncResult* result, void* data)
        {
            auto* reading = static_cast<Reading*>(data);
            gssize read = g_input_stream_read_finish(reading->input, result, nullptr);
            if (read <= 0) {
                reading->ended = true;
                return;
            }
            reading->answer.append(reading->buffer, static_cast<std::size_t>(read));
            next(reading);
        }
    } reading {g_io_stream_get_input_stream(G_IO_STREAM(connection)), g_cancellable_new(), {}, {}};
    Reading::next(&reading);
    // If the server keeps the connection open, the read is cancelled and awaited, since its
    // callback writes into reading, which lives on this stack.
    if (!RunLoop::main().runUntil([&] { return reading.ended; }, 10)) {
        ADD_FAILURE() << "the server kept the connection open";
        g_cancellable_cancel(reading.cancellable);
        RunLoop::main().runUntil([&] { return reading.ended; }, 10);
    }
    g_object_unref(reading.cancellable);
    std::string answer = reading.answer;
    g_object_unref(connection);
    return answer;
}

TEST_F(AdNetworkServerTest, OddRequestsGetAnAnswerAndLeaveTheRecordReadable)
{
    struct Case {
        const char* name;
        std::string bytes;
        // The status is searched in the first line of the answer only; an empty answer fails any
        // expected status.
        const char* status; // in the answer's status line; none: any answer, or the connection closed
    };
    // The bytes break UTF-8, escapes, size limits, method or HTTP itself; the 64 KiB query only
    // has to leave the server working.
    const Case cases[] = {
        {"escapes of bytes that are not UTF-8",
            "GET /ad_source.php?s=%FF%FE&k=%C3%28 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", " 200 "},
        {"a header that is not UTF-8",
            "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-Odd: \xc3\x28\xff\r\n\r\n", " 200 "},
        {"broken escapes", "GET /ad_source.php?s=%zz%4 HTTP/1.1\r\nHost: x\r\n\r\n", " 400 "},
        {"a body too large",
            "POST /_requests/clear HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\nxx", " 413 "},
        {"a body of unknown length",
            "POST /_requests/clear HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
            " 413 "},
        {"an unknown method", "BREW /ad_source.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
            " 405 "},
        {"not HTTP at all", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", " 400 "},
        {"a query of 64 KiB",
            "GET /ad_source.php?s=" + std::string(64 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", nullptr},
    };
    for (const auto& odd : cases) {
        SCOPED_TRACE(odd.name);
        std::string answer = sendRaw(network, odd.bytes);
        if (odd.status) {
            EXPECT_NE(answer.substr(0, answer.find('\r')).find(odd.status), std::string::npos)
                << answer.substr(0, 80);
        }
    }
    // Both refused POSTs to /_requests/clear were recorded, the one too large and the chunked one.
    EXPECT_EQ(network.countRequestsTo("/_requests/clear"), 2u) << "refused requests are recorded too";
    HttpReply record = get("/_requests");
    std::istringstream stream(record.body);
    // Even after odd bytes in queries and headers, every line of the record must still parse as
    // JSON.
    for (std::string line; std::getline(stream, line);)
        EXPECT_FALSE(Json::parse(line, nullptr, false).is_discarded()) << line.substr(0, 80);
    // The server still answers a normal request after all the odd ones.
    EXPECT_EQ(get("/ad_source.php?s=pub").status, 200u);
}

} // namespace
