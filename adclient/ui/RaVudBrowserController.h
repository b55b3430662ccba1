#pragma once

#include "adclient/ui/RaVudModalController.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/WebView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class ActivityIndicatorView;
class NavigationBar;
class NavigationItem;
class Toolbar;
} // namespace ui

// The small browser in which a web-click ad shows its landing page, presented full-screen by the
// modal presenter: a navigation bar on top (Done and the page's title, or a spinner while a page
// loads), the web view, and a toolbar at the bottom (back, forward, reload or stop, and an action
// button that opens the page in the system browser or mails its link).
//
// Every navigation passes the routing rule (schemes in any letter case): "file" is refused, "about"
// loads, any other scheme but http and https goes to the platform (Application::openURL) and is
// allowed when the platform takes it, and links to the map service, to the video site's players and
// to the media store go to the platform and load here too; everything else loads here. What the
// platform takes is its policy's to say (URLHandoffPolicy): never local files or script URLs, and from
// the page only on the user's tap in its main frame, so that a page's script, a redirect or a frame
// inside the page that turns to another scheme loads nothing and opens nothing.
// A failed load shows one alert with a short localized message chosen by its error code (none for a
// cancelled load).
//
// Ownership: the ad controller owns the browser (make it with std::make_shared, set the host
// delegate, call presentBrowserFromView). The browser owns its web view, its two bars and the
// spinner; the navigation item is held by the top bar. The web view, the action sheet and the bar
// buttons reach the browser weakly. Each dismissModal() keeps the web view alive 10 seconds longer
// (a page may still be talking to its server). Main thread only.
class RaVudBrowserController : public RaVudModalController,
                               public ui::WebViewDelegate,
                               public ui::ActionSheetDelegate {
public:
    // How long each dismissModal() keeps the web view alive.
    static constexpr double WebViewReleaseDelay = 10;

    // The routing rule's hosts: the map service's international and regional host prefixes, the
    // video site's two host names with the paths of its players, the media store's host prefixes.
    static constexpr std::array<std::string_view, 2> MapHostPrefixes {"maps.example.", "karten.example."};
    static constexpr std::array<std::string_view, 2> VideoHosts {
        "video.example.com", "www.video.example.com"};
    static constexpr std::array<std::string_view, 2> VideoPathPrefixes {"/watch", "/v/"};
    static constexpr std::array<std::string_view, 4> MediaStoreHostPrefixes {
        "store.example.", "music.example.", "apps.example.", "podcasts.example."};

    RaVudBrowserController();
    ~RaVudBrowserController() override;

    // The names of the toolbar icons in the image cache, in this order: "back", "back_disable",
    // "forward", "forward_disable". Every ad request preloads them (from
    // "/static/iphone/browser/<name>.png" on the static-content server).
    static const std::vector<std::string>& browserIcons();

    // Builds the browser, starts loading `url` (a blank page when there is none) and presents it
    // growing out of `adView`.
    void presentBrowserFromView(std::shared_ptr<ui::View> adView, const std::optional<foundation::URL>& url);
    // Keeps the web view alive 10 more seconds, then asks for the dismissal (the base rule decides).
    void dismissModal() override;

    // Rebuild the bars from the web view's state.
    void refreshTopToolbar();
    void refreshBottomToolbar();
    // A plain picture button showing the image cache's picture `imageName` when enabled, else
    // `disabledImageName`; a picture missing from the cache gives a working button without one.
    static ui::BarButtonItemPtr barButtonItemWithImageName(const std::string& imageName,
        const std::string& disabledImageName, bool isEnabled, ui::BarButtonItem::Action action);

    // The action button: a sheet with "Launch Safari", "Email link" and "Cancel".
    void systemAction();
    // Opens the current page in the system browser.
    void launchSafari();
    // Opens a new mail whose subject is the page's title and whose body is its link.
    void mail();

    // The web view's delegate.
    bool shouldStartLoadWithRequest(ui::WebView& webView, const net::HttpRequest& request,
        const ui::WebViewNavigation& navigation) override;
    void webViewDidStartLoad(ui::WebView& webView) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;
    void didFailLoadWithError(ui::WebView& webView, const net::HttpError& error) override;

    // The action sheet's delegate: 0 "Launch Safari", 1 "Email link", anything else nothing.
    void clickedButtonAtIndex(ui::ActionSheet& actionSheet, int buttonIndex) override;

    // The localized-text key of the alert for a load error; none for a cancelled load.
    static std::optional<std::string_view> messageKeyForErrorCode(net::HttpErrorCode code);

    const ui::WebViewPtr& webView() const { return m_webView; }
    const std::shared_ptr<ui::Toolbar>& bottomToolbar() const { return m_bottomToolbar; }
    const std::shared_ptr<ui::NavigationBar>& topToolbar() const { return m_topToolbar; }
    std::shared_ptr<ui::NavigationItem> topNavItem() const { return m_topNavItem.lock(); }
    const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return m_spinner; }

private:
    std::weak_ptr<RaVudBrowserController> weakBrowser();

    ui::WebViewPtr m_webView;
    std::shared_ptr<ui::Toolbar> m_bottomToolbar;
    std::shared_ptr<ui::NavigationBar> m_topToolbar;
    std::weak_ptr<ui::NavigationItem> m_topNavItem; // the top bar holds it
    std::shared_ptr<ui::ActivityIndicatorView> m_spinner;
    // Counts the title requests, so that only the answer to the latest one is shown.
    std::uint64_t m_titleRequest = 0;
};
