#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/ScriptedWebView.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// A demo or check script for running the application without a window, one command a line:
//   touch X Y          press and release one finger at (X, Y) of the screen as the user sees it
//   down X Y           press the finger there
//   up                 lift it where it is
//   wait SECONDS       let that much time pass on the run loop's (manual) clock
//   screenshot PATH    write a PNG of what the user sees, one pixel per point
//   escape             close the modal view on top (a page or canvas an ad opened, an alert), as the
//                      window's Escape key does; nothing when none is up
//   page URL [global NAME]... [redirect TARGET] [navigate TARGET [SECONDS]]...
//                      describe the page at URL to the scripted web views (ScriptedWebView::setPage):
//                      the script names it defines, a server redirect, and navigations it makes by
//                      itself SECONDS (default 0) after it has loaded; it replaces any description
// Blank lines and lines starting with "#" are skipped. Runs on the main thread against the
// application's key window.
class HeadlessScript {
public:
    struct Step {
        enum class Kind { Touch, Down, Up, Wait, Screenshot, Escape, Page };
        Kind kind = Kind::Wait;
        graphics::Point point;
        double seconds = 0;
        std::filesystem::path path;
        // For Page.
        std::string url;
        ScriptedPage page;
        int line = 0;
    };

    // No result for a malformed script; `error` then says which line and why.
    static std::optional<HeadlessScript> parse(std::string_view text, std::string& error);
    static std::optional<HeadlessScript> load(const std::filesystem::path& path, std::string& error);

    const std::vector<Step>& steps() const { return m_steps; }

    // Runs before every move of the clock during a wait, and again when the clock reaches each timer:
    // the place to let work that runs in real time (network transfers) finish first.
    void setSettle(std::function<void()> settle) { m_settle = std::move(settle); }

    // Runs every step; stops at the first that fails and returns its message ("line N: ...").
    std::optional<std::string> run() const;

    // Moves the run loop's manual clock forward by `seconds`, timer by timer, settling before each move.
    static void wait(double seconds, const std::function<void()>& settle);

private:
    std::vector<Step> m_steps;
    std::function<void()> m_settle;
};

} // namespace ui
