/*
 * Shows an ad's destination page full screen in a web view between a navigation bar and a toolbar,
 * and keeps both bars in step with the page. presentBrowserFromView() builds the views and
 * presents them through the modal base class. The web view's load callbacks rebuild the toolbar's
 * back, forward, stop-or-reload and action buttons, and the bar's Done button, spinner and title.
 * shouldStartLoadWithRequest() decides which URLs load in the view and which go to the
 * application. Button actions and script replies hold the controller and web view weakly, so a
 * closed browser ignores them.
 */
#include "adclient/ui/RaVudBrowserController.h"

#include "adclient/net/RaVudImageCache.h"
#include "adclient/net/RaVudLocalizer.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"

#include <algorithm>

namespace {

constexpr double BarHeight = ui::Bar::Height;
constexpr double SpinnerSize = 20;
constexpr graphics::Color ContainerColor {0, 1, 0, 1};

// Texts are looked up by their English wording, which comes back unchanged when no translation
// exists.
std::string localized(std::string_view key)
{
    return RaVudLocalizer::sharedLocalizer().localizedStringForKey(key);
}

// True when the text begins with at least one of the prefixes; always false for an empty array.
template<std::size_t N>
bool hasPrefixIn(std::string_view text, const std::array<std::string_view, N>& prefixes)
{
    return std::any_of(
        prefixes.begin(), prefixes.end(), [&](std::string_view prefix) { return text.starts_with(prefix); });
}

// A value for a mailto header: escaped for a URL as UTF-8, and with "&" escaped too, which would
// otherwise end the value (a link with several query parameters would lose all but the first).
std::string mailHeaderValue(std::string_view text)
{
    std::string escaped;
    // Every "&" left by the URL escaping becomes "%26": a title "Q&A" gives "Q%26A".
    for (char c : foundation::addPercentEscapesUTF8(text)) {
        if (c == '&')
            escaped += "%26";
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

RaVudBrowserController::RaVudBrowserController()
    : RaVudModalController(&RaVudDelegate::willPresentWebView, &RaVudDelegate::didDismissWebView)
{
}

RaVudBrowserController::~RaVudBrowserController()
{
    // dismissModal may keep the web view alive after the controller is gone, so it is detached
    // from it here.
    if (m_webView)
        m_webView->setDelegate({});
}

const std::vector<std::string>& RaVudBrowserController::browserIcons()
{
    // Pairs of enabled and disabled image names: back at 0 and 1, forward at 2 and 3, which is how
    // refreshBottomToolbar indexes them.
    static const std::vector<std::string> names {"back", "back_disable", "forward", "forward_disable"};
    return names;
}

std::weak_ptr<RaVudBrowserController> RaVudBrowserController::weakBrowser()
{
    // shared_from_this yields a pointer of the base type, and the cast restores this class's type.
    // It works only while a shared_ptr owns the controller.
    return std::static_pointer_cast<RaVudBrowserController>(shared_from_this());
}

void RaVudBrowserController::presentBrowserFromView(
    std::shared_ptr<ui::View> adView, const std::optional<foundation::URL>& url)
{
    graphics::Size size = ui::Screen::main().applicationFrame().size;

    // A repeated presentation detaches the previous web view before replacing it.
    if (m_webView)
        m_webView->setDelegate({});
    // Sits between the two bars: it starts one bar height from the top and is two bar heights
    // shorter than the frame.
    m_webView = ui::WebView::create({0, BarHeight, size.width, size.height - 2 * BarHeight});
    m_webView->setDelegate(weakBrowser());
    m_webView->setScalesPageToFit(true);
    // A click reply without a destination opens an empty page.
    m_webView->loadRequest(net::HttpRequest(url.value_or(*foundation::URL::fromString("about:blank"))));

    auto container = std::make_shared<ui::View>(graphics::Rect {0, 0, size.width, size.height});
    container->setBackgroundColor(ContainerColor);
    setModalView(container);

    m_bottomToolbar
        = std::make_shared<ui::Toolbar>(graphics::Rect {0, size.height - BarHeight, size.width, BarHeight});
    m_topToolbar = std::make_shared<ui::NavigationBar>(graphics::Rect {0, 0, size.width, BarHeight});
    if (RaVudDelegate* host = raVudDelegate()) {
        // The host's style and tint apply only when its delegate implements those methods; an
        // implemented but empty tint leaves the bars unchanged.
        if (auto style = host->embeddedWebViewBarStyle(); style.isImplemented()) {
            m_bottomToolbar->setBarStyle(ui::BarStyle(style.result()));
            m_topToolbar->setBarStyle(ui::BarStyle(style.result()));
        }
        if (auto tint = host->embeddedWebViewTintColor(); tint.isImplemented() && tint.result()) {
            m_bottomToolbar->setTintColor(tint.result());
            m_topToolbar->setTintColor(tint.result());
        }
    }
    // The bar holds the item, while the controller keeps only a weak reference; refreshTopToolbar
    // does nothing once the item is gone.
    auto item = ui::NavigationItem::create("");
    m_topToolbar->setItems({item});
    m_topNavItem = item;
    // A spinner left from an earlier presentation is removed, so refreshTopToolbar creates a new
    // one on the new bar.
    if (m_spinner) {
        m_spinner->removeFromSuperview();
        m_spinner = nullptr;
    }

    // Both refreshes need the bars and the web view set above, and return early without them.
    refreshBottomToolbar();
    refreshTopToolbar();

    container->addSubview(m_bottomToolbar);
    container->addSubview(m_topToolbar);
    container->addSubview(m_webView);

    // Presented last, once the container holds all three views.
    presentModalFromView(std::move(adView));
}

void RaVudBrowserController::dismissModal()
{
    // The empty callback only keeps its captured web view alive until it runs, WebViewReleaseDelay
    // later, and releases it with the callback.
    if (m_webView)
        foundation::RunLoop::main().callAfter(WebViewReleaseDelay, [keptWebView = m_webView] {});
    RaVudModalController::dismissModal();
}

ui::BarButtonItemPtr RaVudBrowserController::barButtonItemWithImageName(const std::string& imageName,
    const std::string& disabledImageName, bool isEnabled, ui::BarButtonItem::Action action)
{
    // The disabled image is shown whenever the item is off.
    graphics::ImagePtr image
        = RaVudImageCache::sharedCache().fetchImageNamed(isEnabled ? imageName : disabledImageName);
    auto item
        = ui::BarButtonItem::withImage(std::move(image), ui::BarButtonItemStyle::Plain, std::move(action));
    item->setEnabled(isEnabled);
    return item;
}

void RaVudBrowserController::refreshBottomToolbar()
{
    if (!m_bottomToolbar || !m_webView)
        return;
    std::weak_ptr<ui::WebView> webView = m_webView;
    // Builds a button action that calls the member function on the web view if it still exists, so
    // the buttons do not keep the view alive.
    auto onWebView = [webView](void (ui::WebView::*operation)()) {
        return [webView, operation] {
            if (auto view = webView.lock())
                ((*view).*operation)();
        };
    };
    auto flexibleSpace
        = [] { return ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::FlexibleSpace); };
    const auto& icons = browserIcons();

    std::vector<ui::BarButtonItemPtr> items;
    items.push_back(barButtonItemWithImageName(
        icons[0], icons[1], m_webView->canGoBack(), onWebView(&ui::WebView::goBack)));
    items.push_back(flexibleSpace());
    items.push_back(barButtonItemWithImageName(
        icons[2], icons[3], m_webView->canGoForward(), onWebView(&ui::WebView::goForward)));
    items.push_back(flexibleSpace());
    // The third button is Stop while a page loads and Refresh otherwise; the toolbar is rebuilt at
    // each load callback.
    if (m_webView->isLoading())
        items.push_back(ui::BarButtonItem::withSystemItem(
            ui::BarButtonSystemItem::Stop, onWebView(&ui::WebView::stopLoading)));
    else
        items.push_back(ui::BarButtonItem::withSystemItem(
            ui::BarButtonSystemItem::Refresh, onWebView(&ui::WebView::reload)));
    items.push_back(flexibleSpace());
    items.push_back(
        ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Action, [weakSelf = weakBrowser()] {
            if (auto self = weakSelf.lock())
                self->systemAction();
        }));
    m_bottomToolbar->setItems(std::move(items));
}

void RaVudBrowserController::refreshTopToolbar()
{
    auto item = m_topNavItem.lock();
    if (!item || !m_topToolbar || !m_webView)
        return;
    item->setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Done, [weakSelf = weakBrowser()] {
            if (auto self = weakSelf.lock())
                self->dismissModal();
        }));

    // Each refresh takes a new number, and a title reply whose number is no longer current is
    // dropped. For example, refresh 3 asks for the title, refresh 4 follows a new load, and the
    // reply for 3 then changes nothing.
    std::uint64_t request = ++m_titleRequest;
    if (m_webView->isLoading()) {
        // Created once per load and centred on the bar; later refreshes during the same load reuse
        // it.
        if (!m_spinner) {
            m_spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
            m_spinner->startAnimating();
            graphics::Size bar = m_topToolbar->bounds().size;
            m_spinner->setFrame(
                {(bar.width - SpinnerSize) / 2, (bar.height - SpinnerSize) / 2, SpinnerSize, SpinnerSize});
            m_topToolbar->addSubview(m_spinner);
        }
        item->setTitle("");
        return;
    }
    if (m_spinner) {
        m_spinner->removeFromSuperview();
        m_spinner = nullptr;
    }
    // The title arrives from the page later; a refresh in the meantime makes this answer stale.
    m_webView->evaluateJavaScript("document.title",
        [weakSelf = weakBrowser(), weakItem = m_topNavItem, request](std::optional<std::string> title) {
            auto self = weakSelf.lock();
            auto item = weakItem.lock();
            if (self && item && request == self->m_titleRequest)
                item->setTitle(title.value_or(""));
        });
}

void RaVudBrowserController::systemAction()
{
    if (!m_bottomToolbar)
        return;
    auto sheet = std::make_shared<ui::ActionSheet>("", weakBrowser(), localized("Cancel"), std::nullopt,
        std::vector<std::string> {localized("Launch Safari"), localized("Email link")});
    sheet->showFromToolbar(*m_bottomToolbar);
}

void RaVudBrowserController::clickedButtonAtIndex(ui::ActionSheet&, int buttonIndex)
{
    // Index 0 opens the page outside the app and 1 mails its link; any other index does nothing.
    if (buttonIndex == 0)
        launchSafari();
    else if (buttonIndex == 1)
        mail();
}

void RaVudBrowserController::launchSafari()
{
    if (!m_webView)
        return;
    // A page without a URL opens nothing.
    if (auto url = m_webView->url())
        ui::Application::shared().openURL(*url);
}

void RaVudBrowserController::mail()
{
    if (!m_webView)
        return;
    // The title is fetched first and the URL is read in the reply, so both belong to the page
    // shown when the script answers.
    m_webView->evaluateJavaScript(
        "document.title", [weakSelf = weakBrowser()](std::optional<std::string> title) {
            auto self = weakSelf.lock();
            if (!self || !self->m_webView)
                return;
            auto page = self->m_webView->url();
            std::string link = page ? page->absoluteString() : std::string();
            // Subject and body are escaped separately, so a title "Q&A" gives "subject=Q%26A"
            // instead of starting a new field.
            std::string text
                = "mailto:?subject=" + mailHeaderValue(title.value_or("")) + "&body=" + mailHeaderValue(link);
            // When the built text does not form a URL, nothing opens.
            if (auto url = foundation::URL::fromString(text))
                ui::Application::shared().openURL(*url);
        });
}

bool RaVudBrowserController::shouldStartLoadWithRequest(
    ui::WebView&, const net::HttpRequest& request, const ui::WebViewNavigation& navigation)
{
    const foundation::URL& url = request.url;
    // The scheme is in lower case, whatever the page wrote.
    const std::string& scheme = url.scheme();
    // Local files never load, neither here nor elsewhere.
    if (scheme == "file")
        return false;
    // about: pages, such as the empty page for a missing destination, load in the view.
    if (scheme == "about")
        return true;
    ui::Application& application = ui::Application::shared();
    if (scheme != "http" && scheme != "https") {
        // Loads only what the desktop takes: what the policy refuses (a page's own navigation, a
        // script URL) loads nothing either.
        return application.openURL(url, navigation.initiator);
    }
    // A URL without a host is tested as an empty host.
    std::string_view host = url.host() ? std::string_view(*url.host()) : std::string_view();
    bool mapLink = hasPrefixIn(host, MapHostPrefixes);
    // A video link needs both an exact host from VideoHosts and a path that begins with one of
    // VideoPathPrefixes.
    bool videoLink = std::find(VideoHosts.begin(), VideoHosts.end(), host) != VideoHosts.end()
        && hasPrefixIn(std::string_view(url.path()), VideoPathPrefixes);
    bool storeLink = hasPrefixIn(host, MediaStoreHostPrefixes);
    // A web page, handed on or not, loads here as well.
    if (mapLink || videoLink || storeLink)
        application.openURL(url, navigation.initiator);
    return true;
}

void RaVudBrowserController::webViewDidStartLoad(ui::WebView&)
{
    // The local reference keeps the controller alive until both refreshes return, even if its
    // owner lets it go during them.
    auto keepAlive = shared_from_this();
    refreshBottomToolbar();
    refreshTopToolbar();
}

void RaVudBrowserController::webViewDidFinishLoad(ui::WebView&)
{
    auto keepAlive = shared_from_this();
    refreshBottomToolbar();
    refreshTopToolbar();
}

// Returns the English wording that serves as the localization key, or none when no alert should
// show.
std::optional<std::string_view> RaVudBrowserController::messageKeyForErrorCode(net::HttpErrorCode code)
{
    using enum net::HttpErrorCode;
    switch (code) {
    // A cancelled load shows no alert.
    case Cancelled:
        return std::nullopt;
    case BadURL:
    case UnsupportedURL:
        return "That page is not supported.";
    case TimedOut:
    case CannotConnectToHost:
    case NetworkConnectionLost:
    case ResourceUnavailable:
    case NotConnectedToInternet:
    case CannotLoadFromNetwork:
        return "Couldn't connect to that page.";
    case FileDoesNotExist:
    case FileIsDirectory:
    case CannotCreateFile:
    case CannotOpenFile:
    case CannotCloseFile:
    case CannotWriteToFile:
    case CannotRemoveFile:
    case CannotMoveFile:
        return "That file can't be displayed.";
    case DataLengthExceedsMaximum:
        return "That page is too large to load.";
    case SecureConnectionFailed:
    case ServerCertificateHasBadDate:
    case ServerCertificateUntrusted:
    case ServerCertificateHasUnknownRoot:
    case ServerCertificateNotYetValid:
        return "That page is not secure.";
    // Any other code gets the general message.
    default:
        return "That page could not be loaded.";
    }
}

void RaVudBrowserController::didFailLoadWithError(ui::WebView&, const net::HttpError& error)
{
    auto keepAlive = shared_from_this();
    refreshBottomToolbar();
    refreshTopToolbar();
    // The bars are refreshed first, so they show the stopped load even when no alert follows.
    auto key = messageKeyForErrorCode(error.code);
    if (!key)
        return;
    auto alert = std::make_shared<ui::AlertView>(localized("Whoops"), localized(*key),
        std::weak_ptr<ui::AlertViewDelegate>(), localized("Ok"), std::vector<std::string> {});
    alert->show();
}
