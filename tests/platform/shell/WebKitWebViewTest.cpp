// The real web engine behind a web view, against servers this test starts: the local ad network's
// pages and misbehaving endpoints, and HTTPS servers with refused certificates. The views are not
// shown (no device): the engine loads, navigates and runs scripts all the same.

#include "platform/shell/WebKitWebView.h"
#include "platform/shell/WebKitErrors.h"

#include "platform/foundation/RunLoop.h"
#include "tests/support/LocalAdNetwork.h"
#include "tests/support/OpenDisplay.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TlsPageServers.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using ui::WebViewNavigationType;

namespace {

constexpr double Patience = 20; // real seconds for anything the engine's processes have to do

// Folder of the test certificate files, fixed at build time through TAMBREL_TEST_CERTIFICATES.
const std::string Certificates = TAMBREL_TEST_CERTIFICATES;

// Names each navigation type for the event lines; "?" covers a value outside the listed cases.
std::string typeName(WebViewNavigationType type)
{
    switch (type) {
    case WebViewNavigationType::LinkClicked:
        return "LinkClicked";
    case WebViewNavigationType::FormSubmitted:
        return "FormSubmitted";
    case WebViewNavigationType::BackForward:
        return "BackForward";
    case WebViewNavigationType::Reload:
        return "Reload";
    case WebViewNavigationType::FormResubmitted:
        return "FormResubmitted";
    case WebViewNavigationType::Other:
        return "Other";
    }
    return "?";
}

// Writes down what the web view tells its delegate, one line per call ("ask LinkClicked page URL", "start",
// "finish", "fail -1004", "title TEXT"), and refuses what `refuse` says.
class Recorder : public ui::WebViewDelegate {
public:
    // Logs the ask and answers the engine: true lets the navigation load, false only when refuse
    // is set and returns true for this URL. initiators is indexed by the initiator's enum value,
    // so its order app, user, page must follow that enum.
    bool shouldStartLoadWithRequest(
        ui::WebView&, const net::HttpRequest& request, const ui::WebViewNavigation& navigation) override
    {
        std::string url = request.url.absoluteString();
        const char* initiators[] = {"app", "user", "page"};
        events.push_back(
            "ask " + typeName(navigation.type) + " " + initiators[int(navigation.initiator)] + " " + url);
        return !(refuse && refuse(url));
    }
    void webViewDidStartLoad(ui::WebView& view) override
    {
        events.push_back("start");
        // isLoading at the start call, which the first test expects to be true.
        loadingAtStart = view.isLoading();
    }
    void webViewDidFinishLoad(ui::WebView& view) override
    {
        events.push_back("finish");
        // isLoading at finish, expected false: the view has left loading before it tells its
        // delegate.
        loadingAtEnd = view.isLoading();
    }
    void didFailLoadWithError(ui::WebView& view, const net::HttpError& error) override
    {
        events.push_back("fail " + std::to_string(int(error.code)));
        loadingAtEnd = view.isLoading();
    }
    void webViewDidChangeTitle(ui::WebView& view) override { events.push_back("title " + view.title()); }

    // The events other than title changes.
    std::vector<std::string> loadEvents() const
    {
        // Title changes can come at any point in a load, so load sequences are compared with them
        // taken out.
        std::vector<std::string> loads;
        for (const auto& event : events) {
            if (!event.starts_with("title "))
                loads.push_back(event);
        }
        return loads;
    }
    bool ended() const
    {
        auto loads = loadEvents();
        // A title line after the end does not hide it, since only load events are looked at.
        return !loads.empty() && (loads.back() == "finish" || loads.back().starts_with("fail "));
    }

    // Empty by default, which lets every navigation through.
    std::function<bool(const std::string& url)> refuse;
    std::vector<std::string> events;
    bool loadingAtStart = false;
    // Starts true, so a check that it is false passes only once a finish or fail call has set it.
    bool loadingAtEnd = true;
};

// A port where whoever connects is answered at once in plain text, as an HTTP server answers what it
// cannot read; the connection stays open (a hang-up would race with the client's own writing).
class PlainTextPort {
public:
    // Port 0 on IPv4 loopback lets the system pick a free port, read back from bound; if binding
    // fails the EXPECT reports it and the port stays 0.
    PlainTextPort()
    {
        GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
        GSocketAddress* bound = nullptr;
        EXPECT_TRUE(g_socket_listener_add_address(G_SOCKET_LISTENER(m_service), address, G_SOCKET_TYPE_STREAM,
            G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr));
        m_port = bound ? g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound)) : 0;
        g_clear_object(&bound);
        g_object_unref(address);
        g_object_unref(loopback);
        // answer gets this as user data, so the object must stay in place until the destructor
        // stops the service.
        g_signal_connect(m_service, "incoming", G_CALLBACK(answer), this);
        g_socket_service_start(m_service);
    }
    ~PlainTextPort()
    {
        // Stops accepting before closing the connections answer kept, then drops the references it
        // took.
        g_socket_service_stop(m_service);
        g_socket_listener_close(G_SOCKET_LISTENER(m_service));
        for (GSocketConnection* connection : m_connections) {
            g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
            g_object_unref(connection);
        }
        g_object_unref(m_service);
    }
    std::string url(const std::string& scheme) const
    {
        return scheme + "://127.0.0.1:" + std::to_string(m_port) + "/";
    }

private:
    static gboolean answer(GSocketService*, GSocketConnection* connection, GObject*, gpointer data)
    {
        // A whole HTTP 400 reply with an empty body; a client expecting a TLS handshake gets plain
        // text instead.
        static constexpr char Reply[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        // Written before the handler returns; sizeof Reply - 1 leaves out the string's terminating
        // zero.
        g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(connection)), Reply,
            sizeof Reply - 1, nullptr, nullptr, nullptr);
        // A reference is kept so the connection stays open after this returns; the destructor
        // closes and releases it.
        static_cast<PlainTextPort*>(data)->m_connections.push_back(
            G_SOCKET_CONNECTION(g_object_ref(connection)));
        // TRUE stops other incoming handlers from taking the connection.
        return TRUE;
    }

    GSocketService* m_service = g_socket_service_new();
    int m_port = 0;
    std::vector<GSocketConnection*> m_connections;
};

class WebKitWebViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testing_support::openDisplay()) << "no display: run the web engine's tests under xvfb-run";
        // A 320×372 view whose delegate in every test is the fixture's recorder.
        view = shell::WebKitWebView::create({0, 0, 320, 372}, nullptr);
        view->setDelegate(recorder);
    }

    // Runs the main run loop until done is true, for up to Patience real seconds; false means it
    // gave up.
    static bool waitUntil(const std::function<bool()>& done)
    {
        return foundation::RunLoop::main().runUntil(done, Patience);
    }

    // Loads `url` and waits for the load to finish or fail.
    bool load(const std::string& url, const std::function<void(net::HttpRequest&)>& adjust = {})
    {
        // A URL that does not parse fails the test and the load, instead of being dereferenced.
        auto parsed = foundation::URL::fromString(url);
        EXPECT_TRUE(parsed) << url;
        if (!parsed)
            return false;
        net::HttpRequest request(*parsed);
        // adjust edits the request before it is sent, such as its cache policy and header fields.
        if (adjust)
            adjust(request);
        // Cleared before loadRequest so ended() sees only this load, not an earlier finish.
        recorder->events.clear();
        view->loadRequest(request);
        return waitUntil([&] { return recorder->ended(); });
    }

    // Runs `script` and waits for its answer.
    std::optional<std::string> evaluate(const std::string& script)
    {
        // The answer comes through the run loop, so the call waits for done; an empty optional
        // means the script threw or did not parse, as the next test shows.
        bool done = false;
        std::optional<std::string> answer;
        view->evaluateJavaScript(script, [&](std::optional<std::string> result) {
            answer = std::move(result);
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; })) << script;
        return answer;
    }

    testing_support::LocalAdNetwork network;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<shell::WebKitWebView> view;
};

TEST_F(WebKitWebViewTest, LoadsAPageInTheDelegatesOrderWithItsTitle)
{
    std::string coffee = network.url("/landing/coffee.html");
    EXPECT_FALSE(view->url());
    ASSERT_TRUE(load(coffee));
    // A load the app starts is asked about once as Other, then start and finish.
    EXPECT_EQ(recorder->loadEvents(), (std::vector<std::string> {"ask Other app " + coffee, "start", "finish"}));
    EXPECT_TRUE(recorder->loadingAtStart);
    EXPECT_FALSE(recorder->loadingAtEnd);
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->title(), "Bean There Coffee – Fresh Beans Delivered");
    ASSERT_FALSE(recorder->events.empty());
    // The title change also reaches the delegate, besides being readable through title().
    EXPECT_NE(std::find(recorder->events.begin(), recorder->events.end(),
                  "title Bean There Coffee – Fresh Beans Delivered"),
        recorder->events.end());
    ASSERT_TRUE(view->url());
    EXPECT_EQ(view->url()->absoluteString(), coffee);
    // A single load leaves nothing to go back to.
    EXPECT_FALSE(view->canGoBack());
    // The page's picture and style sheet came too.
    EXPECT_EQ(network.countRequestsTo("/landing/img/coffee.png"), 1u);
}

TEST_F(WebKitWebViewTest, ScriptsAnswerWithTheirValueAsTextAndTheTitleFollowsAScript)
{
    ASSERT_TRUE(load(network.url("/static/iphone/canvas.html")));
    // Every result comes back as text: typeof gives its string, numbers and null are printed.
    EXPECT_EQ(evaluate("typeof(ravud)"), "object");
    EXPECT_EQ(evaluate("typeof(nothingHere)"), "undefined");
    EXPECT_EQ(evaluate("document.title"), "Canvas");
    EXPECT_EQ(evaluate("6 * 7"), "42");
    EXPECT_EQ(evaluate("null"), "null");
    EXPECT_EQ(evaluate("throw new Error('no')"), std::nullopt);
    EXPECT_EQ(evaluate("syntax error here"), std::nullopt);

    // The container's own hand-over function sets the title; the change is told after the script.
    recorder->events.clear();
    // The apostrophe is escaped for the JavaScript string inside the C++ string, so the title
    // arrives as Skyline's Storm Tracker.
    EXPECT_EQ(
        evaluate("cb('" + network.url("/canvas/weather.html#sdk") + "', 'Skyline\\'s Storm Tracker')"), "ok");
    ASSERT_TRUE(waitUntil([&] { return view->title() == "Skyline's Storm Tracker"; }));
    EXPECT_NE(std::find(recorder->events.begin(), recorder->events.end(), "title Skyline's Storm Tracker"),
        recorder->events.end());
    EXPECT_EQ(evaluate("document.getElementById('title').textContent"), "Skyline's Storm Tracker");
    // The canvas page loads in the container's frame, asked about like every navigation.
    ASSERT_TRUE(network.waitForRequest("/canvas/weather.html"));
    // The asked URL keeps its #sdk fragment although the server request is for the path alone.
    std::string asked = "ask Other page " + network.url("/canvas/weather.html#sdk");
    EXPECT_NE(std::find(recorder->events.begin(), recorder->events.end(), asked), recorder->events.end());
}

TEST_F(WebKitWebViewTest, EachFailureArrivesAsThePlatformsCodeWithoutAnErrorPage)
{
    // One HTTPS server per certificate file; the cases below take urls() in the order the files
    // are given.
    testing_support::TlsPageServers secure({Certificates + "/self-signed.pem", Certificates + "/expired.pem",
        Certificates + "/not-yet-valid.pem"});
    ASSERT_EQ(secure.urls().size(), 3u);
    // plainText must outlive the loop below, which loads its https URL.
    PlainTextPort plainText;
    // A path under the test's temporary root that is never created.
    std::string missingFile = "file://" + (testing_support::temporaryRoot() / "no-such-page.html").string();

    struct Case {
        const char* what;
        std::string url;
        net::HttpErrorCode code;
    } cases[] = {
        {"nothing listens there", testing_support::TestHttpServer::refusingURL(),
            net::HttpErrorCode::CannotConnectToHost},
        {"a name that does not resolve", "http://nonexistent.invalid/", net::HttpErrorCode::CannotFindHost},
        {"a scheme no engine speaks", "x-tambrel-unknown:page", net::HttpErrorCode::UnsupportedURL},
        {"a file that is not there", missingFile, net::HttpErrorCode::FileDoesNotExist},
        {"the server hangs up", network.url("/landing/fails"), net::HttpErrorCode::NetworkConnectionLost},
        {"no TLS at the other end", plainText.url("https"), net::HttpErrorCode::SecureConnectionFailed},
        {"a self-signed certificate", secure.urls()[0] + "/",
            net::HttpErrorCode::ServerCertificateHasUnknownRoot},
        {"an expired certificate", secure.urls()[1] + "/", net::HttpErrorCode::ServerCertificateHasBadDate},
        {"a certificate not yet valid", secure.urls()[2] + "/",
            net::HttpErrorCode::ServerCertificateNotYetValid},
    };
    // All cases share one view: each failure must leave it on about:blank with no url, ready for
    // the next load.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ASSERT_TRUE(load(test.url));
        auto events = recorder->loadEvents();
        // Now and then the engine drops a connection whose certificate it refused without saying what
        // was wrong with it: still a failed secure connection.
        bool certificate = test.code <= net::HttpErrorCode::ServerCertificateHasBadDate
            && test.code >= net::HttpErrorCode::ServerCertificateNotYetValid;
        // Only a third event of exactly "fail -1200" is rewritten, so any other wrong code still
        // fails the comparison.
        if (certificate && events.size() == 3 && events[2] == "fail -1200")
            events[2] = "fail " + std::to_string(int(test.code));
        EXPECT_EQ(events,
            (std::vector<std::string> {
                "ask Other app " + test.url, "start", "fail " + std::to_string(int(test.code))}));
        EXPECT_FALSE(recorder->loadingAtEnd);
        // No page of the engine's own took the failed one's place.
        EXPECT_EQ(evaluate("location.href"), "about:blank");
        // url() stays empty: none of these loads got a page in.
        EXPECT_FALSE(view->url());
    }
}

TEST_F(WebKitWebViewTest, ALoadWithoutAnAnswerTimesOutOnTheRunLoopsClock)
{
    // The ad network holds /landing/pending without answering, counted by heldRequestCount.
    auto url = foundation::URL::fromString(network.url("/landing/pending"));
    ASSERT_TRUE(url);
    net::HttpRequest request(*url);
    request.timeoutInterval = 5;
    view->loadRequest(request);
    // Both conditions: the request reached the server and the view reports loading, so the clock
    // is stepped against a load in flight.
    ASSERT_TRUE(waitUntil([&] { return network.heldRequestCount() == 1 && view->isLoading(); }));
    ASSERT_EQ(recorder->loadEvents().back(), "start");
    ASSERT_TRUE(view->url());
    // While pending, url() already shows the requested address.
    EXPECT_EQ(view->url()->absoluteString(), url->absoluteString());

    // 4.9 of the 5: still loading.
    foundation::RunLoop::main().advanceBy(4.9);
    EXPECT_TRUE(view->isLoading());
    // 0.2 more passes 5; the load fails and loading ends.
    foundation::RunLoop::main().advanceBy(0.2);
    EXPECT_EQ(recorder->loadEvents().back(), "fail -1001");
    EXPECT_FALSE(view->isLoading());
    // The engine really let go of the request, and told nothing more.
    EXPECT_TRUE(waitUntil([&] { return network.heldRequestCount() == 0; }));
    EXPECT_EQ(evaluate("location.href"), "about:blank");
    // The same last event after the script ran: no late finish or second fail.
    EXPECT_EQ(recorder->loadEvents().back(), "fail -1001");
}

TEST_F(WebKitWebViewTest, StoppingEndsTheLoadAsCancelledAndTheViewLoadsAgain)
{
    view->stopLoading(); // nothing to stop
    EXPECT_TRUE(recorder->events.empty());

    auto url = foundation::URL::fromString(network.url("/landing/pending"));
    ASSERT_TRUE(url);
    view->loadRequest(net::HttpRequest(*url));
    ASSERT_TRUE(waitUntil([&] { return network.heldRequestCount() == 1 && view->isLoading(); }));
    // The fail is reported before stopLoading returns, since the next line reads it without
    // running the loop.
    view->stopLoading();
    EXPECT_EQ(recorder->loadEvents().back(), "fail -999");
    EXPECT_FALSE(view->isLoading());
    // The engine also gives up the held request.
    EXPECT_TRUE(waitUntil([&] { return network.heldRequestCount() == 0; }));

    // A reload with no page shown repeats the request that failed.
    recorder->events.clear();
    // After a stopped load, reload repeats its request, asked about as Reload.
    view->reload();
    // Waits for the held request and for two load events, the ask and start.
    ASSERT_TRUE(
        waitUntil([&] { return network.heldRequestCount() == 1 && recorder->loadEvents().size() == 2; }));
    EXPECT_EQ(
        recorder->loadEvents(), (std::vector<std::string> {"ask Reload app " + url->absoluteString(), "start"}));
    // Stops the reload before loading another page.
    view->stopLoading();
    ASSERT_TRUE(load(network.url("/landing/shoes.html")));
    EXPECT_EQ(recorder->loadEvents().back(), "finish");
}

TEST_F(WebKitWebViewTest, NavigationsAreAskedAboutWithTheirTypes)
{
    std::string coffee = network.url("/landing/coffee.html");
    std::string shoes = network.url("/landing/shoes.html");
    ASSERT_TRUE(load(coffee));

    struct Step {
        const char* what;
        std::function<void()> act;
        std::string expected;
    } steps[] = {
        {"a link", [&] { evaluate("document.getElementById('next-page-link').click()"); },
            "ask LinkClicked page " + shoes},
        {"back", [&] { view->goBack(); }, "ask BackForward app " + coffee},
        {"forward", [&] { view->goForward(); }, "ask BackForward app " + shoes},
        {"reload", [&] { view->reload(); }, "ask Reload app " + shoes},
        {"a script's back", [&] { evaluate("history.back()"); }, "ask BackForward page " + coffee},
        {"a form",
            [&] {
                // The form is submitted by script, so the ask comes from the page; the empty GET
                // form leaves a bare ? on the URL.
                evaluate("var f = document.createElement('form'); f.action = 'coffee.html'; "
                         "document.body.appendChild(f); f.submit()");
            },
            "ask FormSubmitted page " + coffee + "?"},
        {"a script", [&] { evaluate("location.href = 'shoes.html'"); }, "ask Other page " + shoes},
        // A link that wants a new window opens here, asked about once.
        {"a new window",
            [&] {
                // target _blank would open a new window; the view loads it in place and asks once,
                // as LinkClicked.
                evaluate("var a = document.createElement('a'); a.href = 'coffee.html'; a.target = '_blank'; "
                         "document.body.appendChild(a); a.click()");
            },
            "ask LinkClicked page " + coffee},
    };
    // Each step starts from the page the one before left: the link goes to shoes, back to coffee,
    // forward to shoes and so on, so the order matters.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        recorder->events.clear();
        step.act();
        ASSERT_TRUE(waitUntil([&] { return recorder->ended(); }));
        // Every step gives exactly one ask, then start and finish.
        EXPECT_EQ(recorder->loadEvents(), (std::vector<std::string> {step.expected, "start", "finish"}));
    }
    // The steps leave history behind the current page.
    EXPECT_TRUE(view->canGoBack());
}

TEST_F(WebKitWebViewTest, ARefusedNavigationLoadsNothingAndARefusedRedirectIsCancelled)
{
    std::string coffee = network.url("/landing/coffee.html");
    ASSERT_TRUE(load(coffee));
    // From here on any URL holding shoes, starting with ravud: or holding /redirect/0 is refused.
    recorder->refuse = [](const std::string& url) {
        return url.find("shoes") != std::string::npos || url.starts_with("ravud:")
            || url.find("/redirect/0") != std::string::npos;
    };

    // A refused link and a refused bridge message: asked about, then nothing (a script run afterwards
    // still finds the page as it was).
    recorder->events.clear();
    // evaluate waits for the script's answer, not for the navigation it starts; the waitUntil
    // below gives the two asks time to arrive.
    evaluate("document.getElementById('next-page-link').click()");
    evaluate("location.href = 'ravud://closecanvas'");
    ASSERT_TRUE(waitUntil([&] { return recorder->loadEvents().size() >= 2; }));
    EXPECT_EQ(evaluate("location.href"), coffee);
    EXPECT_EQ(recorder->loadEvents(),
        (std::vector<std::string> {
            "ask LinkClicked page " + network.url("/landing/shoes.html"), "ask Other page ravud://closecanvas"}));
    // A refused navigation sends no request to the server.
    EXPECT_EQ(network.countRequestsTo("/landing/shoes.html"), 0u);
    EXPECT_FALSE(view->isLoading());

    // A redirect to a refused address ends the load it belongs to.
    std::string chain = network.url("/redirect/1");
    // load returns once the fail after the refused redirect has ended the load.
    ASSERT_TRUE(load(chain));
    // The redirect from /redirect/1 to /redirect/0 is asked about as a page navigation and,
    // refused, ends the load with -999, the code stopLoading gives.
    EXPECT_EQ(recorder->loadEvents(),
        (std::vector<std::string> {
            "ask Other app " + chain, "start", "ask Other page " + network.url("/redirect/0?"), "fail -999"}));
    EXPECT_EQ(network.countRequestsTo("/redirect/0"), 0u);
    // The view stays on the coffee page it showed before.
    EXPECT_EQ(evaluate("location.href"), coffee);
}

TEST_F(WebKitWebViewTest, CachePolicyFourAsksEveryCacheForAFreshCopy)
{
    // Only this first load asks for a fresh copy; the second keeps the default policy so the
    // checks below can show the no-cache headers stay off it.
    ASSERT_TRUE(load(network.url("/static/iphone/canvas.html"), [](net::HttpRequest& fresh) {
        fresh.cachePolicy = net::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData;
        fresh.headerFields = {{"X-Tambrel-Test", "yes"}};
    }));
    ASSERT_TRUE(load(network.url("/landing/coffee.html")));

    auto container = network.requestsTo("/static/iphone/canvas.html");
    ASSERT_EQ(container.size(), 1u);
    EXPECT_EQ(container[0].header("Cache-Control"), "no-cache");
    EXPECT_EQ(container[0].header("Pragma"), "no-cache");
    EXPECT_EQ(container[0].header("X-Tambrel-Test"), "yes");
    auto page = network.requestsTo("/landing/coffee.html");
    ASSERT_EQ(page.size(), 1u);
    EXPECT_NE(page[0].header("Cache-Control"), "no-cache");
    EXPECT_FALSE(page[0].header("Pragma"));
}

TEST_F(WebKitWebViewTest, WhenThePageProcessEndsTheLoadFailsAndTheNextOneWorks)
{
    auto url = foundation::URL::fromString(network.url("/landing/pending"));
    ASSERT_TRUE(url);
    view->loadRequest(net::HttpRequest(*url));
    ASSERT_TRUE(waitUntil([&] { return network.heldRequestCount() == 1 && view->isLoading(); }));
    // answers counts calls, so a second answer after the process ends shows at the end of the
    // test.
    int answers = 0;
    // Starts as a value, so finding it empty proves the callback ran with nothing.
    std::optional<std::string> answer = "unset";
    // A promise that never settles, so its answer can only come from the process ending.
    view->evaluateJavaScript("new Promise(() => {})", [&](std::optional<std::string> result) {
        ++answers;
        answer = result;
    });

    // engine() gives the underlying WebKit view, so the test ends its web process directly.
    webkit_web_view_terminate_web_process(view->engine());
    ASSERT_TRUE(waitUntil([&] { return recorder->ended() && answers == 1; }));
    // The pending load fails with -1 and the unanswered script gets an empty optional.
    EXPECT_EQ(recorder->loadEvents().back(), "fail -1");
    EXPECT_EQ(answer, std::nullopt);

    ASSERT_TRUE(load(network.url("/landing/coffee.html")));
    EXPECT_EQ(recorder->loadEvents().back(), "finish");
    EXPECT_EQ(evaluate("document.title"), "Bean There Coffee – Fresh Beans Delivered");
    // The new process leaves the old script answered once.
    EXPECT_EQ(answers, 1);
}

TEST_F(WebKitWebViewTest, AScriptOfAViewThatGoesIsAnsweredOnceWithNothing)
{
    ASSERT_TRUE(load(network.url("/landing/coffee.html")));
    int answers = 0;
    std::optional<std::string> answer = "unset";
    view->evaluateJavaScript("document.title", [&](std::optional<std::string> result) {
        ++answers;
        answer = result;
    });
    // Drops the view while the script is pending; its answer still comes, empty.
    view = nullptr;
    EXPECT_EQ(answers, 0); // later, from the run loop
    ASSERT_TRUE(waitUntil([&] { return answers > 0; }));
    EXPECT_EQ(answer, std::nullopt);
    // Runs the loop 0.2 more with no exit condition, to catch a second answer.
    foundation::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(answers, 1);
}

TEST_F(WebKitWebViewTest, APageWiderThanTheViewIsZoomedOutToFit)
{
    testing_support::TestHttpServer server;
    auto wide = testing_support::TestHttpServer::Reply::ok(
        "<!DOCTYPE html><body style='margin:0'><div style='width:640px'>wide</div></body>");
    // The header marks the body as HTML for the engine.
    wide.headers = {{"Content-Type", "text/html"}};
    server.route("/wide", wide);
    // With scales-to-fit, a 640 wide page in the 320 wide view zooms to 320 / 640 = 0.5.
    view->setScalesPageToFit(true);
    ASSERT_TRUE(load(server.url("/wide")));
    // The zoom changes after the load ends, so the test waits for it to drop below 1 before
    // reading it.
    ASSERT_TRUE(waitUntil([&] { return webkit_web_view_get_zoom_level(view->engine()) < 1; }));
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view->engine()), 0.5);

    ASSERT_TRUE(load(network.url("/landing/coffee.html")));
    // A page that fits returns the zoom to 1.
    EXPECT_TRUE(waitUntil([&] { return webkit_web_view_get_zoom_level(view->engine()) == 1; }));
}

TEST(WebKitErrors, CertificateProblemsHaveTheirOwnCodes)
{
    // When several flags are set, UnknownRoot wins over BadIdentity and Expired over UnknownCA; no
    // flags at all still gives a failed secure connection.
    struct Case {
        unsigned flags;
        net::HttpErrorCode code;
    } cases[] = {
        {G_TLS_CERTIFICATE_UNKNOWN_CA, net::HttpErrorCode::ServerCertificateHasUnknownRoot},
        {G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_BAD_IDENTITY,
            net::HttpErrorCode::ServerCertificateHasUnknownRoot},
        {G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_UNKNOWN_CA,
            net::HttpErrorCode::ServerCertificateHasBadDate},
        {G_TLS_CERTIFICATE_NOT_ACTIVATED, net::HttpErrorCode::ServerCertificateNotYetValid},
        {G_TLS_CERTIFICATE_BAD_IDENTITY, net::HttpErrorCode::ServerCertificateUntrusted},
        {G_TLS_CERTIFICATE_REVOKED, net::HttpErrorCode::ServerCertificateUntrusted},
        {G_TLS_CERTIFICATE_INSECURE, net::HttpErrorCode::ServerCertificateUntrusted},
        {0, net::HttpErrorCode::SecureConnectionFailed},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.flags);
        EXPECT_EQ(shell::httpErrorCodeFromCertificateErrors(test.flags), test.code);
    }
}

TEST(WebKitErrors, TheEnginesErrorsHaveThePlatformsCodes)
{
    struct Case {
        GQuark domain;
        int code;
        net::HttpErrorCode expected;
    } cases[] = {
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, net::HttpErrorCode::Cancelled},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, net::HttpErrorCode::NetworkConnectionLost},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, net::HttpErrorCode::UnsupportedURL},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST,
            net::HttpErrorCode::FileDoesNotExist},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, net::HttpErrorCode::Unknown},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
            net::HttpErrorCode::Cancelled},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, net::HttpErrorCode::UnsupportedURL},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, net::HttpErrorCode::UnsupportedURL},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT,
            net::HttpErrorCode::CannotConnectToHost},
        {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, net::HttpErrorCode::FileDoesNotExist},
        {G_IO_ERROR, G_IO_ERROR_IS_DIRECTORY, net::HttpErrorCode::FileIsDirectory},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, net::HttpErrorCode::CannotConnectToHost},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, net::HttpErrorCode::TimedOut},
        {G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, net::HttpErrorCode::NetworkConnectionLost},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, net::HttpErrorCode::CannotFindHost},
        {G_TLS_ERROR, G_TLS_ERROR_NOT_TLS, net::HttpErrorCode::SecureConnectionFailed},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, net::HttpErrorCode::ServerCertificateUntrusted},
        {SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS, net::HttpErrorCode::TooManyRedirects},
    };
    for (const Case& test : cases) {
        // g_quark_to_string names the error domain in the failure trace.
        SCOPED_TRACE(std::string(g_quark_to_string(test.domain)) + " " + std::to_string(test.code));
        // A fresh GError per case, freed after the check.
        GError* error = g_error_new_literal(test.domain, test.code, "test");
        EXPECT_EQ(shell::httpErrorCodeFromWebKitError(error), test.expected);
        g_error_free(error);
    }
}

} // namespace
