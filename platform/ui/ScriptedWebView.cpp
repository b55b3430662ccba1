/*
 * Acts as a web view that loads pages from a process-wide table keyed by URL instead of the
 * network. Every navigation is posted to the main run loop; when it runs, the delegate may refuse
 * it, any current load fails as cancelled, and a timer waits the page's load time, capped by the
 * request's timeout, before pageArrived follows redirects, reports failures or commits the page to
 * the back-forward history. m_loadSerial rises with each started or failed load, so code that
 * calls the delegate can tell afterwards whether its load was replaced or ended. Scripts are
 * answered from the shown page's title, globals and stored results.
 */
#include "platform/ui/ScriptedWebView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace ui {

namespace {

std::map<std::string, ScriptedPage>& pageBook()
{
    static std::map<std::string, ScriptedPage> book;
    return book;
}

ScriptedPage pageForURL(const foundation::URL& url)
{
    const auto& book = pageBook();
    const std::string& text = url.absoluteString();
    if (auto it = book.find(text); it != book.end())
        return it->second;
    // Without a '#', find gives npos and substr takes the whole string, so the exact lookup simply
    // repeats.
    if (auto it = book.find(text.substr(0, text.find('#'))); it != book.end())
        return it->second;
    const std::string& scheme = url.scheme();
    // An unlisted page with one of these schemes loads as a default, empty page; any other scheme
    // fails as an unsupported URL.
    if (scheme == "http" || scheme == "https" || scheme == "about" || scheme == "file" || scheme == "data")
        return {};
    ScriptedPage unsupported;
    unsupported.failure = net::HttpErrorCode::UnsupportedURL;
    return unsupported;
}

// The name asked about by "typeof(NAME)" or "typeof NAME", if the script is one of those.
std::optional<std::string> typeofOperand(const std::string& script)
{
    constexpr std::string_view Keyword = "typeof";
    if (!script.starts_with(Keyword))
        return std::nullopt;
    std::string rest = script.substr(Keyword.size());
    // Both "typeof(foo)" and "typeof foo" give "foo"; "typeofx" and "typeof(foo" give nothing.
    if (rest.size() >= 2 && rest.front() == '(' && rest.back() == ')')
        rest = rest.substr(1, rest.size() - 2);
    else if (!rest.empty() && rest.front() == ' ')
        rest = rest.substr(1);
    else
        return std::nullopt;
    // Only identifier characters are accepted, so "typeof a.b" is not taken as a name lookup.
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
        }))
        return std::nullopt;
    return rest;
}

} // namespace

ScriptedWebView::ScriptedWebView(const graphics::Rect& frame)
    : WebView(frame)
{
    setBackgroundColor(graphics::Color::white());
}

ScriptedWebView::~ScriptedWebView()
{
    // Invalidated so that no timer fires for this view after it is gone.
    if (m_loadTimer)
        m_loadTimer->invalidate();
    for (auto& timer : m_pendingNavigations)
        timer->invalidate();
    cancelPageNavigations();
}

void ScriptedWebView::setPage(const std::string& url, ScriptedPage page)
{
    pageBook()[url] = std::move(page);
}

void ScriptedWebView::removeAllPages()
{
    pageBook().clear();
}

void ScriptedWebView::loadRequest(const net::HttpRequest& request)
{
    // Kept for inspection; the load itself starts on a later turn of the run loop.
    m_loadedRequests.push_back(request);
    scheduleNavigation(request, {WebViewNavigationType::Other, Initiator::Application});
}

bool ScriptedWebView::canGoBack() const
{
    // m_historyIndex stays -1 until the first page commits.
    return m_historyIndex > 0;
}

bool ScriptedWebView::canGoForward() const
{
    return m_historyIndex >= 0 && m_historyIndex + 1 < int(m_history.size());
}

void ScriptedWebView::goBack()
{
    // The history target makes commit overwrite that entry and move the index there instead of
    // appending a new one.
    if (canGoBack())
        scheduleNavigation(net::HttpRequest(m_history[m_historyIndex - 1].url),
            {WebViewNavigationType::BackForward, Initiator::Application}, m_historyIndex - 1);
}

void ScriptedWebView::goForward()
{
    if (canGoForward())
        scheduleNavigation(net::HttpRequest(m_history[m_historyIndex + 1].url),
            {WebViewNavigationType::BackForward, Initiator::Application}, m_historyIndex + 1);
}

void ScriptedWebView::reload()
{
    // With nothing committed yet, a reload retries the last requested URL as a fresh navigation.
    if (const Entry* entry = shownEntry())
        scheduleNavigation(net::HttpRequest(entry->url),
            {WebViewNavigationType::Reload, Initiator::Application}, m_historyIndex);
    else if (m_latestURL)
        scheduleNavigation(
            net::HttpRequest(*m_latestURL), {WebViewNavigationType::Reload, Initiator::Application});
}

void ScriptedWebView::stopLoading()
{
    for (auto& timer : m_pendingNavigations)
        timer->invalidate();
    m_pendingNavigations.clear();
    // Only a load in progress reports a cancellation; navigations not yet started are dropped
    // without a word to the delegate.
    if (m_load)
        fail(net::HttpErrorCode::Cancelled);
}

std::optional<foundation::URL> ScriptedWebView::url() const
{
    // While loading, the URL being loaded is reported, even before it commits.
    if (m_load)
        return m_load->request.url;
    if (const Entry* entry = shownEntry())
        return entry->url;
    return std::nullopt;
}

std::string ScriptedWebView::title() const
{
    const Entry* entry = shownEntry();
    return entry ? entry->page.title : std::string();
}

void ScriptedWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion)
{
    m_evaluatedScripts.push_back(script);
    // Answered on a later run loop turn against whatever page is shown then; a view gone by then
    // answers nullopt.
    foundation::RunLoop::main().post(
        [weakSelf = weak_from_this(), script, completion = std::move(completion)] {
            auto self = std::static_pointer_cast<ScriptedWebView>(weakSelf.lock());
            if (completion)
                completion(self ? self->answer(script) : std::nullopt);
        });
}

bool ScriptedWebView::followLink(const std::string& name)
{
    const Entry* entry = shownEntry();
    if (!entry)
        return false;
    auto link = entry->page.links.find(name);
    // False for an unknown link name or a link URL that does not parse.
    return link != entry->page.links.end()
        && navigate(link->second, {WebViewNavigationType::LinkClicked, Initiator::UserInPage});
}

bool ScriptedWebView::navigate(const std::string& url, WebViewNavigation navigation)
{
    auto target = foundation::URL::fromString(url);
    if (!target)
        return false;
    scheduleNavigation(net::HttpRequest(*target), navigation);
    return true;
}

std::vector<std::string> ScriptedWebView::history() const
{
    std::vector<std::string> urls;
    for (const Entry& entry : m_history)
        urls.push_back(entry.url.absoluteString());
    return urls;
}

void ScriptedWebView::scheduleNavigation(
    net::HttpRequest request, WebViewNavigation navigation, std::optional<int> historyTarget)
{
    // Spent timers are pruned first so the list does not grow with each navigation.
    std::erase_if(m_pendingNavigations, [](const auto& timer) { return !timer->isValid(); });
    m_pendingNavigations.push_back(foundation::RunLoop::main().post(
        [weakSelf = weak_from_this(), request = std::move(request), navigation, historyTarget] {
            if (auto self = std::static_pointer_cast<ScriptedWebView>(weakSelf.lock()))
                self->startNavigation(request, navigation, historyTarget);
        }));
}

void ScriptedWebView::startNavigation(
    const net::HttpRequest& request, WebViewNavigation navigation, std::optional<int> historyTarget)
{
    // The delegate calls below may drop the last reference to the view.
    auto keepAlive = shared_from_this();
    // A refused navigation leaves any current load running.
    if (auto delegate = this->delegate();
        delegate && !delegate->shouldStartLoadWithRequest(*this, request, navigation))
        return;
    // The old load fails as cancelled first, which also raises the serial.
    if (m_load)
        fail(net::HttpErrorCode::Cancelled);
    m_load = Load {request, historyTarget};
    m_latestURL = request.url;
    // If webViewDidStartLoad starts or stops another load, the serial no longer matches and this
    // load does not go on to wait for its page.
    std::uint64_t serial = ++m_loadSerial;
    setNeedsDisplay();
    if (auto delegate = this->delegate())
        delegate->webViewDidStartLoad(*this);
    if (m_load && serial == m_loadSerial)
        awaitPage();
}

void ScriptedWebView::awaitPage()
{
    // A timeout of zero or less counts as none.
    double timeout
        = m_load->request.timeoutInterval > 0 ? m_load->request.timeoutInterval : ScriptedPage::Never;
    // The timer fires at the earlier of load time and timeout: a page taking 5 seconds under a
    // 2-second timeout fires at 2, and pageArrived then fails it as timed out.
    double wait = std::min(pageForURL(m_load->request.url).loadTime, timeout);
    // Replaces any timer left from an earlier hop of a redirect chain.
    if (m_loadTimer)
        m_loadTimer->invalidate();
    m_loadTimer = nullptr;
    if (!std::isfinite(wait))
        return; // arrives never: only stopLoading() or another navigation ends it
    // A negative load time waits zero.
    m_loadTimer = foundation::RunLoop::main().callAfter(std::max(wait, 0.0), [weakSelf = weak_from_this()] {
        if (auto self = std::static_pointer_cast<ScriptedWebView>(weakSelf.lock()))
            self->pageArrived();
    });
}

void ScriptedWebView::pageArrived()
{
    auto keepAlive = shared_from_this();
    if (!m_load)
        return;
    // The page is looked up again on arrival, so a change to the table during the wait takes
    // effect.
    ScriptedPage page = pageForURL(m_load->request.url);
    double timeout
        = m_load->request.timeoutInterval > 0 ? m_load->request.timeoutInterval : ScriptedPage::Never;
    if (page.loadTime > timeout)
        return fail(net::HttpErrorCode::TimedOut);
    if (page.redirectTo) {
        auto target = foundation::URL::fromString(*page.redirectTo);
        if (!target)
            return fail(net::HttpErrorCode::RedirectToNonExistentLocation);
        // The count is kept on the load, so it spans the whole chain; the redirect that takes it
        // past MaximumRedirects fails.
        if (++m_load->redirects > MaximumRedirects)
            return fail(net::HttpErrorCode::TooManyRedirects);
        net::HttpRequest redirected = m_load->request;
        redirected.url = *target;
        // The delegate may start or stop a load; the serial check below tells whether this load is
        // still the current one.
        std::uint64_t serial = m_loadSerial;
        auto delegate = this->delegate();
        bool allowed = !delegate
            || delegate->shouldStartLoadWithRequest(
                *this, redirected, {WebViewNavigationType::Other, Initiator::Page});
        // The delegate replaced or ended this load, so nothing more is done for it.
        if (!m_load || serial != m_loadSerial)
            return;
        if (!allowed)
            return fail(net::HttpErrorCode::Cancelled);
        m_load->request = std::move(redirected);
        // The redirect target waits its own load time under the same timeout.
        return awaitPage();
    }
    if (page.failure)
        return fail(*page.failure);
    commit(page);
}

void ScriptedWebView::commit(const ScriptedPage& page)
{
    // Copied because m_load is reset below and delegate calls may replace it.
    Load load = *m_load;
    // The title shown before this commit, used to decide whether the delegate hears of a title
    // change.
    std::string oldTitle = title();
    // Timed navigations set up by the previous page are dropped before the new page's are
    // scheduled.
    cancelPageNavigations();
    Entry entry {load.request.url, page};
    // A back, forward or reload target in range overwrites its entry; otherwise the forward
    // entries are cut off and the page is appended. Example: history [A, B, C] at index 0 and a
    // new page D: resize to 1 leaves [A], the push gives [A, D], and the index becomes 1.
    if (load.historyTarget && *load.historyTarget >= 0 && *load.historyTarget < int(m_history.size())) {
        m_historyIndex = *load.historyTarget;
        m_history[m_historyIndex] = std::move(entry);
    } else {
        m_history.resize(m_historyIndex + 1, entry);
        m_history.push_back(std::move(entry));
        ++m_historyIndex;
    }
    // Each timed follow-up goes through navigate, so it reaches the delegate's check like any
    // other navigation.
    for (const auto& navigation : page.navigationsAfterLoad) {
        m_pageNavigations.push_back(foundation::RunLoop::main().callAfter(
            std::max(navigation.delay, 0.0), [weakSelf = weak_from_this(), url = navigation.url] {
                if (auto self = std::static_pointer_cast<ScriptedWebView>(weakSelf.lock()))
                    self->navigate(url);
            }));
    }
    setNeedsDisplay();

    std::uint64_t serial = m_loadSerial;
    // If the title callback starts another load or stops this one, the finish is not reported for
    // this one.
    if (page.title != oldTitle) {
        if (auto delegate = this->delegate())
            delegate->webViewDidChangeTitle(*this);
        if (!m_load || serial != m_loadSerial)
            return;
    }
    // m_load is cleared before webViewDidFinishLoad, so url() inside the callback gives the
    // committed entry's URL.
    m_load.reset();
    if (auto delegate = this->delegate())
        delegate->webViewDidFinishLoad(*this);
}

void ScriptedWebView::fail(net::HttpErrorCode code)
{
    // The state is reset before the delegate hears, so a delegate that starts a new load from
    // didFailLoadWithError finds no load to cancel.
    m_load.reset();
    // Raising the serial tells any caller still waiting on this load that it has ended.
    ++m_loadSerial;
    if (m_loadTimer)
        m_loadTimer->invalidate();
    m_loadTimer = nullptr;
    setNeedsDisplay();
    if (auto delegate = this->delegate())
        delegate->didFailLoadWithError(
            *this, net::HttpError {code, std::string(net::httpErrorMessage(code))});
}

void ScriptedWebView::cancelPageNavigations()
{
    for (auto& timer : m_pageNavigations)
        timer->invalidate();
    m_pageNavigations.clear();
}

std::optional<std::string> ScriptedWebView::answer(const std::string& script) const
{
    const Entry* entry = shownEntry();
    if (!entry)
        return std::nullopt;
    // The shown title answers "document.title"; other scripts need a stored result.
    if (script == "document.title")
        return entry->page.title;
    if (auto name = typeofOperand(script))
        return entry->page.globals.contains(*name) ? "object" : "undefined";
    if (auto result = entry->page.scriptResults.find(script); result != entry->page.scriptResults.end())
        return result->second;
    return std::nullopt;
}

const ScriptedWebView::Entry* ScriptedWebView::shownEntry() const
{
    // An index of -1 means no page is shown.
    return m_historyIndex >= 0 ? &m_history[m_historyIndex] : nullptr;
}

void ScriptedWebView::draw(graphics::GraphicsContext& context, const graphics::Rect& rect)
{
    // The page is drawn as text on top of the base drawing: title, URL and links, top to bottom
    // inside 12-point margins.
    WebView::draw(context, rect);
    const Entry* entry = shownEntry();
    if (!entry)
        return;
    graphics::Size size = bounds().size;
    constexpr double Margin = 12;
    double width = size.width - 2 * Margin;
    double y = Margin;
    // A font that cannot be had skips its section; the title also needs to be non-empty.
    if (auto font = graphics::Font::named("Helvetica-Bold", 18); font && !entry->page.title.empty()) {
        context.setFillColor({0.1, 0.1, 0.12, 1});
        // The title wraps within the width and at most three lines' height.
        graphics::Size measured = font->measure(entry->page.title, {width, 3 * font->lineHeight()});
        context.drawText(entry->page.title, {Margin, y, width, measured.height}, *font);
        y += measured.height + 4;
    }
    if (auto font = graphics::Font::named("Helvetica", 11)) {
        context.setFillColor({0.45, 0.47, 0.5, 1});
        context.drawTextLine(entry->url.absoluteString(), {Margin, y, width, font->lineHeight()}, *font);
        y += font->lineHeight() + 14;
    }
    if (auto font = graphics::Font::named("Helvetica", 14)) {
        // Links follow the order of the page's links container, each underlined with a 1-point bar
        // as wide as its text but no wider than the column.
        for (const auto& [name, url] : entry->page.links) {
            // Stops at the first link whose line would pass the bottom edge.
            if (y + font->lineHeight() > size.height)
                break;
            context.setFillColor({0.1, 0.33, 0.8, 1});
            context.drawTextLine(name, {Margin, y, width, font->lineHeight()}, *font);
            context.fillRect(
                {Margin, y + font->lineHeight() + 1, std::min(font->measure(name).width, width), 1});
            y += font->lineHeight() + 10;
        }
    }
}

} // namespace ui
