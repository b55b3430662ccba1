/*
 * Drives InputRouter with mouse, touch and key events against a 320×480 window showing a landscape
 * screen whose single TouchLog subview logs each touch phase in its own coordinates. The router
 * gets two key bindings, '6' and '1', to fixed points; the tests check which events become
 * touches, which are dropped, and that cancelAll cancels every finger held. Each expected line is
 * the routed point minus the subview's origin (166, 168): a press at 170,170 logs "4,2".
 */
#include "platform/shell/InputRouter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using graphics::Point;
using graphics::Rect;
using shell::InputRouter;

namespace {

// A view that writes each touch call it gets as "phase x,y" (in its own coordinates).
class TouchLog : public ui::View {
public:
    TouchLog(const Rect& frame, std::vector<std::string>& log)
        : View(frame)
        , m_log(log)
    {
    }
    void touchesBegan(const ui::TouchSet& touches, const ui::Event&) override { note("began", touches); }
    void touchesMoved(const ui::TouchSet& touches, const ui::Event&) override { note("moved", touches); }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event&) override { note("ended", touches); }
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event&) override
    {
        note("cancelled", touches);
    }

private:
    void note(const char* phase, const ui::TouchSet& touches)
    {
        // anyObject picks one touch of the set; every call in these tests carries a single finger.
        Point p = touches.anyObject()->locationInView(this);
        char line[64];
        // %g prints whole numbers without decimals and halves as .5, giving lines such as "began
        // 47.5,69".
        std::snprintf(line, sizeof line, "%s %g,%g", phase, p.x, p.y);
        m_log.push_back(line);
    }
    std::vector<std::string>& m_log;
};

class LandscapeScreen : public ui::ViewController {
public:
    explicit LandscapeScreen(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    void loadView() override
    {
        // A 480×320 landscape root view; the pad below it sets the origin every logged coordinate
        // is measured from.
        auto view = std::make_shared<ui::View>(Rect {0, 0, 480, 320});
        // Pad 6 of the sound pad screen.
        view->addSubview(std::make_shared<TouchLog>(Rect {166, 168, 95, 138}, m_log));
        setView(view);
    }
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override
    {
        return orientation == ui::InterfaceOrientation::LandscapeLeft;
    }

private:
    std::vector<std::string>& m_log;
};

class InputRouterTest : public testing::Test {
protected:
    void SetUp() override
    {
        window->addSubview(screen->view());
        window->makeKeyAndVisible();
    }
    // Terminating the shared Application after each test keeps fingers and modals it holds from
    // carrying into the next test.
    void TearDown() override { ui::Application::shared().terminate(); }

    std::vector<std::string> log;
    std::shared_ptr<LandscapeScreen> screen = std::make_shared<LandscapeScreen>(log);
    ui::WindowPtr window = std::make_shared<ui::Window>(Rect {0, 0, 320, 480});
    // '6' is bound to pad 6's centre, 213.5,237, which is 166 + 47.5, 168 + 69 in the pad; '1' to
    // 110.5,84, outside the pad.
    InputRouter router {{{U'6', {213.5, 237}}, {U'1', {110.5, 84}}}};
};

TEST_F(InputRouterTest, TheMouseIsOneFingerThatLeavingTheWindowCancels)
{
    router.pointerMoved({200, 200}); // hovering touches nothing
    router.pointerPressed({170, 170});
    router.pointerMoved({180, 200});
    router.pointerReleased({181, 201});
    router.pointerReleased({181, 201}); // a second release is no touch
    router.pointerPressed({200, 300});
    // Leaving the window while pressed cancels the touch at its last point, 34,132; the move after
    // it is no touch.
    router.pointerLeft();
    router.pointerMoved({200, 250});
    EXPECT_FALSE(ui::Application::shared().isFingerDown(1));
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "began 4,2", "moved 14,32", "ended 15,33", "began 34,132", "cancelled 34,132"}));
}

TEST_F(InputRouterTest, TouchesAreFingersOfTheirOwn)
{
    // Each id is a finger of its own: 0xA and 0xB interleave and end or cancel independently.
    router.touchBegan(0xA, {170, 170});
    router.touchBegan(0xB, {250, 300});
    router.touchMoved(0xB, {251, 301});
    router.touchEnded(0xA, {171, 171});
    router.touchCancelled(0xB);
    router.touchEnded(0xB, {0, 0}); // already gone
    router.touchMoved(0xC, {170, 170}); // never began
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "began 4,2", "began 84,132", "moved 85,133", "ended 5,3", "cancelled 85,133"}));
}

TEST_F(InputRouterTest, BoundKeysPressTheirPointWhileHeldAndRepeatsAreIgnored)
{
    EXPECT_TRUE(router.keyPressed(U'6'));
    EXPECT_TRUE(router.keyPressed(U'6')); // the keyboard's auto-repeat
    EXPECT_FALSE(router.keyPressed(U'9'));
    // The release ends the touch; a second release finds nothing held and returns false.
    EXPECT_TRUE(router.keyReleased(U'6'));
    EXPECT_FALSE(router.keyReleased(U'6'));
    EXPECT_TRUE(router.keyPressed(U'1')); // outside pad 6: nothing there takes it
    // '1' still returned true, but its point lies outside pad 6, so only pad 6's began and ended
    // are logged.
    EXPECT_EQ(log, (std::vector<std::string> {"began 47.5,69", "ended 47.5,69"}));
}

TEST_F(InputRouterTest, LosingTheWindowCancelsEveryFingerItHolds)
{
    router.pointerPressed({170, 170});
    router.keyPressed(U'6');
    router.touchBegan(0xA, {200, 250});
    // Cancels in the order the fingers began: mouse, key, then touch.
    router.cancelAll();
    EXPECT_FALSE(router.isPointerDown());
    EXPECT_EQ(log,
        (std::vector<std::string> {"began 4,2", "began 47.5,69", "began 34,82", "cancelled 4,2",
            "cancelled 47.5,69", "cancelled 34,82"}));
    // Keys and touches released afterwards are no longer known.
    log.clear();
    // After cancelAll the key is no longer held, so its release returns false and logs nothing.
    EXPECT_FALSE(router.keyReleased(U'6'));
    router.touchEnded(0xA, {200, 250});
    EXPECT_TRUE(log.empty());
}

TEST_F(InputRouterTest, EscapeClosesTheTopmostModal)
{
    // With no modal registered, escape is not handled.
    EXPECT_FALSE(router.escapePressed());
    int dismissed = 0;
    // Escape dismisses the modal by calling this block exactly once.
    auto modal = ui::Application::shared().registerModal([&] { ++dismissed; });
    EXPECT_TRUE(router.escapePressed());
    EXPECT_EQ(dismissed, 1);
}

} // namespace
