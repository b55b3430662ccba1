#include "platform/ui/HeadlessScript.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"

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
    };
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
    EXPECT_EQ(failure->rfind("line 2: cannot write ", 0), 0u);
    auto shot = graphics::Image::fromFile(folder / "shot.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), (graphics::Size {320, 480}));
    Application::shared().terminate();
}

} // namespace
