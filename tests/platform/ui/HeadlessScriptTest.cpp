/*
 * Tests the headless script, which parses text commands into steps that carry their line numbers
 * and report exact error messages. The tests also cover the wait helper that steps run loop time,
 * screenshots, the escape command against registered modals, and page descriptions played by
 * scripted web views. parse returns nothing on failure and fills in the error. run returns nothing
 * on success, or an error text that names the failing line. The page test removes every page it
 * set so that none carries over.
 */
#include "platform/ui/HeadlessScript.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedWebView.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(HeadlessScript, ParsesCommandsAndNamesTheBadLine)
{
    std::string error;
    auto script = HeadlessScript::parse(
        "# demo\n touch 100 50.5\n\ndown 1 2\nup\nwait 0.25\nscreenshot out dir/a b.png\n", error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->steps().size(), 5u);
    EXPECT_EQ(script->steps()[0].kind, HeadlessScript::Step::Kind::Touch);
    EXPECT_EQ(script->steps()[0].point, (graphics::Point {100, 50.5}));
    EXPECT_EQ(script->steps()[0].line, 2);
    EXPECT_EQ(script->steps()[3].seconds, 0.25);
    EXPECT_EQ(script->steps()[4].path, "out dir/a b.png");

    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"touch 1", "line 1: touch needs X and Y"},
        {"wait 1\ndown x 2", "line 2: X and Y must be numbers"},
        {"wait -1", "line 1: wait needs a number of seconds from 0 to 86400"},
        {"wait nan", "line 1: wait needs a number of seconds from 0 to 86400"},
        {"up now", "line 1: up takes nothing"},
        {"screenshot", "line 1: screenshot needs a file path"},
        {"jump 1 2", "line 1: unknown command \"jump\""},
        {"escape now", "line 1: escape takes nothing"},
        {"page", "line 1: page needs a URL"},
        {"page http://a.example/ redirect", "line 1: redirect needs a value"},
        {"page http://a.example/ title Offer", "line 1: unknown page property \"title\""},
        {"page http://a.example/ navigate tel:1 -2",
            "line 1: a navigation's delay must be from 0 to 86400 seconds"},
    };
    // Each bad text must fail with exactly this message. A wait of -1 or nan is refused because
    // the range is 0 to 86400 seconds.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_FALSE(HeadlessScript::parse(test.text, error));
        EXPECT_EQ(error, test.error);
    }
}

TEST(HeadlessScript, WaitFiresTimersInOrderAndSettlesBeforeEachMove)
{
    std::vector<std::string> events;
    auto& loop = foundation::RunLoop::main();
    double start = loop.now();
    auto first = foundation::Timer::scheduled(1, foundation::Repeats::No,
        [&](foundation::Timer&) { events.push_back("timer at " + std::to_string(int(loop.now() - start))); });
    auto second = foundation::Timer::scheduled(2, foundation::Repeats::No,
        [&](foundation::Timer&) { events.push_back("timer at " + std::to_string(int(loop.now() - start))); });
    // Timers are due at 1 s and 2 s. wait calls settle at the start, after each timer fires and at
    // the end, and the clock finishes exactly 3 s later.
    HeadlessScript::wait(
        3, [&] { events.push_back("settle at " + std::to_string(int(loop.now() - start))); });
    EXPECT_EQ(loop.now() - start, 3);
    std::vector<std::string> expected {
        "settle at 0", "timer at 1", "settle at 1", "timer at 2", "settle at 2", "settle at 3"};
    EXPECT_EQ(events, expected);
}

TEST(HeadlessScript, ScreenshotNeedsAWindowAndAWritablePath)
{
    std::string error;
    auto script = HeadlessScript::parse("screenshot shot.png", error);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->run(), "line 1: there is no window to take a screenshot of");

    auto window = std::make_shared<Window>(graphics::Rect {0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto folder = testing_support::makeTemporaryDirectory();
    script = HeadlessScript::parse("screenshot " + (folder / "shot.png").string() + "\nscreenshot "
            + (folder / "missing" / "x.png").string(),
        error);
    ASSERT_TRUE(script);
    auto failure = script->run();
    ASSERT_TRUE(failure);
    // rfind from position 0 returning 0 means the error starts with this prefix. The path follows
    // the prefix.
    EXPECT_EQ(failure->rfind("line 2: cannot write ", 0), 0u);
    auto shot = graphics::Image::fromFile(folder / "shot.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), (graphics::Size {320, 480}));
    Application::shared().terminate();
}

// The window's Escape key, scripted: the topmost modal view closes, then the one below; with none up
// the command does nothing and the script goes on.
TEST(HeadlessScript, EscapeClosesTheTopmostModalView)
{
    std::vector<std::string> dismissed;
    auto& application = Application::shared();
    auto lower = application.registerModal([&] { dismissed.push_back("browser"); });
    std::shared_ptr<Application::ModalRegistration> upper;
    // upper is declared before it is assigned so its callback can reset it, which takes the
    // alert's registration away once dismissed. lower's callback leaves its own registration in
    // place.
    upper = application.registerModal([&] {
        dismissed.push_back("alert");
        upper.reset();
    });
    std::string error;
    auto script = HeadlessScript::parse("escape\nescape\n", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->run(), std::nullopt);
    EXPECT_EQ(dismissed, (std::vector<std::string> {"alert", "browser"}));

    // With both registrations gone, escape finds no modal and does nothing, and the script still
    // succeeds.
    lower.reset();
    EXPECT_EQ(script->run(), std::nullopt);
    EXPECT_EQ(dismissed.size(), 2u);
}

// A page described by the script plays in every scripted web view: its script names, its redirect and
// the navigations it makes by itself.
TEST(HeadlessScript, PageDescribesAPageToTheScriptedWebViews)
{
    std::string error;
    // Page 1 redirects to page 2. Page 2 defines ravud and navigates to page 3 after 0.5 s. Page 3
    // has two navigations, and the first one has no delay given, which is read as 0.
    auto script
        = HeadlessScript::parse("page http://a.example/1 redirect http://a.example/2\n"
                                "page http://a.example/2 global ravud navigate http://a.example/3 0.5\n"
                                "page http://a.example/3 navigate tel:1 navigate file:///etc/passwd 2\n",
            error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->steps().size(), 3u);
    const auto& navigations = script->steps()[2].page.navigationsAfterLoad;
    ASSERT_EQ(navigations.size(), 2u);
    EXPECT_EQ(navigations[0].url, "tel:1");
    EXPECT_EQ(navigations[0].delay, 0);
    EXPECT_EQ(navigations[1].url, "file:///etc/passwd");
    EXPECT_EQ(navigations[1].delay, 2);
    // Running the script sets the pages. Setting page 3 to an empty description then removes its
    // navigations, so the view stops at page 3.
    EXPECT_EQ(script->run(), std::nullopt);
    ScriptedWebView::setPage("http://a.example/3", {});

    auto& loop = foundation::RunLoop::main();
    auto view = std::make_shared<ScriptedWebView>();
    view->loadRequest(net::HttpRequest(*foundation::URL::fromString("http://a.example/1")));
    // Two steps of 0.1 s let the load and the redirect finish before the script question is asked.
    loop.advanceBy(0.1);
    loop.advanceBy(0.1);
    std::optional<std::string> answer;
    view->evaluateJavaScript("typeof(ravud)", [&](std::optional<std::string> result) { answer = result; });
    loop.advanceBy(0.1);
    EXPECT_EQ(answer, "object");
    // One more second covers page 2's 0.5 s navigation delay. The expected history lists only
    // pages 2 and 3, without the redirected first address.
    for (int step = 0; step < 10; ++step)
        loop.advanceBy(0.1);
    EXPECT_EQ(view->history(), (std::vector<std::string> {"http://a.example/2", "http://a.example/3"}));
    // Removing the pages ensures later scripted web views do not play them.
    ScriptedWebView::removeAllPages();
}

} // namespace
