/*
 * Tests RaVudURLDownload against a local HTTP server, driving the main run loop either until
 * callbacks arrive or by fixed virtual time with advanceBy. A DownloadRecorder acts as the
 * delegate: it records each callback in `events` as "success" or an error code string, and keeps
 * the last data and download. The tests check the recorded events, the requests the server saw,
 * and how long the download object lives. To show that a settled transfer stays silent, a test
 * lets a second download finish and then advances 120 seconds, past the 60-second timeout, so any
 * late or duplicate callback would land in the recorder.
 */
#include "adclient/net/RaVudURLDownload.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/DownloadRecorder.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

using foundation::RunLoop;
using testing_support::DownloadRecorder;
using testing_support::TestHttpServer;

namespace {

// Each test gets a fresh server and recorder; the recorder is held by shared_ptr so a test can
// drop it mid-transfer and watch the download's lifetime.
class RaVudURLDownloadTest : public testing::Test {
protected:
    TestHttpServer server;
    std::shared_ptr<DownloadRecorder> owner = std::make_shared<DownloadRecorder>();

    // Starts a download of `url` and lets go of it: from then on the connection holds it.
    void start(const std::optional<std::string>& url, const char* identifier = nullptr)
    {
        // makeDownload makes the recorder this download's delegate; the local pointer dies when
        // start returns, so the transfer must keep the download alive itself.
        auto download = owner->makeDownload();
        // Set before loading so description() can show it; without one, description() prints
        // "(null)".
        if (identifier)
            download->setIdentifier(identifier);
        download->loadContentsOfURLAtString(url);
    }

    // Returns false if fewer than `count` events have arrived after 10 seconds; callers pass 2
    // when a second transfer runs without clearing events.
    bool waitForCallback(std::size_t count = 1)
    {
        return RunLoop::main().runUntil([&] { return owner->events.size() >= count; }, 10);
    }
};

TEST_F(RaVudURLDownloadTest, EndsInExactlyOneCallbackByStatus)
{
    struct Case {
        int status;
        std::string body;
        std::string event;
    };
    // Any status below 400 counts as success, even 399 or an empty 200 body; 400 and above ends in
    // "-3" whether or not a body came.
    const Case cases[] = {
        {200, "hello", "success"},
        {200, "", "success"},
        {399, "three nine nine", "success"},
        {400, "bad request", "-3"},
        {404, "", "-3"},
        {500, "oops", "-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        server.route("/r", TestHttpServer::Reply::withStatus(c.status, c.body));
        // Cleared per case so the single-element comparison below also catches a second callback
        // from this transfer.
        owner->events.clear();
        start(server.url("/r"));
        ASSERT_TRUE(waitForCallback());
        // Nothing else arrives for this transfer, however long we wait.
        server.route("/later", TestHttpServer::Reply::ok("later"));
        // Once this other download's callback arrives, the server has answered a later request;
        // advancing 120 s then passes the 60-second timeout, so a stray callback or timeout of the
        // first transfer would show.
        auto later = std::make_shared<DownloadRecorder>();
        auto download = later->makeDownload();
        download->loadContentsOfURLAtString(server.url("/later"));
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !later->events.empty(); }, 10));
        RunLoop::main().advanceBy(120);
        EXPECT_EQ(owner->events, std::vector<std::string> {c.event});
        if (c.event == "success") {
            EXPECT_EQ(std::string(foundation::stringView(owner->lastData)), c.body);
        } else {
            // A failed transfer is checked through error() on the recorded download rather than
            // through data.
            EXPECT_EQ(owner->lastDownload->error()->domain, "kRaVudURLDownloadErrorDomain");
        }
    }
}

TEST_F(RaVudURLDownloadTest, FollowsRedirectsAndKeepsOnlyTheLastBody)
{
    // The 301 reply has its own body; only the target's body may reach lastData, so bytes from the
    // redirect response must be discarded.
    server.route("/old", TestHttpServer::Reply::redirect(301, "/new", "old body"));
    server.route("/new", TestHttpServer::Reply::ok("new body"));
    start(server.url("/old"));
    ASSERT_TRUE(waitForCallback());
    EXPECT_EQ(owner->events, std::vector<std::string> {"success"});
    EXPECT_EQ(std::string(foundation::stringView(owner->lastData)), "new body");
}

TEST_F(RaVudURLDownloadTest, SendsTheUserAgentAndTheDeviceIdentifier)
{
    // These fields and the locale feed the user agent: the version's dot becomes an underscore
    // (2.2 → 2_2) and the locale is lowercased (en_US → en_us).
    foundation::Device::setCurrent(
        {"iPhone", "iPhone OS", "2.2", "iPhone1,1", "0123456789abcdef0123456789abcdef01234567"});
    foundation::UserDefaults::standard().setValue("AppleLocale", std::string("en_US"));
    const std::string expected
        = "Mozilla/5.0 (iPhone; U; CPU iPhone OS 2_2 like Mac OS X; HW iPhone1,1; en_us) "
          "AppleWebKit/525.18.1 (KHTML, like Gecko) (RaVud-iSDK-20090402)";
    start(server.url("/headers"));
    ASSERT_TRUE(waitForCallback());
    // Checked after a request has gone out; the requests below show the value stayed the same once
    // the locale became fr_FR.
    EXPECT_EQ(RaVudURLDownload::userAgent(), expected);

    // Built once: a later change of locale does not reach it. A device without an identifier
    // sends no "X-RAVUD-ISU".
    foundation::UserDefaults::standard().setValue("AppleLocale", std::string("fr_FR"));
    foundation::Device::setCurrent({"iPhone", "iPhone OS", "2.2", "iPhone1,1", std::nullopt});
    start(server.url("/headers"));
    // Events were not cleared, so a count of 2 means the second transfer has reported.
    ASSERT_TRUE(waitForCallback(2));

    ASSERT_EQ(server.requests().size(), 2u);
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("User-Agent"), expected);
        // Neither request carries a Cache-Control header.
        EXPECT_EQ(request.header("Cache-Control"), std::nullopt);
    }
    // libsoup keeps the spelling of names it does not know; "USER-AGENT" goes out in its usual
    // spelling, and header names are case-insensitive.
    const auto& first = server.requests()[0].headers;
    // Searches the raw header list for an exact name and value pair, so the spelling of the name
    // as sent is checked, not just a case-insensitive match.
    EXPECT_NE(
        std::find(first.begin(), first.end(),
            std::pair<std::string, std::string>("X-RAVUD-ISU", "0123456789abcdef0123456789abcdef01234567")),
        first.end());
    EXPECT_EQ(server.requests()[1].header("X-RAVUD-ISU"), std::nullopt);
}

TEST_F(RaVudURLDownloadTest, FailsWithTransferErrorAfterSixtySecondsWithoutAnswer)
{
    // never() holds the request open without replying; waiting for the request makes the virtual
    // clock start only once the server has it.
    server.route("/silent", TestHttpServer::Reply::never());
    start(server.url("/silent"));
    ASSERT_TRUE(server.waitForRequests(1));
    // 59.9 s is just short of the limit and 60.1 s just past it, so the timeout is 60 s to within
    // 0.1 s, and it reports "-4", not the status error "-3".
    RunLoop::main().advanceBy(59.9);
    EXPECT_TRUE(owner->events.empty());
    RunLoop::main().advanceBy(0.2);
    EXPECT_EQ(owner->events, std::vector<std::string> {"-4"});
}

TEST_F(RaVudURLDownloadTest, RefusedConnectionFailsWithTransferError)
{
    start(TestHttpServer::refusingURL());
    // Even a connection failure is not reported inside loadContentsOfURLAtString; the delegate
    // hears of it only once the run loop turns.
    EXPECT_TRUE(owner->events.empty()); // reported later, from the run loop
    ASSERT_TRUE(waitForCallback());
    EXPECT_EQ(owner->events, std::vector<std::string> {"-4"});
}

TEST_F(RaVudURLDownloadTest, BadURLsFailBeforeTheLoadReturns)
{
    struct Case {
        std::optional<std::string> url;
        std::string event;
    };
    // Each case is reported before the load returns: absent, empty, blank, scheme-less or
    // space-containing strings give "-1", and well-formed ftp or mailto URLs give "-2".
    const Case cases[] = {
        {std::nullopt, "-1"},
        {"", "-1"},
        {" \n ", "-1"},
        {"no scheme at all", "-1"},
        {"http://exa mple.com/", "-1"},
        {"ftp://127.0.0.1/file", "-2"},
        {"mailto:someone@example.com", "-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("(absent)"));
        owner->events.clear();
        start(c.url);
        EXPECT_EQ(owner->events, std::vector<std::string> {c.event});
        EXPECT_EQ(owner->lastDownload->error()->domain, "kRaVudURLDownloadErrorDomain");
    }
    // No case reached the server.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RaVudURLDownloadTest, TrimsWhiteSpaceAndLineEndsAroundTheURL)
{
    server.route("/picture", TestHttpServer::Reply::ok("png"));
    std::string url = server.url("/picture");
    auto download = owner->makeDownload();
    download->setIdentifier("userImage");
    // Tab, CR and LF in front, and LF, space, U+00A0 and U+2028 behind, are all stripped, so
    // Unicode white space counts, not only ASCII.
    download->loadContentsOfURLAtString(" \t\r\n" + url + "\n \u00a0\u2028");
    EXPECT_EQ(download->targetURL(), url);
    // The format is "<RaVudURLDownload 0x<address> identifier:<id> url:<trimmed URL>>".
    std::regex form("<RaVudURLDownload 0x[0-9a-f]+ identifier:userImage url:" + url + ">");
    EXPECT_TRUE(std::regex_match(download->description(), form)) << download->description();
    ASSERT_TRUE(waitForCallback());
    EXPECT_EQ(owner->events, std::vector<std::string> {"success"});
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/picture");
}

TEST_F(RaVudURLDownloadTest, DescriptionOfAnIdleDownload)
{
    auto download = RaVudURLDownload::create();
    std::regex form("<RaVudURLDownload 0x[0-9a-f]+ identifier:\\(null\\) url:\\(null\\)>");
    EXPECT_TRUE(std::regex_match(download->description(), form)) << download->description();
}

TEST_F(RaVudURLDownloadTest, BodyOverSixteenMebibytesFails)
{
    // Exactly MaximumBodySize bytes still succeeds; one byte more fails with "-4", whether the
    // excess is counted as it streams or announced up front.
    const std::string atLimit(RaVudURLDownload::MaximumBodySize, 'a');
    const std::string overLimit = atLimit + "b";
    struct Case {
        const std::string* body;
        bool withoutLength;
        std::string event;
    };
    const Case cases[] = {
        {&atLimit, true, "success"}, {&overLimit, true, "-4"}, // found while the body arrives
        {&overLimit, false, "-4"}, // announced by Content-Length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.body->size()) + (c.withoutLength ? " without length" : ""));
        server.route("/big", TestHttpServer::Reply::ok(*c.body, c.withoutLength));
        owner->events.clear();
        start(server.url("/big"));
        ASSERT_TRUE(waitForCallback());
        EXPECT_EQ(owner->events, std::vector<std::string> {c.event});
    }
    // Checked after the loop, so it concerns the Content-Length case, which runs last.
    EXPECT_EQ(owner->lastData.size(), 0u); // refused at the response head, before any of the body
}

TEST_F(RaVudURLDownloadTest, TheConnectionKeepsTheDownloadAliveUntilTheCallback)
{
    server.route("/x", TestHttpServer::Reply::ok("x"));
    std::weak_ptr<RaVudURLDownload> watch;
    {
        auto download = owner->makeDownload();
        watch = download;
        download->loadContentsOfURLAtString(server.url("/x"));
    }
    // No strong pointer is left in the test, so only the running transfer can be keeping it.
    EXPECT_FALSE(watch.expired());
    ASSERT_TRUE(waitForCallback());
    // The recorder's lastDownload is the other strong reference; once it is dropped, the finished
    // transfer must release the download within 5 seconds.
    owner->lastDownload.reset();
    RunLoop::main().runUntil([&] { return watch.expired(); }, 5);
    EXPECT_TRUE(watch.expired());
}

TEST_F(RaVudURLDownloadTest, CancelStopsEverything)
{
    server.route("/a", TestHttpServer::Reply::ok("a"));
    server.route("/b", TestHttpServer::Reply::ok("b"));
    // cancel on a download that was never started must do nothing, however often it is called.
    auto idle = RaVudURLDownload::create();
    idle->cancel(); // never started, and twice: harmless
    idle->cancel();

    auto download = owner->makeDownload();
    download->loadContentsOfURLAtString(server.url("/a"));
    // Cancelling right after starting drops the transfer before any byte arrives and suppresses
    // every callback, failures included.
    download->cancel();
    EXPECT_TRUE(download->data().empty());

    auto other = std::make_shared<DownloadRecorder>();
    auto second = other->makeDownload();
    second->loadContentsOfURLAtString(server.url("/b"));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !other->events.empty(); }, 10));
    // The other download finishing shows the server was answering; the 120 s that follow show no
    // timeout fires for the cancelled one either.
    RunLoop::main().advanceBy(120);
    EXPECT_TRUE(owner->events.empty());
}

TEST_F(RaVudURLDownloadTest, RestartingDropsTheEarlierTransfer)
{
    server.route("/first", TestHttpServer::Reply::never());
    server.route("/second", TestHttpServer::Reply::ok("second"));
    auto download = owner->makeDownload();
    // /first never answers; loading again on the same download replaces that transfer, so only the
    // second result is reported and the first one's timeout never fires.
    download->loadContentsOfURLAtString(server.url("/first"));
    download->loadContentsOfURLAtString(server.url("/second"));
    ASSERT_TRUE(waitForCallback());
    RunLoop::main().advanceBy(120);
    EXPECT_EQ(owner->events, std::vector<std::string> {"success"});
    EXPECT_EQ(std::string(foundation::stringView(owner->lastData)), "second");
}

TEST_F(RaVudURLDownloadTest, ADelegateThatHasGoneIsNotCalled)
{
    server.route("/x", TestHttpServer::Reply::ok("x"));
    std::weak_ptr<RaVudURLDownload> watch;
    {
        auto download = owner->makeDownload();
        watch = download;
        download->loadContentsOfURLAtString(server.url("/x"));
        // With the recorder gone before the reply, the transfer must still finish and release the
        // download, without a delegate to report to.
        owner.reset();
    }
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return watch.expired(); }, 10));
}

} // namespace
