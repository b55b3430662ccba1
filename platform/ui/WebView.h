#pragma once

#include "platform/foundation/URL.h"
#include "platform/net/HttpConnection.h"
#include "platform/net/HttpError.h"
#include "platform/ui/URLHandoffPolicy.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class WebView;

// What made a navigation happen. The values are the phone platform's.
enum class WebViewNavigationType {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    // A load asked for by the application, a script's navigation or a server redirect.
    Other = 5,
};

// A navigation as the delegate is asked about it: what made it happen, and who started it. A page's
// navigation counts as the user's (Initiator::UserInPage) only when it comes straight from the
// user's tap or key in the page's main frame; a server redirect, a refresh, a script without a tap
// and whatever a frame inside the page does are the page's own (Initiator::Page). Loads the
// application asks for (loadRequest, goBack, goForward, reload) are Initiator::Application.
struct WebViewNavigation {
    WebViewNavigationType type = WebViewNavigationType::Other;
    Initiator initiator = Initiator::Page;
};

// What a web view tells its owner about its loads. Every method is optional; the defaults allow
// every navigation and ignore the events.
//
// One load goes: shouldStartLoadWithRequest (refused: nothing more happens) → webViewDidStartLoad →
// (server redirects: shouldStartLoadWithRequest again with type Other, initiated by the page;
// refusing one ends the load as cancelled) → webViewDidChangeTitle when the new page has a different title →
// webViewDidFinishLoad or didFailLoadWithError. isLoading() is true inside webViewDidStartLoad and
// false inside the last two. A load that is stopped or replaced by another allowed navigation fails
// with Cancelled (-999), possibly from inside stopLoading() or the call that replaced it; every
// other callback comes from the run loop. A delegate may drop the web view from any callback.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;

    // Every navigation of the page or its frames, whatever started it (the application's
    // loadRequest, a link, a form, a script, back and forward, reload, a redirect, a link that asks
    // for a new window). Answer false to refuse it: the page stays as it is and no failure follows.
    virtual bool shouldStartLoadWithRequest(
        WebView& webView, const net::HttpRequest& request, const WebViewNavigation& navigation)
    {
        (void)webView;
        (void)request;
        (void)navigation;
        return true;
    }
    virtual void webViewDidStartLoad(WebView& webView) { (void)webView; }
    virtual void webViewDidFinishLoad(WebView& webView) { (void)webView; }
    // The code is one of the platform's URL-loading codes (net::HttpErrorCode), possibly one that
    // has no name there.
    virtual void didFailLoadWithError(WebView& webView, const net::HttpError& error)
    {
        (void)webView;
        (void)error;
    }
    // The document's title (title()) changed.
    virtual void webViewDidChangeTitle(WebView& webView) { (void)webView; }
};

// A view that shows web pages: the platform's interface to a web engine. The desktop shell puts a
// real engine behind it; without one (headless runs and tests) web views are ScriptedWebViews,
// which play pages described in advance. Presenters make web views with WebView::create() and so
// never know which engine they get.
//
// Loads and script evaluation are asynchronous: their results come later, through the delegate and
// the completion. The delegate is held weakly. Made with WebView::create() (std::shared_ptr);
// pending work holds the view weakly, so dropping the last reference stops everything and no
// callback follows. Main thread only.
class WebView : public View {
public:
    using Factory = std::function<std::shared_ptr<WebView>(const graphics::Rect& frame)>;
    // The result of a script as text (the value converted as the engine's String() does), or none
    // when it did not run: no page, an exception, or the view went away first.
    using ScriptCompletion = std::function<void(std::optional<std::string> result)>;

    // A new web view from the installed factory; a ScriptedWebView when none is installed.
    static std::shared_ptr<WebView> create(const graphics::Rect& frame);
    // Installs the engine (the desktop shell does this before the application launches); an empty
    // factory goes back to scripted web views.
    static void setFactory(Factory factory);

    std::shared_ptr<WebViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Starts a navigation to the request's URL with its cache policy and time-out (navigation type
    // Other, initiated by the application). A load under way is replaced once the new one is allowed.
    virtual void loadRequest(const net::HttpRequest& request) = 0;

    // Whether pages are zoomed out to fit the view's width (off by default).
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    virtual void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }

    // From webViewDidStartLoad until the load finishes or fails.
    virtual bool isLoading() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // Each is a navigation of its own type (BackForward, Reload) that the delegate is asked about;
    // nothing happens when there is nowhere to go. Reload repeats the latest load when no page is
    // shown yet (a first page that failed).
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    // Ends the load under way (it fails with Cancelled); nothing when none is.
    virtual void stopLoading() = 0;

    // The URL of the current request: the one being loaded while a load is under way (after its
    // redirects so far), otherwise that of the page shown; none before the first page.
    virtual std::optional<foundation::URL> url() const = 0;
    // The shown document's title; empty when it has none.
    virtual std::string title() const = 0;

    // Runs `script` in the shown page; `completion` is called once, later, from the run loop.
    virtual void evaluateJavaScript(const std::string& script, ScriptCompletion completion) = 0;

protected:
    explicit WebView(const graphics::Rect& frame)
        : View(frame)
    {
    }

private:
    std::weak_ptr<WebViewDelegate> m_delegate;
    bool m_scalesPageToFit = false;
};

using WebViewPtr = std::shared_ptr<WebView>;

} // namespace ui
