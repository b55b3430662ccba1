/*
 * Implements the canvas panel. create makes the panel its own web view's delegate, and
 * startLoadingCanvas requests the container page uncached and shows a spinner. While m_initialLoad
 * is true, a finished load removes the spinner and asks the page whether it is the container, then
 * either hands it the canvas through a script call or closes the panel, and any failed load closes
 * the panel; after the hand-off, later loads and failures are ignored. Navigations to the ravud
 * scheme are parsed into a command and parameters and are never loaded. Closing goes through the
 * weakly held controller and its stored member-function pointer.
 */
#include "adclient/ui/RaVudCanvasWebView.h"

#include "adclient/net/RaVudDeployment.h"
#include "adclient/ui/RaVudModalController.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/Text.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"

#include <cstdio>

namespace {

// `text` as a single-quoted script string literal. Everything that could end the literal or the
// script around it is escaped: the quotes, the backslash, line breaks (including U+2028 and
// U+2029, which end a line in scripts), the other control characters, and "<" (so that the script
// can stand inside an HTML script element). Bytes that are not UTF-8 become U+FFFD.
std::string scriptStringLiteral(std::string_view text)
{
    std::string literal = "'";
    while (!text.empty()) {
        char32_t codePoint = 0;
        std::size_t badLength = 0;
        std::size_t length = foundation::decodeUtf8(text, codePoint, badLength);
        // A failed decode adds one U+FFFD escape and skips the reported bad length, or one byte
        // when none is reported, so the loop always advances.
        if (length == 0) {
            literal += "\\uFFFD";
            text.remove_prefix(badLength ? badLength : 1);
            continue;
        }
        switch (codePoint) {
        case '\'':
            literal += "\\'";
            break;
        case '"':
            literal += "\\\"";
            break;
        case '\\':
            literal += "\\\\";
            break;
        case '\n':
            literal += "\\n";
            break;
        case '\r':
            literal += "\\r";
            break;
        case 0x2028:
            literal += "\\u2028";
            break;
        case 0x2029:
            literal += "\\u2029";
            break;
        default:
            // Only code points below 0x80 reach this branch, so "\xHH" plus its terminator fits
            // the 8-byte buffer; tab becomes "\x09" and "<" becomes "\x3C".
            if (codePoint < 0x20 || codePoint == 0x7F || codePoint == '<') {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(codePoint));
                literal += escape;
            } else {
                // Every other code point is copied as its original UTF-8 bytes.
                literal.append(text.substr(0, length));
            }
        }
        text.remove_prefix(length);
    }
    return literal + "'";
}

} // namespace

std::shared_ptr<RaVudCanvasWebView> RaVudCanvasWebView::create(const graphics::Rect& frame)
{
    std::shared_ptr<RaVudCanvasWebView> panel(new RaVudCanvasWebView(frame));
    // The delegate is set here rather than in the constructor because shared_from_this needs an
    // existing owning shared_ptr.
    panel->m_webView->setDelegate(std::static_pointer_cast<RaVudCanvasWebView>(panel->shared_from_this()));
    return panel;
}

RaVudCanvasWebView::RaVudCanvasWebView(const graphics::Rect& frame)
    : View(frame)
    , m_webView(ui::WebView::create({0, 0, frame.size.width, frame.size.height}))
{
    // The web view fills the panel and follows it when the panel is resized.
    m_webView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    addSubview(m_webView);
}

void RaVudCanvasWebView::setCanvasUrl(const std::optional<foundation::URL>& url)
{
    m_canvasUrl = url ? std::optional(url->absoluteString() + "#sdk") : std::nullopt;
}

void RaVudCanvasWebView::startLoadingCanvas()
{
    auto container
        = foundation::URL::fromString(RaVudDeployment::staticContentBaseURL() + std::string(ContainerPath));
    if (container) {
        net::HttpRequest request(*container);
        // The cache is bypassed so that each presentation fetches the container afresh, allowing
        // up to 600 seconds.
        request.cachePolicy = net::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData;
        request.timeoutInterval = ContainerTimeout;
        m_webView->loadRequest(request);
    }

    auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
    graphics::Size size = frame().size;
    // In a 320 × 295 panel, the 20-point spinner sits at (150, 137.5).
    spinner->setFrame(
        {(size.width - SpinnerSize) / 2, (size.height - SpinnerSize) / 2, SpinnerSize, SpinnerSize});
    // The tag lets webViewDidFinishLoad find and remove the spinner without keeping a field.
    spinner->setTag(SpinnerTag);
    spinner->startAnimating();
    addSubview(spinner);
}

std::map<std::string, std::string> RaVudCanvasWebView::dictionaryWithQueryString(
    std::optional<std::string_view> query)
{
    std::map<std::string, std::string> parameters;
    std::string_view rest = query.value_or("");
    while (!rest.empty()) {
        std::size_t end = rest.find('&');
        std::string_view piece = rest.substr(0, end);
        // The last piece runs to the end. For example, "a=1&&b=%41" gives {a: "1", b: "A"}, and
        // the empty middle piece is skipped for lacking "=".
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos || equals == 0)
            continue;
        auto key = foundation::replacePercentEscapesASCII(piece.substr(0, equals));
        auto value = foundation::replacePercentEscapesASCII(piece.substr(equals + 1));
        // A piece whose escapes do not decode is dropped, and operator[] lets a repeated key
        // overwrite the earlier value.
        if (key && value)
            parameters[*key] = *value;
    }
    return parameters;
}

void RaVudCanvasWebView::webviewIsFromRaVud(std::function<void(bool)> completion)
{
    m_webView->evaluateJavaScript(
        "typeof(ravud)", [completion = std::move(completion)](std::optional<std::string> result) {
            // A missing result counts as the container, since "" differs from "undefined".
            completion(result.value_or("") != "undefined");
        });
}

std::string RaVudCanvasWebView::canvasCallbackScript(std::string_view canvasUrl, std::string_view canvasTitle)
{
    // For example, the title It's arrives as the literal 'It\'s'.
    return "cb(" + scriptStringLiteral(canvasUrl) + ", " + scriptStringLiteral(canvasTitle) + ")";
}

bool RaVudCanvasWebView::shouldStartLoadWithRequest(
    ui::WebView&, const net::HttpRequest& request, const ui::WebViewNavigation& navigation)
{
    const foundation::URL& url = request.url;
    if (url.scheme() != "ravud")
        return true;
    std::string command = url.host().value_or("");
    auto parameters = dictionaryWithQueryString(url.query());
    if (command == "launch") {
        auto target = parameters.find("url");
        auto launched
            = target != parameters.end() ? foundation::URL::fromString(target->second) : std::nullopt;
        // As any page's: only on the user's tap, never a local file or a script.
        if (launched)
            ui::Application::shared().openURL(*launched, navigation.initiator);
    } else if (command == "closecanvas") {
        dismiss();
    }
    // A bridge message is never loaded, whatever its command, including unknown ones.
    return false;
}

void RaVudCanvasWebView::webViewDidFinishLoad(ui::WebView&)
{
    // After the hand-off, pages the container navigates to do not run detection again.
    if (!m_initialLoad)
        return;
    if (ui::View* spinner = viewWithTag(SpinnerTag))
        spinner->removeFromSuperview();
    // The weak capture means a panel released before the answer arrives is not called.
    webviewIsFromRaVud([weakSelf = weak_from_this()](bool isContainer) {
        if (auto self = std::static_pointer_cast<RaVudCanvasWebView>(weakSelf.lock()))
            self->containerDetected(isContainer);
    });
}

void RaVudCanvasWebView::containerDetected(bool isContainer)
{
    // Another finished load may have been accepted while this answer was on its way.
    if (!m_initialLoad)
        return;
    if (!isContainer) {
        dismiss();
        return;
    }
    m_webView->evaluateJavaScript(canvasCallbackScript(m_canvasUrl.value_or(""), m_canvasTitle), {});
    // Cleared only after the hand-off, so a load that fails before then still closes the panel.
    m_initialLoad = false;
}

void RaVudCanvasWebView::didFailLoadWithError(ui::WebView&, const net::HttpError&)
{
    if (m_initialLoad)
        dismiss();
}

void RaVudCanvasWebView::dismiss()
{
    auto controller = m_controller.lock();
    // Nothing happens without a live controller or a selector; the member-pointer call dispatches
    // virtually, so an override of dismissModal runs.
    if (controller && m_dismissSelector)
        ((*controller).*m_dismissSelector)();
}
