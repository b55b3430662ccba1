/*
 * Parses a line-based script into steps and replays them against the shared application, driving
 * the main run loop's manual clock instead of real time. parse turns each non-blank, non-comment
 * line into one Step that carries its line number, and load reads a file and hands its text to
 * parse. run walks the steps in order and, after each touch, press, lift or escape, calls the
 * settle callback and then fires the timers already due. wait advances the clock timer by timer,
 * so each timer fires at its own time rather than all of them at the end.
 */
#include "platform/ui/HeadlessScript.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace ui {

namespace {
// Upper bound for a wait and for a navigation delay, one day in seconds, matching the 86400 in the
// parse errors.
constexpr double LongestWait = 24 * 60 * 60;
// Passed to the file read in load as its size limit.
constexpr std::size_t LargestScript = 1024 * 1024;
// Every touch, down and up uses this one finger, so an up lifts whatever finger the last down
// pressed.
constexpr Application::FingerId ScriptFinger = 0;

// Accepts a word only when from_chars consumes all of it and the result is finite: "12" gives 12,
// while "12px", "inf" and "+5" give nothing.
std::optional<double> number(const std::string& word)
{
    double value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Strips spaces, tabs and carriage returns from both ends, so CRLF files parse like LF ones; text
// that is all blank gives an empty string.
std::string trimmed(std::string_view text)
{
    auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Lets the settle callback finish its real-time work, then advances the clock by zero so that only
// timers already due fire.
void settleAndRunDue(const std::function<void()>& settle)
{
    if (settle)
        settle();
    foundation::RunLoop::main().advanceBy(0);
}
} // namespace

std::optional<HeadlessScript> HeadlessScript::parse(std::string_view text, std::string& error)
{
    HeadlessScript script;
    int lineNumber = 0;
    std::size_t start = 0;
    // The <= lets a last line without a newline be read. After that line, start jumps past the end
    // to stop: for "a\nb", "b" is read and start becomes 4.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = trimmed(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        // Builds the line-numbered message and returns nullopt, so each check can end parse with
        // return fail(...).
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::vector<std::string> arguments;
        for (std::string word; words >> word;)
            arguments.push_back(word);

        Step step;
        step.line = lineNumber;
        if (command == "touch" || command == "down") {
            step.kind = command == "touch" ? Step::Kind::Touch : Step::Kind::Down;
            if (arguments.size() != 2)
                return fail(command + " needs X and Y");
            auto x = number(arguments[0]);
            auto y = number(arguments[1]);
            if (!x || !y)
                return fail("X and Y must be numbers");
            step.point = {*x, *y};
        } else if (command == "up") {
            step.kind = Step::Kind::Up;
            if (!arguments.empty())
                return fail("up takes nothing");
        } else if (command == "wait") {
            step.kind = Step::Kind::Wait;
            // Exactly one argument is required; none, or more than one, gives the same error.
            auto seconds = arguments.size() == 1 ? number(arguments[0]) : std::nullopt;
            if (!seconds || *seconds < 0 || *seconds > LongestWait)
                return fail("wait needs a number of seconds from 0 to 86400");
            step.seconds = *seconds;
        } else if (command == "escape") {
            step.kind = Step::Kind::Escape;
            if (!arguments.empty())
                return fail("escape takes nothing");
        } else if (command == "page") {
            step.kind = Step::Kind::Page;
            if (arguments.empty())
                return fail("page needs a URL");
            step.url = arguments[0];
            // The arguments after the URL are read as keyword–value pairs, and navigate may also
            // take a following number as its delay.
            for (std::size_t i = 1; i < arguments.size(); ++i) {
                const std::string& keyword = arguments[i];
                // A keyword with nothing after it: a known keyword reports its missing value, any
                // other word reports an unknown property.
                if (i + 1 >= arguments.size())
                    return fail(keyword == "global" || keyword == "redirect" || keyword == "navigate"
                            ? keyword + " needs a value"
                            : "unknown page property \"" + keyword + "\"");
                const std::string& value = arguments[++i];
                if (keyword == "global") {
                    step.page.globals.insert(value);
                } else if (keyword == "redirect") {
                    step.page.redirectTo = value;
                } else if (keyword == "navigate") {
                    ScriptedPage::Navigation navigation {value};
                    // A word after the target that is not a number is left for the next pair. For
                    // example, "navigate a global x" keeps a delay of 0 and then reads "global x".
                    if (i + 1 < arguments.size()) {
                        if (auto delay = number(arguments[i + 1])) {
                            if (*delay < 0 || *delay > LongestWait)
                                return fail("a navigation's delay must be from 0 to 86400 seconds");
                            navigation.delay = *delay;
                            ++i;
                        }
                    }
                    step.page.navigationsAfterLoad.push_back(std::move(navigation));
                } else {
                    return fail("unknown page property \"" + keyword + "\"");
                }
            }
        } else if (command == "screenshot") {
            step.kind = Step::Kind::Screenshot;
            // Takes the rest of the raw line rather than the next word, so a path may contain
            // spaces.
            std::string path = trimmed(std::string_view(line).substr(command.size()));
            if (path.empty())
                return fail("screenshot needs a file path");
            step.path = path;
        } else {
            return fail("unknown command \"" + command + "\"");
        }
        script.m_steps.push_back(std::move(step));
    }
    return script;
}

std::optional<HeadlessScript> HeadlessScript::load(const std::filesystem::path& path, std::string& error)
{
    auto data = foundation::files::read(path, LargestScript);
    if (!data) {
        error = "cannot read the script " + path.string();
        return std::nullopt;
    }
    return parse(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), error);
}

// Example: at now 10 with timers at 10.5 and 13, wait(2) sets the target to 12, advances 0.5 and
// fires the first timer, stops because 13 > 12, then advances the last 1.5 and settles.
void HeadlessScript::wait(double seconds, const std::function<void()>& settle)
{
    auto& loop = foundation::RunLoop::main();
    double target = loop.now() + seconds;
    while (true) {
        settleAndRunDue(settle);
        // Stepping stops when no timer is pending or the next one lies beyond the target; a timer
        // exactly at the target still runs inside the loop.
        auto next = loop.nextFireTime();
        if (!next || *next > target)
            break;
        // Clamped at zero, so an overdue timer fires without the clock moving backwards.
        loop.advanceBy(std::max(0.0, *next - loop.now()));
    }
    // Covers the last stretch, which holds no timer, then settles once more.
    loop.advanceBy(std::max(0.0, target - loop.now()));
    settleAndRunDue(settle);
}

std::optional<std::string> HeadlessScript::run() const
{
    Application& application = Application::shared();
    for (const Step& step : m_steps) {
        switch (step.kind) {
        case Step::Kind::Touch:
            // A touch presses and lifts at the same point, settling after each so that the press
            // is handled before the lift.
            application.fingerDown(ScriptFinger, step.point);
            settleAndRunDue(m_settle);
            application.fingerUp(ScriptFinger, step.point);
            settleAndRunDue(m_settle);
            break;
        case Step::Kind::Down:
            application.fingerDown(ScriptFinger, step.point);
            settleAndRunDue(m_settle);
            break;
        case Step::Kind::Up:
            // Lifts without a point, leaving the finger where it already is.
            application.fingerUp(ScriptFinger);
            settleAndRunDue(m_settle);
            break;
        case Step::Kind::Wait:
            wait(step.seconds, m_settle);
            break;
        case Step::Kind::Escape:
            application.dismissTopmostModal();
            settleAndRunDue(m_settle);
            break;
        case Step::Kind::Page:
            // No settle follows this step.
            ScriptedWebView::setPage(step.url, step.page);
            break;
        case Step::Kind::Screenshot: {
            WindowPtr window = application.keyWindowPointer();
            // With no key window, the run ends with a line-numbered message.
            if (!window)
                return "line " + std::to_string(step.line) + ": there is no window to take a screenshot of";
            // Renders at scale 1, one pixel per point, and writes the file atomically; a failed
            // write ends the run.
            auto png = Compositor::renderScreen(*window, 1)->encodePNG();
            if (!foundation::files::writeAtomically(step.path, png))
                return "line " + std::to_string(step.line) + ": cannot write " + step.path.string();
            break;
        }
        }
    }
    // No message means every step ran.
    return std::nullopt;
}

} // namespace ui
