/*
 * Tests a web view whose pages are described ahead of time with setPage instead of fetched,
 * checking the order and content of delegate callbacks, load timing, redirects, refusals,
 * failures, cancelled and replaced loads, back and forward history, links, navigations a page
 * starts by itself, and script answers. RecordingDelegate turns each callback into one line of
 * text carrying the view's state at that moment, so a whole sequence is compared as a vector of
 * strings. Nothing happens inside loadRequest or evaluateJavaScript; the engine acts only when the
 * main run loop is advanced, so each test moves simulated time forward to let events arrive. Page
 * descriptions are stored statically, so TearDown removes them all.
 */
#include "platform/ui/ScriptedWebView.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cmath>

using ui::ScriptedPage;
using ui::ScriptedWebView;
using ui::WebViewNavigationType;

namespace {

// Writes down what the web view tells it, one line per event, with the view's state at that moment.
class RecordingDelegate : public ui::WebViewDelegate {
public:
    bool shouldStartLoadWithRequest(ui::WebView& webView, const net::HttpRequest& request,
        const ui::WebViewNavigation& navigation) override
    {
        // Initiator values 0, 1 and 2 map to app, user and page; every expected line below depends
        // on that order.
        const char* initiators[] = {"app", "user", "page"};
        // A line reads "should <url> <type number> <initiator>", with " loading" added when
        // another load is already under way.
        events.push_back("should " + request.url.absoluteString() + " " + std::to_string(int(navigation.type))
            + " " + initiators[int(navigation.initiator)] + (webView.isLoading() ? " loading" : ""));
        // Returning false for a URL in refused turns that navigation down.
        return !refused.contains(request.url.absoluteString());
    }
    void webViewDidStartLoad(ui::WebView& webView) override
    {
        // When a load starts, the view already has a URL, the one under way.
        events.push_back(
            "start " + webView.url()->absoluteString() + (webView.isLoading() ? " loading" : ""));
    }
    void webViewDidFinishLoad(ui::WebView& webView) override
    {
        events.push_back(
            "finish " + webView.url()->absoluteString() + (webView.isLoading() ? " loading" : ""));
    }
    void didFailLoadWithError(ui::WebView& webView, const net::HttpError& error) override
    {
        auto url = webView.url();
        // The error code comes first, then whatever URL the view holds at that moment, if any;
        // after a refused redirect that is the page still shown, and after a first load fails
        // there is none.
        events.push_back("fail " + std::to_string(int(error.code)) + (url ? " " + url->absoluteString() : "")
            + (webView.isLoading() ? " loading" : ""));
    }
    void webViewDidChangeTitle(ui::WebView& webView) override
    {
        events.push_back("title " + webView.title());
    }

    std::vector<std::string> events;
    std::set<std::string> refused;
};

class ScriptedWebViewTest : public testing::Test {
protected:
    // The delegate is attached before every test, so each one sees events from its first load.
    void SetUp() override { view->setDelegate(delegate); }
    void TearDown() override { ScriptedWebView::removeAllPages(); }

    static void advance(double seconds) { foundation::RunLoop::main().advanceBy(seconds); }
    // The time-out defaults to 60 seconds; the failure test shortens or lengthens it for each
    // case.
    void load(const std::string& url, double timeout = 60)
    {
        net::HttpRequest request(*foundation::URL::fromString(url));
        request.timeoutInterval = timeout;
        view->loadRequest(request);
    }
    // Returns the events and clears them, so each expectation only sees what happened since the
    // previous take.
    std::vector<std::string> takeEvents() { return std::exchange(delegate->events, {}); }
    std::optional<std::string> run(const std::string& script)
    {
        // The "not answered" sentinel tells a completion that never ran apart from one that ran
        // with no result.
        std::optional<std::string> answer = "not answered";
        view->evaluateJavaScript(
            script, [&](std::optional<std::string> result) { answer = std::move(result); });
        EXPECT_EQ(answer, "not answered"); // never from inside the call
        // A zero advance is enough to deliver the completion.
        advance(0);
        return answer;
    }

    std::shared_ptr<ScriptedWebView> view
        = std::make_shared<ScriptedWebView>(graphics::Rect {0, 0, 320, 372});
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ScriptedWebViewTest, APagePlaysThroughTheDelegateInTheEnginesOrder)
{
    ScriptedWebView::setPage("http://a.example/", {.title = "Page A", .loadTime = 1.5});
    load("http://a.example/");
    // Until the run loop turns, neither the delegate nor the view's URL has changed.
    EXPECT_TRUE(takeEvents().empty()); // the engine answers later
    EXPECT_FALSE(view->url());

    advance(0);
    EXPECT_EQ(takeEvents(),
        (std::vector<std::string> {"should http://a.example/ 5 app", "start http://a.example/ loading"}));
    EXPECT_TRUE(view->isLoading());
    EXPECT_EQ(view->title(), "");
    // At 1.4 seconds the 1.5-second page has not arrived yet; the next 0.1 seconds brings the
    // title line and then finish.
    advance(1.4);
    EXPECT_TRUE(takeEvents().empty());

    advance(0.1);
    EXPECT_EQ(takeEvents(), (std::vector<std::string> {"title Page A", "finish http://a.example/"}));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->url()->absoluteString(), "http://a.example/");
    EXPECT_EQ(view->history(), (std::vector<std::string> {"http://a.example/"}));
}

TEST_F(ScriptedWebViewTest, ARefusedNavigationLeavesEverythingAsItWas)
{
    delegate->refused.insert("http://a.example/");
    load("http://a.example/");
    advance(1);
    // Only the question is recorded: no start follows, and the view stays empty and idle.
    EXPECT_EQ(takeEvents(), (std::vector<std::string> {"should http://a.example/ 5 app"}));
    EXPECT_FALSE(view->isLoading());
    EXPECT_FALSE(view->url());
}

TEST_F(ScriptedWebViewTest, RedirectsAreAskedAboutAndARefusedOneCancelsTheLoad)
{
    ScriptedWebView::setPage("http://track.example/go", {.redirectTo = "http://b.example/"});
    ScriptedWebView::setPage("http://b.example/", {.title = "B"});
    load("http://track.example/go");
    advance(0);
    // The redirect is asked about as a page-initiated navigation while the first load is under
    // way, and only its target ends up in the history.
    EXPECT_EQ(takeEvents(),
        (std::vector<std::string> {"should http://track.example/go 5 app",
            "start http://track.example/go loading", "should http://b.example/ 5 page loading", "title B",
            "finish http://b.example/"}));
    EXPECT_EQ(view->history(), (std::vector<std::string> {"http://b.example/"}));

    ScriptedWebView::setPage("http://track.example/app", {.redirectTo = "itms://store.example.com/app/1"});
    delegate->refused.insert("itms://store.example.com/app/1");
    load("http://track.example/app");
    advance(0);
    // Refusing the redirect cancels the whole load with -999, and the view keeps showing the page
    // it had before.
    EXPECT_EQ(takeEvents(),
        (std::vector<std::string> {"should http://track.example/app 5 app",
            "start http://track.example/app loading", "should itms://store.example.com/app/1 5 page loading",
            "fail -999 http://b.example/"}));
}

TEST_F(ScriptedWebViewTest, FailuresTimeOutsAndUnknownSchemes)
{
    struct Case {
        const char* name;
        ScriptedPage page;
        std::string url;
        double timeout;
        double failsAfter;
        int code;
    };
    const Case cases[] = {
        {"a described failure after its load time",
            {.loadTime = 2, .failure = net::HttpErrorCode::CannotFindHost}, "http://nowhere.example/", 60, 2,
            -1003},
        {"a page slower than the time-out", {.loadTime = 30}, "http://slow.example/", 10, 10, -1001},
        {"a page that never arrives", {.loadTime = ScriptedPage::Never}, "http://never.example/", 600, 600,
            -1001},
        {"a scheme the engine cannot show", {}, "tel:+1-555-555-0100", 60, 0, -1002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only http addresses get a page; the unknown-scheme case needs none.
        if (c.url.starts_with("http"))
            ScriptedWebView::setPage(c.url, c.page);
        load(c.url, c.timeout);
        advance(0);
        // For timed failures the early events are dropped, then time stops 0.01 seconds short to
        // show the load is still going, and the last 0.01 seconds brings the failure; for a
        // 10-second time-out that means loading at 9.99 and failing at 10.
        if (c.failsAfter > 0) {
            takeEvents();
            advance(c.failsAfter - 0.01);
            EXPECT_TRUE(view->isLoading());
            advance(0.01);
        }
        // Nothing was ever committed, so the failure line carries no URL and reads just "fail
        // <code>".
        EXPECT_EQ(takeEvents().back(), "fail " + std::to_string(c.code));
        EXPECT_FALSE(view->isLoading());
        EXPECT_FALSE(view->url()); // back to no page at all
    }
}

TEST_F(ScriptedWebViewTest, StoppingOrReplacingALoadCancelsIt)
{
    ScriptedWebView::setPage("http://a.example/", {.title = "A"});
    ScriptedWebView::setPage("http://slow.example/", {.loadTime = 5});
    load("http://a.example/");
    advance(0);
    load("http://slow.example/");
    advance(1);
    takeEvents();
    // While a load is under way, url() reports the request rather than the committed page.
    EXPECT_EQ(view->url()->absoluteString(), "http://slow.example/"); // the request under way
    view->stopLoading();
    // Stopping puts the view back on the committed page A before the delegate hears -999.
    EXPECT_EQ(takeEvents(), (std::vector<std::string> {"fail -999 http://a.example/"}));
    // Ten seconds is well past the 5-second load, and nothing more arrives: the stopped load is
    // really gone.
    advance(10);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(view->title(), "A");

    load("http://slow.example/");
    advance(1);
    load("http://a.example/");
    advance(0);
    // The new request is asked about while the old one is still loading, and the old one fails
    // with -999 before the new one starts; no title line appears because the title is still A.
    EXPECT_EQ(takeEvents(),
        (std::vector<std::string> {"should http://slow.example/ 5 app", "start http://slow.example/ loading",
            "should http://a.example/ 5 app loading", "fail -999 http://a.example/",
            "start http://a.example/ loading", "finish http://a.example/"}));
    view->stopLoading(); // nothing under way: nothing happens
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(ScriptedWebViewTest, BackAndForwardMoveThroughTheCommittedPages)
{
    ScriptedWebView::setPage("http://a.example/", {.title = "A", .links = {{"next", "http://b.example/"}}});
    ScriptedWebView::setPage("http://b.example/", {.title = "B", .links = {{"next", "http://c.example/"}}});
    ScriptedWebView::setPage("http://c.example/", {.title = "C"});
    load("http://a.example/");
    advance(0);
    EXPECT_FALSE(view->canGoBack());
    // followLink returns false for a name the page does not have, and nothing is loaded.
    EXPECT_FALSE(view->followLink("missing"));
    ASSERT_TRUE(view->followLink("next"));
    advance(0);
    ASSERT_TRUE(view->followLink("next"));
    advance(0);
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
    takeEvents();

    view->goBack();
    advance(0);
    // Going back is asked about with type number 2 and the app as initiator, and it reloads B
    // fully, title included.
    EXPECT_EQ(takeEvents(),
        (std::vector<std::string> {"should http://b.example/ 2 app", "start http://b.example/ loading",
            "title B", "finish http://b.example/"}));
    EXPECT_EQ(view->historyIndex(), 1);
    EXPECT_TRUE(view->canGoForward());
    view->goForward();
    advance(0);
    EXPECT_EQ(view->title(), "C");
    // Both goBack calls start from C's history index, since the index only moves when a page
    // commits.
    view->goBack();
    view->goBack();
    advance(0);
    EXPECT_EQ(view->title(), "B"); // both asked for B: nothing further back was known yet

    view->reload();
    advance(0);
    EXPECT_EQ(takeEvents().back(), "finish http://b.example/");
    view->goBack();
    advance(0);
    // Navigating from A, with C and B ahead, cuts the history after A before adding the new page.
    ASSERT_TRUE(view->navigate("http://c.example/")); // a new page from A drops the pages ahead
    advance(0);
    EXPECT_EQ(view->history(), (std::vector<std::string> {"http://a.example/", "http://c.example/"}));
    EXPECT_FALSE(view->canGoForward());
}

TEST_F(ScriptedWebViewTest, ALinkTapIsTheUsersLinkClickAndAPageCanNavigateByItself)
{
    ScriptedWebView::setPage("http://a.example/",
        {.links = {{"store", "itms://store.example.com/app/1"}},
            .navigationsAfterLoad = {{"ravud://closecanvas", 2}}});
    delegate->refused.insert("ravud://closecanvas");
    load("http://a.example/");
    advance(0);
    takeEvents();
    ASSERT_TRUE(view->followLink("store"));
    advance(0);
    // A link tap shows as type number 0 with the user as initiator, unlike loads the app requests.
    EXPECT_EQ(takeEvents().front(), "should itms://store.example.com/app/1 0 user");
    advance(2);
    // The page's own navigation is reported with the page as initiator and, being refused,
    // produces nothing else.
    EXPECT_EQ(takeEvents(), (std::vector<std::string> {"should ravud://closecanvas 5 page"}));
    // A string that does not parse as a URL is turned down before anything is asked.
    EXPECT_FALSE(view->navigate("not a url"));
}

TEST_F(ScriptedWebViewTest, ScriptsAnswerLaterFromTheShownPage)
{
    // With no page shown, a script gets no result.
    EXPECT_EQ(run("document.title"), std::nullopt); // no page yet
    ScriptedWebView::setPage("http://container.example/",
        {.title = "Canvas", .globals = {"ravud"}, .scriptResults = {{"cb('x', 'y')", "ok"}}});
    load("http://container.example/");
    advance(0);
    EXPECT_EQ(run("document.title"), "Canvas");
    // Names listed in globals are objects, with or without brackets around the typeof operand;
    // other names are "undefined".
    EXPECT_EQ(run("typeof(ravud)"), "object");
    EXPECT_EQ(run("typeof ravud"), "object");
    EXPECT_EQ(run("typeof(other)"), "undefined");
    // Listed scripts answer only when the text matches exactly; anything else gets no result.
    EXPECT_EQ(run("cb('x', 'y')"), "ok");
    EXPECT_EQ(run("launchMissiles()"), std::nullopt);
    // Seven counts every script run above, including the one made before any page was shown.
    EXPECT_EQ(view->evaluatedScripts().size(), 7u);

    std::optional<std::string> answer = "not answered";
    view->evaluateJavaScript("document.title", [&](std::optional<std::string> result) { answer = result; });
    std::weak_ptr<ScriptedWebView> weakView = view;
    // The fixture held the only strong reference, so clearing it destroys the view at once.
    view = nullptr;
    EXPECT_TRUE(weakView.expired());
    advance(0);
    // Callers get a completion even when the view is destroyed first, so they never wait forever
    // for an answer.
    EXPECT_EQ(answer, std::nullopt); // the view went first: the completion still comes, without a result
}

TEST_F(ScriptedWebViewTest, UndescribedPagesAreBlankAndTheFactoryMakesScriptedViews)
{
    load("http://unknown.example/page#part");
    advance(0);
    // An address with no description still loads, as an empty page with no title.
    EXPECT_EQ(takeEvents().back(), "finish http://unknown.example/page#part");
    EXPECT_EQ(view->title(), "");

    ScriptedWebView::setPage("http://described.example/page", {.title = "Described"});
    // Descriptions are looked up without the fragment, so the #part suffix still finds this page.
    load("http://described.example/page#part"); // found without its fragment
    advance(0);
    EXPECT_EQ(view->title(), "Described");

    EXPECT_TRUE(std::dynamic_pointer_cast<ScriptedWebView>(ui::WebView::create({0, 0, 10, 10})));
    int made = 0;
    // The lambda holds a reference to a local, so the factory is cleared again before the test
    // ends.
    ui::WebView::setFactory([&](const graphics::Rect& frame) {
        ++made;
        return std::make_shared<ScriptedWebView>(frame);
    });
    auto made1 = ui::WebView::create({0, 0, 10, 20});
    EXPECT_EQ(made, 1);
    EXPECT_EQ(made1->frame(), (graphics::Rect {0, 0, 10, 20}));
    // An empty factory puts back the default, which makes ScriptedWebView, so later tests are not
    // affected.
    ui::WebView::setFactory({});
}

} // namespace
