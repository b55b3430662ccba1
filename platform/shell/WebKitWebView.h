#pragma once

#include "platform/ui/WebView.h"

#include <glib-object.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

typedef struct _GCancellable GCancellable;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace foundation {
class Timer;
}

namespace shell {

class DeviceWidget;

// A web view with a real engine: WebKitGTK's widget, laid over the device's screen where this view is
// seen (DeviceWidget::addOverlay: its place in the window, turned with it, its opacity and clipping,
// following animations, hidden while the view is not in the window) and zoomed so that a CSS pixel is
// a point of the device. The desktop shell installs it as the web view factory.
//
// The engine's events become the delegate's: every navigation of the page and its frames is asked
// about (a refused one loads nothing and reports nothing; a refused server redirect ends its load as
// Cancelled), with who started it: the application (loadRequest, back, forward, reload), the user
// (the engine marks the navigation as a user's gesture, it is no redirect, and the user's latest
// press, tap or key was in the main frame, which a script in a world of its own in every frame
// tells), or else the page; a link that asks for a new window opens in this view; load start, finish and
// failure with the platform's URL-loading codes (WebKitErrors.h), the engine's own error pages never shown;
// title changes. A load fails with TimedOut when its page has not begun to arrive within the request's
// time-out (measured on the run loop's clock from the start and from each redirect), and with Unknown
// when the engine's page process ends while it runs. Cache policy 4 asks every cache for a fresh
// answer (no-cache request headers).
//
// Pages run in WebKit's own processes, shared by every web view of the process, in a session that
// keeps nothing on disk. Made with create() (std::shared_ptr); the engine's widget is held until the
// view goes, and dropping the view ends its scripts (their completions get no result). Main thread
// only.
class WebKitWebView final : public ui::WebView {
public:
    // Seconds a load may wait for its page when the request came from the page (a link) rather than
    // from loadRequest.
    static constexpr double DefaultTimeoutInterval = 60;

    // A web view shown over `device`'s screen; with no device it is never shown (it still loads).
    static std::shared_ptr<WebKitWebView> create(const graphics::Rect& frame, DeviceWidget* device);
    // The factory the shell installs: web views over `device`.
    static Factory factoryFor(DeviceWidget& device);
    // From now on every web view loads its pages through the HTTP proxy at `proxyURI`, except pages
    // of 127.0.0.1 and localhost.
    static void setProxy(const std::string& proxyURI);
    ~WebKitWebView() override;

    void loadRequest(const net::HttpRequest& request) override;
    void setScalesPageToFit(bool scales) override;
    bool isLoading() const override { return m_load == Load::Running || m_load == Load::Finishing; }
    bool canGoBack() const override;
    bool canGoForward() const override;
    void goBack() override;
    void goForward() override;
    void reload() override;
    void stopLoading() override;
    std::optional<foundation::URL> url() const override;
    std::string title() const override;
    void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;

    // The engine's widget (a WebKitWebView).
    GtkWidget* widget() const;
    ::WebKitWebView* engine() const { return m_engine; }

private:
    friend struct WebKitWebViewGlue;
    explicit WebKitWebView(const graphics::Rect& frame);

    enum class Load {
        Idle,
        Running,
        // The engine has ended the load; the page's title is being asked for before the end is told.
        Finishing,
        // Reported as ended (stopped, timed out, the page process gone); the engine's own end of it is
        // still to come and is not reported again.
        Ended,
    };
    // A navigation this view starts itself for one already answered or typed (a new window's link,
    // the reload of a first page that failed): the delegate is asked with this description, or not
    // again.
    struct OwnNavigation {
        std::string uri;
        ui::WebViewNavigation navigation;
        bool answered;
    };

    void decideNavigation(void* decision, bool newWindow);
    ui::Initiator initiatorOf(void* action, const std::string& uri);
    void decideResponse(void* decision);
    void loadChanged(int event);
    void loadFailed(const char* failingURI, const GError* error);
    void certificateRefused(unsigned flags);
    void webProcessTerminated();
    void titleChanged();
    void setTitle(const std::string& title);
    void finishLoad();
    void endLoad(net::HttpErrorCode code, std::string detail);
    void armTimeout(double seconds);
    void setPixelsPerPoint(double pixelsPerPoint);
    void applyZoom();
    void fitPage();

    ::WebKitWebView* m_engine = nullptr;
    WebKitUserContentManager* m_userContent = nullptr; // this view's own: activations are per view
    GWeakRef m_device; // the device widget's GtkWidget, which may go first
    GCancellable* m_scripts = nullptr;

    Load m_load = Load::Idle;
    // Moves on at each start and end of a load, so that a late answer can tell whether its load is over.
    std::uint64_t m_loadSerial = 0;
    bool m_hasPage = false;
    std::string m_title;
    std::optional<unsigned> m_certificateErrors; // of the running load
    bool m_unshowableResponse = false;
    std::optional<OwnNavigation> m_ownNavigation;
    // The type of the back, forward or reload asked of this view, until its navigation is asked about.
    std::optional<ui::WebViewNavigationType> m_ownHistoryNavigation;
    // Whether the user's latest press, tap or key in the page was in its main frame.
    bool m_activationInMainFrame = false;
    // The latest loadRequest's URL and time-out, until its navigation is answered.
    std::optional<std::pair<std::string, double>> m_requested;
    std::optional<net::HttpRequest> m_latestRequest;
    std::optional<double> m_timeoutForNextLoad;
    double m_loadTimeout = DefaultTimeoutInterval;
    std::shared_ptr<foundation::Timer> m_timeout;

    double m_pixelsPerPoint = 1;
    double m_pageScale = 1;
    std::uint64_t m_fitRequest = 0;
};

} // namespace shell
