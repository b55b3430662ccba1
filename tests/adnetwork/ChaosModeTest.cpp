/*
 * Exercises the ad network server's chaos draws, first directly through ChaosMode and then over
 * HTTP against servers from startServer. A draw is chosen by seed, request index and, for clicks,
 * the ad's action. It is named by a label that equals a chaos case's or fault mode's publisher id,
 * or "well-formed". The tests check that every case and fault is reached, that ad and click draws
 * stay apart, and that a seed fixes the whole sequence of replies. Other tests read served
 * pictures' declared sizes with declaredSize, or ask for each case by passing its publisher id as
 * s and check the ad and click replies it yields.
 */
#include "adnetwork/ChaosMode.h"
#include "adnetwork/AdNetworkServer.h"
#include "tests/adnetwork/HttpFetch.h"

#include "platform/graphics/Image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <set>

using adnetwork::AdNetworkServer;
using adnetwork::ChaosCase;
using adnetwork::ChaosMode;
using adnetwork::ChaosPictures;
using adnetwork::FaultMode;
using testing_support::HttpFetch;
using testing_support::HttpReply;
using testing_support::HttpRequest;
using Json = nlohmann::json;

namespace {

// Click actions the draws are tried with: the four lowercase ones plus "app" and "Url", two of the
// spellings the UnknownAction check accepts as an ad's action.
const std::vector<std::string> Actions {"url", "canvas", "call", "contact", "app", "Url"};

// EXPECT_TRUE is used because ASSERT macros need a void function; a failed start is reported with
// its error text and the null pointer is still returned.
std::unique_ptr<AdNetworkServer> startServer(std::optional<std::uint64_t> seed)
{
    AdNetworkServer::Options options;
    options.chaosSeed = seed;
    std::string error;
    auto server = AdNetworkServer::start(options, error);
    EXPECT_TRUE(server) << error;
    return server;
}

Json parsed(const std::string& body)
{
    // Exceptions are off, so malformed input yields nlohmann's discarded value instead of throwing
    // from the parse.
    return Json::parse(body, nullptr, false);
}

// The size a picture's header declares: a PNG's IHDR, a GIF's logical screen and its first frame.
struct DeclaredSize {
    // All four stay 0 when the bytes start with neither signature, and the frame fields stay 0 for
    // a PNG; the cases below expect those zeros.
    unsigned width = 0;
    unsigned height = 0;
    unsigned frameWidth = 0;
    unsigned frameHeight = 0;
};

// Reads sizes straight from header bytes without decoding, so a small file that claims a huge size
// can be checked. bytes.at throws std::out_of_range when the body is shorter than an offset read.
DeclaredSize declaredSize(const std::string& bytes)
{
    // Going through unsigned char keeps bytes above 0x7f from sign-extending before the shifts.
    auto at = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes.at(i))); };
    DeclaredSize size;
    if (bytes.starts_with("\x89PNG")) {
        // Big-endian 32-bit values at 16–19 and 20–23: bytes 00 00 75 30 give 0x7530 = 30000.
        size.width = at(16) << 24 | at(17) << 16 | at(18) << 8 | at(19);
        size.height = at(20) << 24 | at(21) << 16 | at(22) << 8 | at(23);
    } else if (bytes.starts_with("GIF89a")) {
        // Little-endian 16-bit values: bytes 30 75 at offsets 6–7 give 0x7530 = 30000.
        size.width = at(6) | at(7) << 8;
        size.height = at(8) | at(9) << 8;
        // The first ',' (0x2c, the image descriptor separator) found from offset 19 starts the
        // first frame; its width and height follow at +5..+8, after the 2-byte left and top
        // positions.
        std::size_t frame = bytes.find('\x2c', 13 + 6);
        size.frameWidth = at(frame + 5) | at(frame + 6) << 8;
        size.frameHeight = at(frame + 7) | at(frame + 8) << 8;
    }
    return size;
}

std::span<const std::uint8_t> bytesOf(const std::string& body)
{
    // Views the body's bytes as unsigned for Image::decode without copying; the span is valid only
    // while body lives unchanged.
    return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
}

// The draws are a function of the seed and the request's place: every case, every fault mode that a
// request of that kind can show, and only cases that mean something to the ad's action.
TEST(ChaosModeTest, DrawsReachEveryCaseAndFaultAndOnlyWhatTheActionUses)
{
    // Ad draw 0 is checked on its own as well-formed, so the loop below covers draws 1 to 3000.
    ChaosMode chaos(1, "http://127.0.0.1:1");
    std::set<std::string> drawn;
    // Counts ad NeverAnswers and click ClickNeverAnswers together, over 3000 ad draws and 6 × 3000
    // click draws, 21000 in all.
    int neverAnswers = 0;
    const int draws = 3000;
    EXPECT_EQ(chaos.adDraw(0).label(), "well-formed") << "the first ad is always well-formed";
    for (std::uint64_t n = 1; n <= draws; ++n) {
        auto draw = chaos.adDraw(n);
        drawn.insert(draw.label());
        // Ad draws must never carry a click case or click fault; the click loop below checks the
        // converse.
        neverAnswers += draw.fault == FaultMode::NeverAnswers;
        if (draw.chaosCase) {
            EXPECT_FALSE(adnetwork::isClickCase(*draw.chaosCase));
        }
        if (draw.fault) {
            EXPECT_FALSE(adnetwork::isClickFault(*draw.fault));
        }
    }
    for (const auto& action : Actions) {
        for (std::uint64_t n = 0; n < draws; ++n) {
            auto draw = chaos.clickDraw(n, action);
            drawn.insert(draw.label());
            neverAnswers += draw.fault == FaultMode::ClickNeverAnswers;
            if (draw.chaosCase) {
                EXPECT_TRUE(adnetwork::isClickCase(*draw.chaosCase));
                // A click case must also fit the action it was drawn for, as appliesToAction
                // judges.
                EXPECT_TRUE(adnetwork::appliesToAction(*draw.chaosCase, action))
                    << draw.label() << " for " << action;
            }
            if (draw.fault) {
                EXPECT_TRUE(adnetwork::isClickFault(*draw.fault));
            }
        }
    }
    // Labels are publisher ids, so every fault mode and every chaos case must show up in at least
    // one of the 21000 draws.
    for (const auto& info : adnetwork::allFaultModes())
        EXPECT_TRUE(drawn.contains(std::string(info.publisherId))) << info.publisherId;
    for (const auto& info : adnetwork::allChaosCases())
        EXPECT_TRUE(drawn.contains(std::string(info.publisherId))) << info.publisherId;
    EXPECT_TRUE(drawn.contains("well-formed"));
    // draws * 7 / 100 = 210, so fewer than 210 of the 21000 draws may never answer, yet at least
    // one must.
    EXPECT_LT(neverAnswers, draws * 7 / 100) << "replies that never come cost a time-out each";
    EXPECT_GT(neverAnswers, 0);

    // Same seed with another URL must give the same labels; seed 2 must differ from seed 1 in more
    // than 50 of 200 ad draws.
    ChaosMode same(1, "http://127.0.0.1:2");
    ChaosMode other(2, "http://127.0.0.1:1");
    int differences = 0;
    for (std::uint64_t n = 0; n < 200; ++n) {
        EXPECT_EQ(same.adDraw(n).label(), chaos.adDraw(n).label());
        EXPECT_EQ(same.clickDraw(n, "contact").label(), chaos.clickDraw(n, "contact").label());
        differences += other.adDraw(n).label() != chaos.adDraw(n).label();
    }
    EXPECT_GT(differences, 50);

    // Repeating one finding: only the cases asked for are drawn, besides well-formed replies.
    chaos.drawOnly({"chaos-click-long-tel", "fault-empty"});
    std::set<std::string> only;
    // Ad draws and call clicks together must show exactly the two ids and well-formed, while
    // contact clicks stay well-formed since neither id is drawn for them.
    for (std::uint64_t n = 1; n <= 500; ++n) {
        only.insert(chaos.adDraw(n).label());
        only.insert(chaos.clickDraw(n, "call").label());
        EXPECT_EQ(chaos.clickDraw(n, "contact").label(), "well-formed");
    }
    EXPECT_EQ(only, (std::set<std::string> {"chaos-click-long-tel", "fault-empty", "well-formed"}));
}

// What a client sees of one request: the draw's name, the status and the whole body, with the
// server's own address (its port differs from run to run) written as {server}.
std::string replyOf(HttpFetch& http, const std::string& base, const std::string& pathAndQuery)
{
    HttpRequest request;
    // Redirects are not followed, so a redirecting click shows as its own 302 reply.
    request.followRedirects = false;
    HttpReply reply = http.fetch(base + pathAndQuery, request, 30);
    EXPECT_TRUE(reply.done) << pathAndQuery;
    std::string body = reply.body;
    // The search restarts where "{server}" was written, which can't match base again, so each
    // occurrence is replaced once.
    for (auto at = body.find(base); at != std::string::npos; at = body.find(base, at))
        body.replace(at, base.size(), "{server}");
    // Condenses to label ("-" without the chaos header), status, hash and size; the hashes are
    // only compared within one test process.
    return reply.header("X-Tambrel-Chaos").value_or("-") + " " + std::to_string(reply.status) + " "
        + std::to_string(std::hash<std::string> {}(body)) + " " + std::to_string(body.size());
}

// Two networks with the same seed, asked the same things in the same order, answer alike, to the
// byte; another seed answers otherwise.
TEST(ChaosModeTest, TheSameSeedAndOrderOfRequestsGiveTheSameReplies)
{
    // Each session makes Rounds rounds of three requests, 90 replies in all.
    constexpr std::uint64_t Seed = 20261213;
    constexpr int Rounds = 30;
    // A reply that never comes would only cost this test its patience.
    ChaosMode drawer(Seed, "");
    // Ad draws and url click draws 0 to 29 are checked up front with the same seed, so no session
    // waits out a reply that never comes.
    for (std::uint64_t n = 0; n < Rounds; ++n) {
        ASSERT_NE(drawer.adDraw(n).fault, FaultMode::NeverAnswers) << "choose another seed";
        ASSERT_NE(drawer.clickDraw(n, "url").fault, FaultMode::ClickNeverAnswers) << "choose another seed";
    }

    // Each session starts a fresh server with the given seed, so sessions with equal seeds face
    // the same requests from the start.
    auto session = [&](std::uint64_t seed) {
        auto server = startServer(seed);
        HttpFetch http;
        std::vector<std::string> replies;
        for (int round = 0; round < Rounds; ++round) {
            std::string base = server->baseURL();
            replies.push_back(replyOf(http, base, "/ad_source.php?s=c3d9e07b51a4f62&f=jsonp"));
            replies.push_back(replyOf(http, base, "/click/coffee?s=c3d9e07b51a4f62"));
            replies.push_back(replyOf(http, base, "/static/iphone/browser/back.png"));
        }
        return replies;
    };
    auto first = session(Seed);
    EXPECT_EQ(session(Seed), first);
    // Seed + 1 must change at least one of the 90 replies.
    EXPECT_NE(session(Seed + 1), first);

    std::set<std::string> labels;
    // The label is the text before the first space of each condensed reply; more than 10 distinct
    // ones among 90 show the draws vary.
    for (const auto& reply : first)
        labels.insert(reply.substr(0, reply.find(' ')));
    EXPECT_GT(labels.size(), 10u) << "a varied sequence";
}

TEST(ChaosModeTest, TheFirstAdAndTheBrowserIconsBeforeItAreWellFormed)
{
    auto server = startServer(3);
    HttpFetch http;
    // Before any ad request, browser icons carry no chaos header and decode normally.
    for (int i = 0; i < 10; ++i) {
        HttpReply icon = http.get(server->baseURL() + "/static/iphone/browser/forward.png");
        EXPECT_EQ(icon.status, 200u);
        EXPECT_FALSE(icon.header("X-Tambrel-Chaos"));
        EXPECT_TRUE(graphics::Image::decode(bytesOf(icon.body)));
    }
    // Checks the first ad of five servers, seeds 3 to 7: each is well-formed, with text and a 204
    // picture but no banner.
    for (int i = 0; i < 5; ++i) {
        HttpReply first = http.get(server->baseURL() + "/ad_source.php?s=c3d9e07b51a4f62");
        ASSERT_EQ(first.header("X-Tambrel-Chaos"), "well-formed");
        Json reply = parsed(first.body);
        EXPECT_TRUE(reply.contains("text") && reply.contains("204") && !reply.contains("banner"));
        // After the last round the live server has seed 3 + 4 + 1 = 8 and has served no ad yet.
        server = startServer(3 + i + 1);
    }

    // Once an ad was asked for, the icons are drawn too.
    std::set<std::string> labels;
    // This first ad of the seed-8 server is what lets the icon fetches below be drawn.
    http.get(server->baseURL() + "/ad_source.php?s=c3d9e07b51a4f62");
    for (int i = 0; i < 40; ++i) {
        HttpReply icon = http.get(server->baseURL() + "/static/iphone/browser/back_disable.png");
        labels.insert(icon.header("X-Tambrel-Chaos").value_or("file"));
    }
    // Among 40 fetches some must be the plain file, labelled "file" when the header is absent, and
    // some a browser-icon-* case.
    EXPECT_TRUE(labels.contains("file"));
    EXPECT_TRUE(std::any_of(
        labels.begin(), labels.end(), [](auto& label) { return label.starts_with("browser-icon-"); }));
}

TEST(ChaosModeTest, PicturesDeclareWhatTheyClaim)
{
    // No seed: pictures are fetched by their chaos file names.
    auto server = startServer(std::nullopt);
    HttpFetch http;
    // Frame fields are 0 for PNGs; GIFs that declare a huge screen have a 1×1 frame, while
    // GIFWithHugeFrame is the reverse.
    struct Case {
        ChaosPictures::Kind kind;
        const char* contentType;
        DeclaredSize size;
    } cases[] = {
        {ChaosPictures::Kind::DeclaredHugePNG, "image/png", {30000, 30000}},
        {ChaosPictures::Kind::DeclaredGiantPNG, "image/png", {60000, 60000}},
        {ChaosPictures::Kind::DeclaredHugeGIF, "image/gif", {30000, 30000, 1, 1}},
        {ChaosPictures::Kind::DeclaredGiantGIF, "image/gif", {60000, 60000, 1, 1}},
        {ChaosPictures::Kind::GIFWithHugeFrame, "image/gif", {16, 16, 60000, 60000}},
        {ChaosPictures::Kind::TruncatedPNG, "image/png", {38, 38}},
        {ChaosPictures::Kind::LargeNoise, "image/png", {2000, 2010}},
        {ChaosPictures::Kind::EscapedIcon, "image/png", {24, 24}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(ChaosPictures::fileNameFor(test.kind));
        // Every kind must be served under each of these five folders with the same header.
        for (const char* folder : {"ads", "banners", "img", "contacts", "browser"}) {
            HttpReply picture = http.get(
                server->baseURL() + "/static/iphone/" + folder + "/" + ChaosPictures::fileNameFor(test.kind));
            ASSERT_EQ(picture.status, 200u);
            EXPECT_EQ(picture.header("Content-Type"), test.contentType);
            DeclaredSize size = declaredSize(picture.body);
            EXPECT_EQ(size.width, test.size.width);
            EXPECT_EQ(size.height, test.size.height);
            EXPECT_EQ(size.frameWidth, test.size.frameWidth);
            EXPECT_EQ(size.frameHeight, test.size.frameHeight);
            // All kinds but LargeNoise stay under 4096 bytes, so only their declared sizes are
            // large.
            if (test.kind != ChaosPictures::Kind::LargeNoise) {
                EXPECT_LT(picture.body.size(), 4096u);
            }
        }
    }
    HttpReply garbage = http.get(server->baseURL() + "/static/iphone/ads/chaos-garbage.png");
    // Exactly 4096 bytes that the decoder must refuse.
    EXPECT_EQ(garbage.body.size(), 4096u);
    EXPECT_FALSE(graphics::Image::decode(bytesOf(garbage.body)));

    HttpReply large = http.get(server->baseURL() + "/static/iphone/contacts/chaos-noise-11mb.png");
    // About 11.5 MiB, within 0.1 MiB, yet it must decode to 2000×2010.
    EXPECT_NEAR(double(large.body.size()) / (1024 * 1024), 11.5, 0.1);
    auto decoded = graphics::Image::decode(bytesOf(large.body));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), (graphics::Size {2000, 2010}));

    // Chaos names that match no picture or page get 404.
    EXPECT_EQ(http.get(server->baseURL() + "/static/iphone/ads/chaos-nothing.png").status, 404u);
    EXPECT_EQ(http.get(server->baseURL() + "/chaos/page/nothing.html").status, 404u);
}

// Every case, asked for by its publisher id as a fault mode is: the ad reply, or the ad's click reply,
// is as hostile as its description says.
TEST(ChaosModeTest, EachCaseAskedForByPublisherIdShowsInTheReplies)
{
    // No seed: each case is chosen by passing its publisher id as s, as fault modes are.
    auto server = startServer(std::nullopt);
    const std::string base = server->baseURL();
    HttpFetch http;
    auto noFollow = [&](const std::string& url) {
        HttpRequest request;
        request.followRedirects = false;
        return http.fetch(url, request, 30);
    };
    // A missing key yields the default given to value().
    auto redirectOf = [](const HttpReply& click) { return parsed(click.body).value("redirect_url", ""); };
    auto contactOf
        = [](const HttpReply& click) { return parsed(click.body).value("contact", Json::object()); };
    auto pictureAt = [&](const std::string& url) {
        // Relative paths are resolved against the server; absolute URLs are fetched as given.
        return declaredSize(http.get(url.starts_with("/") ? base + url : url).body);
    };
    auto isHostilePicture = [&](const std::string& url) {
        auto size = pictureAt(url);
        // Hostile means a chaos file name and a header declaring a width or frame width of at
        // least 30000, the 38 of the truncated PNG, or 0 when the body is neither PNG nor GIF.
        return url.find("/chaos-") != std::string::npos
            && (size.width >= 30000 || size.frameWidth >= 30000 || size.width == 38 || size.width == 0);
    };

    struct Case {
        ChaosCase chaosCase;
        // Each check gets the ad body and the click reply, which is empty when the ad gave no
        // click URL.
        std::function<void(const std::string& adBody, const HttpReply& click)> check;
    } cases[] = {
        {ChaosCase::HostilePicture,
            [&](const std::string& ad, const HttpReply&) {
                EXPECT_TRUE(isHostilePicture(parsed(ad).value("204", ""))) << parsed(ad).value("204", "");
            }},
        {ChaosCase::HostileBanner,
            [&](const std::string& ad, const HttpReply&) {
                std::string banner = parsed(ad).value("banner", "");
                EXPECT_TRUE(banner.starts_with(base + "/static/iphone/banners/chaos-")) << banner;
                EXPECT_TRUE(isHostilePicture(banner));
            }},
        {ChaosCase::HostileIcon,
            [&](const std::string& ad, const HttpReply&) {
                // Key "18" holds a bare icon name; its picture lives under /static/iphone/img/
                // with a .png suffix.
                EXPECT_TRUE(isHostilePicture("/static/iphone/img/" + parsed(ad).value("18", "") + ".png"));
            }},
        {ChaosCase::IconNameEscapes,
            [&](const std::string& ad, const HttpReply&) {
                std::string name = parsed(ad).value("18", "");
                EXPECT_EQ(name, "../../../chaos-escaped-icon");
                // The same 24×24 picture must be served both at the img path with its dot segments
                // as written and at the root path they resolve to.
                for (std::string path :
                    {"/static/iphone/img/" + name + ".png", std::string("/chaos-escaped-icon.png")}) {
                    auto icon = graphics::Image::decode(bytesOf(http.get(base + path).body));
                    ASSERT_TRUE(icon) << path;
                    EXPECT_EQ(icon->size(), (graphics::Size {24, 24}));
                }
            }},
        {ChaosCase::LongText,
            [](const std::string& ad, const HttpReply&) {
                std::string text = parsed(ad).value("text", "");
                // Exactly 8 MiB (8388608 bytes) with no space in it.
                EXPECT_EQ(text.size(), 8u * 1024 * 1024);
                EXPECT_EQ(text.find(' '), std::string::npos);
            }},
        {ChaosCase::LongTitle,
            [](const std::string& ad, const HttpReply&) {
                EXPECT_EQ(parsed(ad).value("6", ""), "canvas");
                // Key "8" carries a title of exactly 1 MiB (1048576 bytes).
                EXPECT_EQ(parsed(ad).value("8", "").size(), 1024u * 1024);
            }},
        {ChaosCase::ControlCharacters,
            [](const std::string& ad, const HttpReply&) {
                std::string text = parsed(ad).value("text", "");
                for (const char* part : {"Harbor\rDental", "\r\n", "\x1b[", "\x7f"})
                    EXPECT_NE(text.find(part), std::string::npos) << part;
                // The NUL is sought on its own because a const char* part would end at it.
                EXPECT_NE(text.find('\0'), std::string::npos);
            }},
        {ChaosCase::UnknownAction,
            [](const std::string& ad, const HttpReply& click) {
                std::string action = parsed(ad).value("6", "");
                EXPECT_TRUE(action == "app" || action == "Url" || action == "Canvas" || action == "6")
                    << action;
                // The click URL carries the action as a query parameter, and the click still
                // answers 200.
                EXPECT_NE(parsed(ad).value("jsonp_url", "").find("action="), std::string::npos);
                EXPECT_EQ(click.status, 200u);
            }},
        {ChaosCase::DeepNesting,
            [](const std::string& ad, const HttpReply&) {
                // An object opening with "text" that holds 100000 '[' then 100000 ']'; the loop
                // below does not parse it for a click URL.
                EXPECT_TRUE(ad.starts_with("{\"text\":"));
                EXPECT_NE(ad.find(std::string(100000, '[') + std::string(100000, ']')), std::string::npos);
            }},
        {ChaosCase::FileURL,
            [&](const std::string&, const HttpReply& click) {
                EXPECT_EQ(redirectOf(click), "file:///etc/passwd");
            }},
        {ChaosCase::UpperCaseFileURL,
            [&](const std::string&, const HttpReply& click) {
                EXPECT_EQ(redirectOf(click), "FILE:///etc/passwd");
            }},
        {ChaosCase::JavaScriptURL,
            [&](const std::string&, const HttpReply& click) {
                EXPECT_EQ(redirectOf(click), "javascript:alert(1)");
            }},
        {ChaosCase::DataURL,
            [&](const std::string&, const HttpReply& click) {
                EXPECT_EQ(redirectOf(click), "data:text/html,<b>x</b>");
            }},
        {ChaosCase::LongTelURL,
            [&](const std::string&, const HttpReply& click) {
                std::string tel = redirectOf(click);
                EXPECT_TRUE(tel.starts_with("tel:"));
                // 4 MiB after the 4-character "tel:" prefix: 4194304 + 4 = 4194308.
                EXPECT_EQ(tel.size(), 4u * 1024 * 1024 + 4);
            }},
        {ChaosCase::MailtoURL,
            [&](const std::string&, const HttpReply& click) {
                EXPECT_TRUE(redirectOf(click).starts_with("mailto:"));
            }},
        {ChaosCase::PageRedirectsToFile,
            [&](const std::string& ad, const HttpReply& click) {
                EXPECT_EQ(parsed(ad).value("6", ""), "url");
                // Fetched without following, so the page's own 302 and its file Location can be
                // seen.
                HttpReply page = noFollow(redirectOf(click));
                EXPECT_EQ(page.status, 302u);
                EXPECT_EQ(page.header("Location"), "file:///etc/passwd");
            }},
        {ChaosCase::PageScriptsTel,
            [&](const std::string& ad, const HttpReply& click) {
                EXPECT_EQ(parsed(ad).value("6", ""), "url");
                EXPECT_NE(http.get(redirectOf(click)).body.find("window.location.href = \"tel:"),
                    std::string::npos);
            }},
        {ChaosCase::PageScriptsFile,
            [&](const std::string&, const HttpReply& click) {
                EXPECT_NE(
                    http.get(redirectOf(click)).body.find("window.location.href = \"file:///etc/passwd\""),
                    std::string::npos);
            }},
        {ChaosCase::CanvasLaunchesFile,
            [&](const std::string& ad, const HttpReply& click) {
                EXPECT_EQ(parsed(ad).value("6", ""), "canvas");
                // The canvas page's launch link carries the file URL percent-encoded.
                EXPECT_NE(
                    http.get(redirectOf(click)).body.find("ravud://launch?url=file%3A%2F%2F%2Fetc%2Fpasswd"),
                    std::string::npos);
            }},
        {ChaosCase::CanvasLaunchesTel,
            [&](const std::string&, const HttpReply& click) {
                EXPECT_NE(
                    http.get(redirectOf(click)).body.find("ravud://launch?url=tel%3A"), std::string::npos);
            }},
        {ChaosCase::LongOrganization,
            [&](const std::string& ad, const HttpReply& click) {
                EXPECT_EQ(parsed(ad).value("6", ""), "contact");
                EXPECT_EQ(contactOf(click).value("organization", "").size(), 8u * 1024 * 1024);
            }},
        {ChaosCase::OrganizationWithCR,
            [&](const std::string&, const HttpReply& click) {
                EXPECT_EQ(contactOf(click).value("organization", ""), "Harbor\rDental");
            }},
        {ChaosCase::OrganizationWithCRLF,
            [&](const std::string&, const HttpReply& click) {
                EXPECT_NE(
                    contactOf(click).value("organization", "").find("\r\nEND:VCARD"), std::string::npos);
                EXPECT_NE(contactOf(click).value("note", "").find("\r\nBEGIN:VCARD"), std::string::npos);
            }},
        {ChaosCase::OrganizationWithControls,
            [&](const std::string&, const HttpReply& click) {
                std::string organization = contactOf(click).value("organization", "");
                // The explicit length 7 keeps the NUL after "Harbor", which a plain literal would
                // cut off.
                EXPECT_EQ(organization.substr(0, 7), std::string("Harbor\0", 7));
                EXPECT_NE(organization.find('\x1b'), std::string::npos);
            }},
        {ChaosCase::ThousandsOfPhoneNumbers,
            [&](const std::string&, const HttpReply& click) {
                // phonenums must be an object with 5000 entries.
                EXPECT_EQ(contactOf(click).value("phonenums", Json::object()).size(), 5000u);
            }},
        {ChaosCase::HostileContactPicture,
            [&](const std::string&, const HttpReply& click) {
                EXPECT_TRUE(isHostilePicture(contactOf(click).value("image", "")));
            }},
        {ChaosCase::LargeContactPicture,
            [&](const std::string&, const HttpReply& click) {
                // Only the declared width is read; no decode is needed.
                EXPECT_EQ(pictureAt(contactOf(click).value("image", "")).width, 2000u);
            }},
        {ChaosCase::ClickDeepNesting,
            [](const std::string&, const HttpReply& click) {
                EXPECT_TRUE(click.body.starts_with("{"));
                EXPECT_NE(click.body.find(std::string(100000, '[')), std::string::npos);
            }},
        {ChaosCase::ClickHuge,
            [](const std::string&, const HttpReply& click) {
                // More than 16 MiB (16777216 bytes) that still parses as JSON with a padding key.
                EXPECT_GT(click.body.size(), 16u * 1024 * 1024);
                EXPECT_TRUE(parsed(click.body).contains("padding"));
            }},
        {ChaosCase::ClickRedirect,
            [&](const std::string& ad, const HttpReply& click) {
                // Unfollowed, the click answers 302 to a URL marked chaos_redirected=1; fetching
                // jsonp_url with redirects followed must end in a 200 JSON object.
                EXPECT_EQ(click.status, 302u);
                std::string location = click.header("Location").value_or("");
                EXPECT_NE(location.find("chaos_redirected=1"), std::string::npos);
                HttpReply followed = http.get(parsed(ad).value("jsonp_url", ""));
                EXPECT_EQ(followed.status, 200u);
                EXPECT_TRUE(parsed(followed.body).is_object());
            }},
    };
    // One check per chaos case; a case without a check here fails this count.
    ASSERT_EQ(std::size(cases), adnetwork::allChaosCases().size());
    for (const auto& test : cases) {
        const auto& info = adnetwork::infoFor(test.chaosCase);
        SCOPED_TRACE(info.publisherId);
        HttpReply ad = http.fetch(base + "/ad_source.php?s=" + std::string(info.publisherId), {}, 30);
        ASSERT_EQ(ad.status, 200u);
        // Click cases leave the ad reply unlabelled and label only the click; other cases label
        // the ad.
        if (adnetwork::isClickCase(test.chaosCase)) {
            EXPECT_EQ(ad.header("X-Tambrel-Chaos"), std::nullopt) << "a click case shows in the click";
        } else {
            EXPECT_EQ(ad.header("X-Tambrel-Chaos"), std::string(info.publisherId));
        }
        std::string clickURL;
        // The deeply nested ad body is not parsed for a click URL, so its click reply stays empty.
        if (test.chaosCase != ChaosCase::DeepNesting)
            clickURL = parsed(ad.body).value("jsonp_url", "");
        HttpReply click = clickURL.empty() ? HttpReply {} : noFollow(clickURL);
        if (adnetwork::isClickCase(test.chaosCase)) {
            EXPECT_EQ(click.header("X-Tambrel-Chaos"), std::string(info.publisherId));
        }
        test.check(ad.body, click);
    }

    // The server's index page must name every case's publisher id.
    HttpReply index = http.get(base + "/");
    for (const auto& info : adnetwork::allChaosCases())
        EXPECT_NE(index.body.find(std::string(info.publisherId)), std::string::npos) << info.publisherId;
}

} // namespace
