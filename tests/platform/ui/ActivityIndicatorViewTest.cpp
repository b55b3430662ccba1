/*
 * Tests the activity indicator view: the fixed square size of each style, that the view is hidden
 * unless it is animating, and that its step timer runs only while it is both animating and in a
 * window. Each test gets a 320×480 window from the fixture, and the shared application is
 * terminated afterwards. Time moves only when the main run loop is advanced by hand, so timer
 * steps and layer rotation can be checked exactly.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class ActivityIndicatorViewTest : public testing::Test {
protected:
    // The application is a shared instance that outlives each test, so it is terminated here after
    // every test.
    void TearDown() override { Application::shared().terminate(); }
    void advance(double seconds) { foundation::RunLoop::main().advanceBy(seconds); }
    std::shared_ptr<Window> window = std::make_shared<Window>(graphics::Rect {0, 0, 320, 480});
};

TEST_F(ActivityIndicatorViewTest, StylesGiveTheirSizesAndTheSpinnerHidesWhileStopped)
{
    struct Case {
        ActivityIndicatorViewStyle style;
        double side;
    } cases[] = {{ActivityIndicatorViewStyle::WhiteLarge, 37}, {ActivityIndicatorViewStyle::White, 20},
        {ActivityIndicatorViewStyle::Gray, 20}};
    for (const Case& c : cases) {
        // The style's number labels any failing expectation, so a failure shows which case in the
        // loop broke.
        SCOPED_TRACE(int(c.style));
        auto spinner = std::make_shared<ActivityIndicatorView>(c.style);
        EXPECT_EQ(spinner->frame(), (graphics::Rect {0, 0, c.side, c.side}));
        EXPECT_TRUE(spinner->isHidden());
        // The center is set while the view is still hidden, and the view keeps it once shown.
        spinner->setCenter({150, 137.5});
        spinner->startAnimating();
        EXPECT_TRUE(spinner->isAnimating());
        EXPECT_FALSE(spinner->isHidden());
        // For WhiteLarge (side 37), the origin is 150 − 18.5 = 131.5 and 137.5 − 18.5 = 119, so
        // setCenter keeps the style's size.
        EXPECT_EQ(spinner->frame(), (graphics::Rect {150 - c.side / 2, 137.5 - c.side / 2, c.side, c.side}));
        spinner->stopAnimating();
        EXPECT_TRUE(spinner->isHidden());
    }
}

TEST_F(ActivityIndicatorViewTest, TurnsOnTheClockOnlyWhileAnimatingInAWindow)
{
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    // Other timers may already be pending, so this count is the baseline that the later checks
    // compare against.
    std::size_t idleTimers = foundation::RunLoop::main().pendingTimerCount();
    spinner->startAnimating();
    advance(1);
    EXPECT_EQ(spinner->step(), 0); // not in a window: nothing runs
    EXPECT_EQ(foundation::RunLoop::main().pendingTimerCount(), idleTimers);

    window->addSubview(spinner);
    window->makeKeyAndVisible();
    // The extra millisecond ensures that the third step has fired despite rounding, and it is far
    // too short to reach a fourth.
    advance(ActivityIndicatorView::StepInterval * 3 + 0.001);
    EXPECT_EQ(spinner->step(), 3);
    advance(1);
    EXPECT_EQ(spinner->step(), 3); // a full turn later it is back where it was

    // The spokes are drawn once; only their layer turns.
    Compositor::renderScreen(*window, 1);
    // The two renders are 0.3 s apart, so the spinner has stepped between them.
    advance(0.3);
    Compositor::renderScreen(*window, 1);
    ASSERT_EQ(spinner->layer().sublayers().size(), 1u);
    // The display count stays at one across both renders, so the spokes are not redrawn; the
    // non-identity transform shows that the layer turns instead.
    EXPECT_EQ(spinner->layer().sublayers()[0]->displayCount(), 1);
    EXPECT_FALSE(spinner->layer().sublayers()[0]->transform().isIdentity());

    int shown = spinner->step();
    spinner->stopAnimating();
    advance(1);
    EXPECT_EQ(spinner->step(), shown);
    EXPECT_EQ(foundation::RunLoop::main().pendingTimerCount(), idleTimers);

    // Animation is started again, but the view is then taken out of its window, so no timer may be
    // left pending.
    spinner->startAnimating();
    spinner->removeFromSuperview();
    advance(1);
    EXPECT_EQ(spinner->step(), shown);
    EXPECT_EQ(foundation::RunLoop::main().pendingTimerCount(), idleTimers);
}

} // namespace
