/*
 * Exercises HttpConnection against a local TestHttpServer, with a Recorder turning each callback
 * into an event string so a test can compare the exact order of response, data, finish and fail.
 * Each test starts a connection and then drives the main RunLoop, either in real time through
 * waitUntilEnded or with advanceBy, which the timeout tests use to step the run loop's clock
 * without waiting. The tests cover status codes, redirects, empty bodies, sent headers and cache
 * policy, timeouts, refused hosts and schemes, cancelling (also from inside a callback), how long
 * a connection keeps itself alive, the running count and eight parallel requests to one host.
 */
#include "platform/net/HttpConnection.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using foundation::RunLoop;
using foundation::URL;
using net::HttpConnection;
using net::HttpErrorCode;
using net::HttpRequest;
using testing_support::TestHttpServer;

namespace {

// Records every callback of one connection, in order.
struct Recorder {
    // One entry per callback, "response", "data", "finish" or "fail", in the order the connection
    // made them; tests compare whole sequences against this.
    std::vector<std::string> events;
    // Empty until the first response callback; it then holds a copy, so statusCode, url and
    // expectedContentLength can be read after the callback returns.
    std::optional<net::HttpResponse> response;
    // Every data chunk is appended here, so a body split over several data callbacks still
    // compares equal to the served text.
    std::string body;
    std::optional<net::HttpError> error;

    // A transfer has ended once the last event is finish or fail; an empty log is not ended, which
    // keeps runUntil waiting before the first callback.
    bool ended() const { return !events.empty() && (events.back() == "finish" || events.back() == "fail"); }

    // All four lambdas capture this, so the Recorder must outlive every call the connection makes
    // to them.
    HttpConnection::Callbacks callbacks()
    {
        return {
            [this](const net::HttpResponse& r) {
                events.push_back("response");
                response = r;
            },
            [this](std::span<const std::uint8_t> bytes) {
                events.push_back("data");
                body.append(bytes.begin(), bytes.end());
            },
            [this] { events.push_back("finish"); },
            [this](const net::HttpError& e) {
                events.push_back("fail");
                error = e;
            },
        };
    }
};

// URL::fromString is dereferenced unchecked, so callers pass only strings it accepts; the timeout
// is in the clock units of RunLoop::advanceBy: with 5, stepping 4.9 leaves the request pending and
// 0.2 more fails it.
HttpRequest requestFor(const std::string& url, double timeout = 60)
{
    HttpRequest request(*URL::fromString(url));
    request.timeoutInterval = timeout;
    return request;
}

// Runs the main run loop until the recorder sees finish or fail, giving up after 10; the false
// result on giving up is asserted on, so no test reads a half-filled Recorder.
bool waitUntilEnded(const Recorder& recorder)
{
    return RunLoop::main().runUntil([&] { return recorder.ended(); }, 10);
}

TEST(HttpConnection, DeliversStatusBodyAndEndWhateverTheStatus)
{
    TestHttpServer server;
    struct Case {
        int status;
        std::string body;
    };
    // Statuses on both sides of 400, and a 404 with an empty body: each must end as response then
    // finish, never fail, so an error status reaches the caller as an ordinary response.
    const Case cases[] = {{200, "hello"}, {399, "three nine nine"}, {400, "bad"}, {404, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        std::string path = "/status" + std::to_string(c.status);
        server.route(path, TestHttpServer::Reply::withStatus(c.status, c.body));
        Recorder recorder;
        auto connection = HttpConnection::start(requestFor(server.url(path)), recorder.callbacks());
        ASSERT_TRUE(connection);
        ASSERT_TRUE(waitUntilEnded(recorder));
        EXPECT_EQ(recorder.events.front(), "response");
        EXPECT_EQ(recorder.events.back(), "finish");
        EXPECT_EQ(recorder.response->statusCode, c.status);
        // expectedContentLength must match the served body, 0 for the empty 404.
        EXPECT_EQ(recorder.response->expectedContentLength, static_cast<std::int64_t>(c.body.size()));
        EXPECT_EQ(recorder.body, c.body);
        // After finish has been delivered the connection no longer reports itself running.
        EXPECT_FALSE(connection->isRunning());
    }
}

TEST(HttpConnection, FollowsRedirects)
{
    TestHttpServer server;
    // The 302 carries its own body "moved"; the expected events show neither it nor the redirect
    // response reach the callbacks, only the final /new response and its data.
    server.route("/old", TestHttpServer::Reply::redirect(302, "/new", "moved"));
    server.route("/new", TestHttpServer::Reply::ok("the new place"));
    Recorder recorder;
    auto connection = HttpConnection::start(requestFor(server.url("/old")), recorder.callbacks());
    ASSERT_TRUE(waitUntilEnded(recorder));
    EXPECT_EQ(recorder.events, (std::vector<std::string> {"response", "data", "finish"}));
    EXPECT_EQ(recorder.response->statusCode, 200);
    // The response's url is the redirect target, not the requested /old.
    EXPECT_EQ(recorder.response->url, server.url("/new"));
    EXPECT_EQ(recorder.body, "the new place");
}

TEST(HttpConnection, EmptyBodyGivesNoDataCallback)
{
    TestHttpServer server;
    server.route("/empty", TestHttpServer::Reply::ok(""));
    Recorder recorder;
    auto connection = HttpConnection::start(requestFor(server.url("/empty")), recorder.callbacks());
    ASSERT_TRUE(waitUntilEnded(recorder));
    // An empty body gives no data event at all, not one with zero bytes.
    EXPECT_EQ(recorder.events, (std::vector<std::string> {"response", "finish"}));
}

TEST(HttpConnection, SendsHeaderFieldsAndTheNoCacheHeadersOnlyForPolicy4)
{
    TestHttpServer server;
    // The same request under two policies; server.requests() keeps them in send order, so index 0
    // is the protocol policy and 1 the reload policy.
    for (auto policy :
        {net::CachePolicy::UseProtocolCachePolicy, net::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData}) {
        auto request = requestFor(server.url("/h"));
        // A value holding a comma and a name in capitals: the value arrives unchanged and the
        // lookup by "User-Agent" below finds the field despite the different case.
        request.headerFields = {{"X-First", "one, two"}, {"USER-AGENT", "Agent/1.0 (x; y)"}};
        request.cachePolicy = policy;
        Recorder recorder;
        auto connection = HttpConnection::start(request, recorder.callbacks());
        ASSERT_TRUE(waitUntilEnded(recorder));
    }
    ASSERT_EQ(server.requests().size(), 2u);
    for (const auto& received : server.requests()) {
        EXPECT_EQ(received.method, "GET");
        EXPECT_EQ(received.header("X-First"), "one, two");
        EXPECT_EQ(received.header("User-Agent"), "Agent/1.0 (x; y)");
    }
    EXPECT_EQ(server.requests()[0].header("Cache-Control"), std::nullopt);
    EXPECT_EQ(server.requests()[0].header("Pragma"), std::nullopt);
    EXPECT_EQ(server.requests()[1].header("Cache-Control"), "no-cache");
    EXPECT_EQ(server.requests()[1].header("Pragma"), "no-cache");
}

TEST(HttpConnection, TimesOutOnTheRunLoopClockWhenTheServerNeverAnswers)
{
    TestHttpServer server;
    server.route("/silent", TestHttpServer::Reply::never());
    Recorder recorder;
    auto connection = HttpConnection::start(requestFor(server.url("/silent"), 5), recorder.callbacks());
    // The request must have reached the server before the clock is stepped, so the failure below
    // comes from the 5 timeout.
    ASSERT_TRUE(server.waitForRequests(1));
    // 4.9 of the 5: nothing may be reported yet.
    RunLoop::main().advanceBy(4.9);
    EXPECT_TRUE(recorder.events.empty());
    // 0.2 more passes 5; a single fail follows with no response before it.
    RunLoop::main().advanceBy(0.2);
    EXPECT_EQ(recorder.events, (std::vector<std::string> {"fail"}));
    EXPECT_EQ(recorder.error->code, HttpErrorCode::TimedOut);
    EXPECT_FALSE(connection->isRunning());
}

TEST(HttpConnection, RefusedConnectionFails)
{
    Recorder recorder;
    auto connection = HttpConnection::start(requestFor(TestHttpServer::refusingURL()), recorder.callbacks());
    ASSERT_TRUE(waitUntilEnded(recorder));
    EXPECT_EQ(recorder.events, (std::vector<std::string> {"fail"}));
    EXPECT_EQ(recorder.error->code, HttpErrorCode::CannotConnectToHost);
    // Besides its code, the error carries a non-empty detail text.
    EXPECT_FALSE(recorder.error->detail.empty());
}

TEST(HttpConnection, RefusesSchemesOtherThanHttp)
{
    Recorder recorder;
    // start gives an empty pointer for schemes other than http, here ftp and tel.
    EXPECT_FALSE(HttpConnection::start(requestFor("ftp://127.0.0.1/file"), recorder.callbacks()));
    EXPECT_FALSE(HttpConnection::start(requestFor("tel:123"), recorder.callbacks()));
}

TEST(HttpConnection, NoCallbackAfterCancelAndTheCallbacksAreReleased)
{
    TestHttpServer server;
    server.route("/a", TestHttpServer::Reply::ok("a"));
    server.route("/b", TestHttpServer::Reply::ok("b"));
    Recorder cancelled;
    // After the reset below, captured is owned only by the replacement didFinishLoading lambda, so
    // watch expiring right after cancel shows cancel destroyed the callbacks.
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    auto callbacks = cancelled.callbacks();
    callbacks.didFinishLoading = [&cancelled, captured] { cancelled.events.push_back("finish"); };
    captured.reset();
    auto connection = HttpConnection::start(requestFor(server.url("/a")), std::move(callbacks));
    // Cancelled straight after start, before the run loop has run at all.
    connection->cancel();
    EXPECT_TRUE(watch.expired());
    connection->cancel(); // twice is harmless

    // A later request to the same server ends after the cancelled one would have.
    Recorder later;
    // The server answers /b after it would have answered /a, so any callback for /a would already
    // have come; advancing 120 also passes the default timeout of 60, so a late fail would show
    // too.
    auto other = HttpConnection::start(requestFor(server.url("/b")), later.callbacks());
    ASSERT_TRUE(waitUntilEnded(later));
    RunLoop::main().advanceBy(120);
    EXPECT_TRUE(cancelled.events.empty());
}

TEST(HttpConnection, CancelFromTheResponseCallbackStopsTheBody)
{
    TestHttpServer server;
    // 300000 bytes, more than arrives with the response, so cancelling in the response callback
    // has body left to stop.
    server.route("/body", TestHttpServer::Reply::ok(std::string(300000, 'x')));
    server.route("/after", TestHttpServer::Reply::ok("after"));
    Recorder recorder;
    std::shared_ptr<HttpConnection> connection;
    auto callbacks = recorder.callbacks();
    // The recording lambda is kept so the replacement still logs the response before cancelling.
    auto record = callbacks.didReceiveResponse;
    // connection is captured by reference: it is assigned after start returns, and the callback
    // only runs from the run loop, after that assignment.
    callbacks.didReceiveResponse = [&, record](const net::HttpResponse& response) {
        record(response);
        connection->cancel();
        connection.reset(); // dropping the last outside reference inside the callback is fine
    };
    connection = HttpConnection::start(requestFor(server.url("/body")), std::move(callbacks));
    // Waits only for the first event; ended() would never become true after a cancel.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !recorder.events.empty(); }, 10));
    Recorder later;
    // A request served after /body lets the run loop deliver any stray data or finish of the
    // cancelled one before the check.
    auto other = HttpConnection::start(requestFor(server.url("/after")), later.callbacks());
    ASSERT_TRUE(waitUntilEnded(later));
    EXPECT_EQ(recorder.events, (std::vector<std::string> {"response"}));
}

TEST(HttpConnection, KeepsItselfAliveWhileTheTransferRunsAndLetsGoAtTheEnd)
{
    TestHttpServer server;
    server.route("/x", TestHttpServer::Reply::ok("x"));
    Recorder recorder;
    // Only a weak pointer is kept here, so it is the connection's own reference that holds it
    // alive while the transfer runs.
    std::weak_ptr<HttpConnection> watch
        = HttpConnection::start(requestFor(server.url("/x")), recorder.callbacks());
    EXPECT_FALSE(watch.expired());
    ASSERT_TRUE(waitUntilEnded(recorder));
    EXPECT_EQ(recorder.body, "x");
    // The connection may let go after finish, once control is back in the run loop, so this waits
    // up to 5 rather than checking at once.
    RunLoop::main().runUntil([&] { return watch.expired(); }, 5);
    EXPECT_TRUE(watch.expired());
}

TEST(HttpConnection, CountsTheTransfersRunningUntilTheyEndFailOrAreCancelled)
{
    TestHttpServer server;
    server.route("/ok", TestHttpServer::Reply::ok("ok"));
    server.route("/missing", TestHttpServer::Reply::withStatus(404));
    server.route("/silent", TestHttpServer::Reply::never());
    // Must be zero here, so a connection left running elsewhere fails this check.
    EXPECT_EQ(HttpConnection::runningCount(), 0u);

    Recorder finished, failed, timedOut, cancelled;
    auto a = HttpConnection::start(requestFor(server.url("/ok")), finished.callbacks());
    auto b = HttpConnection::start(requestFor(TestHttpServer::refusingURL()), failed.callbacks());
    auto c = HttpConnection::start(requestFor(server.url("/silent"), 5), timedOut.callbacks());
    auto d = HttpConnection::start(requestFor(server.url("/missing")), cancelled.callbacks());
    // A refused scheme is never counted.
    EXPECT_FALSE(HttpConnection::start(requestFor("tel:123"), Recorder().callbacks()));
    // a, b, c and d make 4.
    EXPECT_EQ(HttpConnection::runningCount(), 4u);

    // Cancelling takes d out of the count at once; the second cancel does not take it out again,
    // leaving 3.
    d->cancel();
    d->cancel();
    EXPECT_EQ(HttpConnection::runningCount(), 3u);
    ASSERT_TRUE(waitUntilEnded(finished));
    ASSERT_TRUE(waitUntilEnded(failed));
    // With a finished and b failed, only c, the silent request with a 5 timeout, still runs.
    EXPECT_EQ(HttpConnection::runningCount(), 1u);
    // Stepping the full 5 times c out, leaving 0.
    RunLoop::main().advanceBy(5);
    EXPECT_TRUE(timedOut.ended());
    EXPECT_EQ(HttpConnection::runningCount(), 0u);
}

TEST(HttpConnection, AllowsEightParallelConnectionsToOneHost)
{
    TestHttpServer server;
    server.route("/hold", TestHttpServer::Reply::never());
    // The vector is sized once and never grows, so the this pointers captured in each recorder's
    // callbacks stay valid.
    std::vector<Recorder> recorders(8);
    std::vector<std::shared_ptr<HttpConnection>> connections;
    for (auto& recorder : recorders)
        connections.push_back(HttpConnection::start(requestFor(server.url("/hold")), recorder.callbacks()));
    // All eight requests must reach the server while none is answered: no request waits for
    // another to finish first.
    EXPECT_TRUE(server.waitForRequests(8));
    // Cancelling releases the held requests before the connections and then the recorders go out
    // of scope.
    for (auto& connection : connections)
        connection->cancel();
}

} // namespace
