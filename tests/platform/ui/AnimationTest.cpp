/*
 * Tests implicit view animations made inside begin/commit blocks, and explicit layer animations.
 * Every clock tick comes from advancing the main run loop. A view's model value changes at commit,
 * while its layer's presentation copy moves from the old value to the new one over time. Stop
 * callbacks report an id, a finished flag and a context; recordInto stores each one as a Stop. The
 * cases cover easing, the default duration, interruption by a newer animation, empty transactions,
 * flip transitions, keyframes and removal of animations.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Display.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;
using foundation::RunLoop;
using graphics::Point;
using graphics::Rect;

namespace {

// One record for each did-stop callback, in the order the callbacks arrive.
struct Stop {
    std::string id;
    bool finished;
    std::string context;
};

// The callback captures the vector by reference, so the vector must outlive every animation that
// holds the callback.
AnimationDidStopCallback recordInto(std::vector<Stop>& stops)
{
    return [&stops](const std::string& id, bool finished, const std::any& context) {
        // The pointer form of any_cast returns null, rather than throwing, when the context is
        // empty or not a std::string; such a stop is recorded with "".
        auto* text = std::any_cast<std::string>(&context);
        stops.push_back({id, finished, text ? *text : ""});
    };
}

TEST(ViewAnimation, FrameAndAlphaMoveOnTheClockWithTheDefaultEaseInOut)
{
    auto view = std::make_shared<View>(Rect {0, 432, 320, 48});
    std::vector<Stop> stops;
    // The context is passed as std::string, not as a literal, so that any_cast<std::string>
    // matches; a literal would be stored as const char* and recorded as "".
    View::beginAnimations("grow", std::string("ctx"));
    View::setAnimationDuration(0.5);
    View::setAnimationDidStop(recordInto(stops));
    view->setFrame({0, 20, 320, 460});
    view->setAlpha(0.5);
    View::commitAnimations();

    EXPECT_EQ(view->frame(), (Rect {0, 20, 320, 460})); // the model changes at once
    EXPECT_TRUE(Display::shared().hasRunningAnimations());
    auto shown = view->layer().presentation();
    // Right after commit, the presentation still shows the start values: a height of 48 and an
    // opacity of 1.
    EXPECT_EQ(shown.bounds.size.height, 48);
    EXPECT_EQ(shown.opacity, 1);

    RunLoop::main().advanceBy(0.25); // halfway in time is halfway along a symmetric curve
    shown = view->layer().presentation();
    EXPECT_NEAR(shown.bounds.size.height, (48 + 460) / 2.0, 1e-6);
    // Position is the frame's center: it starts at 432 + 24 = 456, ends at 20 + 230 = 250, and the
    // midpoint is 353.
    EXPECT_NEAR(shown.position.y, (456 + 250) / 2.0, 1e-6);
    // Alpha runs from 1 to 0.5, so halfway along it is 0.75.
    EXPECT_NEAR(shown.opacity, 0.75, 1e-6);
    RunLoop::main().advanceBy(0.05); // the curve starts slow and speeds up
    double eased = (view->layer().presentation().bounds.size.height - 48) / (460 - 48);
    // At 0.3 s of 0.5 s, a linear curve would give 0.6; ease-in-out is ahead of linear past the
    // midpoint.
    EXPECT_GT(eased, 0.6);
    EXPECT_TRUE(stops.empty());

    RunLoop::main().advanceBy(0.2);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].id, "grow");
    EXPECT_TRUE(stops[0].finished);
    EXPECT_EQ(stops[0].context, "ctx");
    // Bounds have their origin at zero, so only the final size, 320×460, is shown.
    EXPECT_EQ(view->layer().presentation().bounds, (Rect {0, 0, 320, 460}));
    EXPECT_TRUE(view->layer().animationKeys().empty());
    EXPECT_FALSE(Display::shared().hasRunningAnimations());
}

TEST(ViewAnimation, DefaultDurationAndInterruptedAnimations)
{
    auto view = std::make_shared<View>(Rect {0, 0, 10, 10});
    std::vector<Stop> stops;
    View::beginAnimations("fadeOut");
    View::setAnimationDidStop(recordInto(stops));
    view->setAlpha(0);
    View::commitAnimations();
    // This is half of the 0.2 s default duration, so a symmetric curve leaves opacity at 0.5 when
    // fadeIn takes over.
    RunLoop::main().advanceBy(0.1);

    // A newer animation of the same property takes over from where the shown value is.
    View::beginAnimations("fadeIn");
    View::setAnimationDidStop(recordInto(stops));
    view->setAlpha(1);
    View::commitAnimations();
    EXPECT_NEAR(view->layer().presentation().opacity, 0.5, 1e-6);
    // The interrupted fadeOut is reported only when the run loop turns, not inside
    // commitAnimations.
    RunLoop::main().advanceBy(0);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].id, "fadeOut");
    EXPECT_FALSE(stops[0].finished);

    // fadeIn started at commit and runs for 0.2 s, so it is not yet finished 1e-6 before that
    // point.
    RunLoop::main().advanceBy(0.2 - 1e-6);
    EXPECT_EQ(stops.size(), 1u);
    RunLoop::main().advanceBy(2e-6); // 0.2 s, the default duration
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[1].id, "fadeIn");
    EXPECT_TRUE(stops[1].finished);
}

TEST(ViewAnimation, ChangesOutsideATransactionAndEmptyTransactions)
{
    auto view = std::make_shared<View>(Rect {0, 0, 10, 10});
    view->setCenter({50, 50});
    // Outside a begin/commit block, the presentation jumps to the new center at once and no
    // animation is added.
    EXPECT_EQ(view->layer().presentation().position, (Point {50, 50}));
    EXPECT_TRUE(view->layer().animationKeys().empty());

    std::vector<Stop> stops;
    View::beginAnimations("nothing");
    View::setAnimationDidStop(recordInto(stops));
    // A block that changes nothing still reports a finished stop on the next run-loop turn.
    View::commitAnimations();
    RunLoop::main().advanceBy(0);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_TRUE(stops[0].finished);
}

TEST(ViewAnimation, FlipFromRightFoldsTheOutgoingViewsThenUnfoldsTheIncoming)
{
    auto container = std::make_shared<View>(Rect {0, 0, 320, 48});
    auto oldView = std::make_shared<View>(container->bounds());
    auto newView = std::make_shared<View>(container->bounds());
    container->addSubview(oldView);
    std::vector<Stop> stops;

    View::beginAnimations("newAd", std::string("old"));
    View::setAnimationDuration(0.7);
    // Subview changes made between here and commit are shown through the container's flip instead
    // of appearing at once.
    View::setAnimationTransition(AnimationTransition::FlipFromRight, *container, true);
    View::setAnimationDidStop(recordInto(stops));
    container->addSubview(newView);
    oldView->removeFromSuperview();
    View::commitAnimations();

    // The model already holds only newView; only the presentation shows the old layers.
    ASSERT_EQ(container->subviews().size(), 1u);
    auto shown = container->layer().presentation();
    ASSERT_TRUE(shown.sublayers);
    EXPECT_EQ(*shown.sublayers, std::vector {oldView->layerPointer()});
    EXPECT_NEAR(shown.transitionScaleX, 1, 1e-9);

    RunLoop::main().advanceBy(0.2);
    shown = container->layer().presentation();
    EXPECT_EQ(*shown.sublayers, std::vector {oldView->layerPointer()});
    EXPECT_GT(shown.transitionScaleX, 0);
    EXPECT_LT(shown.transitionScaleX, 1);
    // At 0.35 s of 0.7 s, the flip is at its midpoint and the horizontal scale reaches zero.
    RunLoop::main().advanceBy(0.15); // the middle: edge on
    EXPECT_NEAR(container->layer().presentation().transitionScaleX, 0, 1e-6);
    RunLoop::main().advanceBy(0.15);
    shown = container->layer().presentation();
    // Past the midpoint, the incoming view's layer takes the place of the outgoing one while the
    // scale grows back.
    EXPECT_EQ(*shown.sublayers, std::vector {newView->layerPointer()});
    EXPECT_GT(shown.transitionScaleX, 0);
    EXPECT_TRUE(stops.empty());

    // The steps 0.2 + 0.15 + 0.15 + 0.2 add up to the full 0.7 s; the extra 1e-6 passes the end
    // despite rounding.
    RunLoop::main().advanceBy(0.2 + 1e-6);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].id, "newAd");
    EXPECT_EQ(stops[0].context, "old");
    shown = container->layer().presentation();
    EXPECT_EQ(shown.sublayers, nullptr);
    EXPECT_EQ(shown.transitionScaleX, 1);
}

// Records the finished flag of each stop, in order.
class PulseDelegate : public AnimationDelegate {
public:
    std::vector<bool> stops;
    void animationDidStop(Animation&, bool finished) override { stops.push_back(finished); }
};

TEST(LayerAnimation, KeyframesOnTransformFollowTheirKeyTimes)
{
    auto layer = Layer::create();
    layer->setFrame({292, 12, 24, 24});
    auto delegate = std::make_shared<PulseDelegate>();
    auto pulse = KeyframeAnimation::create("transform");
    pulse->setKeyTimes({0, 0.4, 1.0});
    pulse->setValues({Transform3D::makeScale(1, 1, 1), Transform3D::makeScale(1.4, 1.4, 1),
        Transform3D::makeScale(0.1, 0.1, 1)});
    pulse->setDuration(0.5);
    // The animation is kept after completion, so animationForKey can still return it below.
    pulse->setRemovedOnCompletion(false);
    pulse->setDelegate(delegate);
    layer->addAnimation(pulse, "pulse");
    // The model transform is set to the final keyframe, so when the kept animation stops applying,
    // the presentation shows the 0.1 scale.
    layer->setTransform(Transform3D::makeScale(0.1, 0.1, 1));

    struct Sample {
        double at;
        double scale;
    } samples[] = {{0.0, 1.0}, {0.1, 1.2}, {0.2, 1.4}, {0.35, 0.75}, {0.499, 0.1039}};
    double elapsed = 0;
    for (const Sample& sample : samples) {
        RunLoop::main().advanceBy(sample.at - elapsed);
        elapsed = sample.at;
        EXPECT_NEAR(layer->presentation().transform.m11, sample.scale, 1e-3) << sample.at;
        EXPECT_NEAR(layer->presentation().transform.m22, sample.scale, 1e-3) << sample.at;
    }
    EXPECT_TRUE(delegate->stops.empty());
    RunLoop::main().advanceBy(0.001);
    EXPECT_EQ(delegate->stops, std::vector<bool> {true});
    EXPECT_EQ(layer->animationForKey("pulse"), pulse); // kept, without effect
    EXPECT_EQ(layer->presentation().transform, Transform3D::makeScale(0.1, 0.1, 1));
    Rect frame = layer->frame();
    // A scale of 0.1 about the center: 292 + 12 = 304, the width is 24 × 0.1 = 2.4, and the origin
    // is 304 − 1.2 = 302.8.
    EXPECT_NEAR(frame.origin.x, 302.8, 1e-9);
    EXPECT_NEAR(frame.size.width, 2.4, 1e-9);
}

TEST(LayerAnimation, RemovingAnAnimationStopsItUnfinished)
{
    auto layer = Layer::create();
    auto delegate = std::make_shared<PulseDelegate>();
    auto fade = BasicAnimation::create("opacity", 1.0, 0.0);
    fade->setDuration(1);
    fade->setDelegate(delegate);
    layer->addAnimation(fade, "fade");
    RunLoop::main().advanceBy(0.5);
    EXPECT_NEAR(layer->presentation().opacity, 0.5, 1e-9);
    // Removal reports the stop at once with finished false, and the presentation falls back to the
    // model opacity of 1.
    layer->removeAllAnimations();
    EXPECT_EQ(delegate->stops, std::vector<bool> {false});
    EXPECT_EQ(layer->presentation().opacity, 1);
    RunLoop::main().advanceBy(1);
    // The removed animation is not reported a second time when the clock later passes its end.
    EXPECT_EQ(delegate->stops.size(), 1u);
    EXPECT_FALSE(Display::shared().hasRunningAnimations());
}

} // namespace
