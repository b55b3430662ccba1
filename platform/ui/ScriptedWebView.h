#pragma once

#include "platform/ui/WebView.h"

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace foundation {
class Timer;
}

namespace ui {

// A page as a ScriptedWebView plays it.
struct ScriptedPage {
    // A navigation the page makes by itself, `delay` seconds after it has finished loading (a
    // script setting window.location, a meta refresh): navigation type Other, initiated by the page.
    struct Navigation {
        std::string url {};
        double delay = 0;
    };

    // The document's title ("document.title").
    std::string title {};
    // The global script names the page defines: "typeof(NAME)" answers "object" for them and
    // "undefined" for any other name.
    std::set<std::string> globals {};
    // Answers to other scripts, by their exact text; a script found nowhere does not run.
    std::map<std::string, std::string> scriptResults {};
    // Seconds on the run loop's clock from the start of the load to its end; infinity for a page
    // that never arrives (the request's time-out then ends the load with TimedOut).
    double loadTime = 0;
    // A server redirect to this URL once the load time has passed.
    std::optional<std::string> redirectTo {};
    // The load fails with this code once the load time has passed.
    std::optional<net::HttpErrorCode> failure {};
    // The page's links by name (followLink): a user's tap in the main frame, navigation type
    // LinkClicked.
    std::map<std::string, std::string> links {};
    std::vector<Navigation> navigationsAfterLoad {};

    static constexpr double Never = std::numeric_limits<double>::infinity();
};

// An in-memory web view for headless runs and tests. A process-wide book (setPage) describes the
// pages by URL; the view plays them through its delegate in the order a web engine does (see
// WebViewDelegate): each navigation is asked about on a later turn of the run loop, the load then
// takes the page's load time on the run loop's clock, follows its redirect, and fails or commits
// the page (history, title) and finishes. Back and forward move through the committed pages.
//
// A URL missing from the book is a blank page without a title when its scheme is http, https,
// about, file or data, and fails with UnsupportedURL for any other scheme (tel:, mailto:, ...).
// The book is looked up by the URL's whole text, then without its fragment.
//
// Scripts answer on a later turn of the run loop, from the page shown then: "document.title",
// "typeof(NAME)" (see ScriptedPage::globals), or the page's scriptResults; anything else, and any
// script while no page is shown, does not run (no result). Every script is recorded.
//
// Tests and the headless mode make the page act as a user or its own scripts would: followLink()
// and navigate(). The view draws a plain picture of the page: its title, its address and its
// links. Made with std::make_shared (or WebView::create()); main thread only.
class ScriptedWebView : public WebView {
public:
    explicit ScriptedWebView(const graphics::Rect& frame = {});
    ~ScriptedWebView() override;

    // The page book shared by every scripted web view of the process.
    static void setPage(const std::string& url, ScriptedPage page);
    static void removeAllPages();

    void loadRequest(const net::HttpRequest& request) override;
    bool isLoading() const override { return m_load.has_value(); }
    bool canGoBack() const override;
    bool canGoForward() const override;
    void goBack() override;
    void goForward() override;
    void reload() override;
    void stopLoading() override;
    std::optional<foundation::URL> url() const override;
    std::string title() const override;
    void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;

    // The user taps the shown page's link of that name; false when the page has no such link.
    bool followLink(const std::string& name);
    // The page navigates to `url` (a script's navigation, a bridge message, a frame's link) as
    // described; false when the text is not a URL.
    bool navigate(const std::string& url, WebViewNavigation navigation = {});

    // Every request handed to loadRequest, oldest first.
    const std::vector<net::HttpRequest>& loadedRequests() const { return m_loadedRequests; }
    // Every script handed to evaluateJavaScript, oldest first.
    const std::vector<std::string>& evaluatedScripts() const { return m_evaluatedScripts; }
    // The URLs of the committed pages and the index of the shown one (-1 before the first).
    std::vector<std::string> history() const;
    int historyIndex() const { return m_historyIndex; }

    void draw(graphics::GraphicsContext& context, const graphics::Rect& rect) override;

private:
    struct Entry {
        foundation::URL url;
        ScriptedPage page;
    };
    struct Load {
        net::HttpRequest request;
        std::optional<int> historyTarget; // for back and forward: the entry it goes to
        int redirects = 0;
    };
    static constexpr int MaximumRedirects = 16;

    // Asks the delegate about the navigation on a later turn, then starts it when allowed.
    void scheduleNavigation(net::HttpRequest request, WebViewNavigation navigation,
        std::optional<int> historyTarget = std::nullopt);
    void startNavigation(
        const net::HttpRequest& request, WebViewNavigation navigation, std::optional<int> historyTarget);
    // Waits for the page at the load's URL to arrive (its load time, bounded by the time-out).
    void awaitPage();
    void pageArrived();
    void commit(const ScriptedPage& page);
    void fail(net::HttpErrorCode code);
    void cancelPageNavigations();
    std::optional<std::string> answer(const std::string& script) const;
    const Entry* shownEntry() const;

    std::optional<Load> m_load;
    std::shared_ptr<foundation::Timer> m_loadTimer;
    std::vector<std::shared_ptr<foundation::Timer>> m_pendingNavigations;
    std::vector<std::shared_ptr<foundation::Timer>> m_pageNavigations;
    std::vector<Entry> m_history;
    int m_historyIndex = -1;
    // The URL of the latest load that started, which reload() repeats while no page is shown.
    std::optional<foundation::URL> m_latestURL;
    // Moves on with every start and end of a load, so that a step can tell whether a delegate
    // callback it made started or ended another load.
    std::uint64_t m_loadSerial = 0;
    std::vector<net::HttpRequest> m_loadedRequests;
    std::vector<std::string> m_evaluatedScripts;
};

} // namespace ui
