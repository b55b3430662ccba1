#pragma once

#include "platform/foundation/URL.h"
#include "platform/ui/WebView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class RaVudModalController;

// The panel of a canvas ad: a web view that loads the ad network's container page, checks that
// what loaded is that container (it defines a script object "ravud"), hands it the ad's canvas URL
// and title by calling its script function cb, and from then on listens to the page, which talks
// back by navigating to "ravud://COMMAND?PARAMETERS" addresses (the scheme in any letter case):
// "launch" opens the parameter "url" with the platform, under its policy (URLHandoffPolicy: only when
// the user's tap in the page sent the message, and never a local file or a script URL),
// "closecanvas" closes the panel, any other command is ignored; none of them is loaded. A container that
// fails to load or is not the container closes the panel.
//
// The panel is its own web view's delegate. It shows the page through a web view made by
// WebView::create() (so it works with whichever engine is installed), filling the panel, with the
// grey loading spinner (tag 1) above it until the first load has finished.
//
// Ownership: the canvas presenter owns the panel (its content view); the panel owns its web view
// and the spinner. The controller is held weakly; its dismiss callback runs virtually. Made with
// create(); main thread only.
class RaVudCanvasWebView : public ui::View, public ui::WebViewDelegate {
public:
    using DismissSelector = void (RaVudModalController::*)();

    static constexpr int SpinnerTag = 1;
    static constexpr double SpinnerSize = 20;
    // The container page, below the static-content base URL, and how it is requested.
    static constexpr std::string_view ContainerPath = "/static/iphone/canvas.html";
    static constexpr double ContainerTimeout = 600;

    // initWithFrame: the panel with its web view, its own delegate; initialLoad is true.
    static std::shared_ptr<RaVudCanvasWebView> create(const graphics::Rect& frame);

    std::shared_ptr<RaVudModalController> controller() const { return m_controller.lock(); }
    void setController(std::weak_ptr<RaVudModalController> controller)
    {
        m_controller = std::move(controller);
    }
    DismissSelector dismissSelector() const { return m_dismissSelector; }
    void setDismissSelector(DismissSelector selector) { m_dismissSelector = selector; }

    // The canvas URL handed to the container: the ad's URL with "#sdk" appended (kept as text: a
    // URL that already has a fragment gets a second one). None when the ad has no URL.
    const std::optional<std::string>& canvasUrl() const { return m_canvasUrl; }
    void setCanvasUrl(const std::optional<foundation::URL>& url);
    const std::string& canvasTitle() const { return m_canvasTitle; }
    void setCanvasTitle(std::string title) { m_canvasTitle = std::move(title); }
    bool initialLoad() const { return m_initialLoad; }
    const ui::WebViewPtr& webView() const { return m_webView; }

    // Loads the container page and shows the spinner.
    void startLoadingCanvas();

    // The parameters of a bridge message: the query's "key=value" pieces, percent escapes decoded
    // (ASCII); a piece without "=", starting with "=", or whose escapes do not decode is skipped,
    // and a later key replaces an earlier one.
    static std::map<std::string, std::string> dictionaryWithQueryString(
        std::optional<std::string_view> query);
    // Asks the page whether it is the container ("typeof(ravud)" answers anything but "undefined";
    // a script that did not run counts as yes) and calls `completion` with the answer, later.
    void webviewIsFromRaVud(std::function<void(bool)> completion);
    // The script that hands the canvas to the container: cb with the canvas URL and title, each as
    // a script string literal that arrives in the page exactly as it is here.
    static std::string canvasCallbackScript(std::string_view canvasUrl, std::string_view canvasTitle);

    // The web view's delegate.
    bool shouldStartLoadWithRequest(ui::WebView& webView, const net::HttpRequest& request,
        const ui::WebViewNavigation& navigation) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;
    void didFailLoadWithError(ui::WebView& webView, const net::HttpError& error) override;

private:
    explicit RaVudCanvasWebView(const graphics::Rect& frame);
    void dismiss();
    void containerDetected(bool isContainer);

    std::weak_ptr<RaVudModalController> m_controller;
    DismissSelector m_dismissSelector = nullptr;
    std::optional<std::string> m_canvasUrl;
    std::string m_canvasTitle;
    bool m_initialLoad = true;
    ui::WebViewPtr m_webView;
};
