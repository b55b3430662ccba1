#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/TimingFunction.h"
#include "platform/ui/Transform3D.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace foundation {
class Timer;
}

namespace ui {

class Animation;
class Layer;
using LayerPtr = std::shared_ptr<Layer>;

// A value an animation gives a layer property: "opacity" (double), "position" (Point), "bounds"
// (Rect), "transform" (Transform3D).
using AnimationValue = std::variant<double, graphics::Point, graphics::Rect, Transform3D>;

// Told when an animation has run to its end (finished) or was taken off its layer before (not
// finished). Both optional. Main thread, from the run loop.
class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStart(Animation&) { }
    virtual void animationDidStop(Animation&, bool finished) { (void)finished; }
};

// The common part of layer animations. An animation is configured, then added to one layer
// (Layer::addAnimation), which starts it at the run loop's current time; its end is a timer on the
// run loop, so a manual clock ends animations in time order with everything else. After the end a
// removed-on-completion animation leaves its layer; one that stays has no further effect on the
// layer's presentation. The delegate is not owned. Main thread only.
class Animation : public std::enable_shared_from_this<Animation> {
public:
    virtual ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    const std::string& keyPath() const { return m_keyPath; }
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds > 0 ? seconds : 0; }
    bool isRemovedOnCompletion() const { return m_removedOnCompletion; }
    void setRemovedOnCompletion(bool removed) { m_removedOnCompletion = removed; }
    const std::optional<TimingFunction>& timingFunction() const { return m_timingFunction; }
    void setTimingFunction(std::optional<TimingFunction> function) { m_timingFunction = function; }
    std::shared_ptr<AnimationDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AnimationDelegate> delegate) { m_delegate = std::move(delegate); }

    // Run loop time at which it was added to its layer; absent before.
    std::optional<double> beginTime() const { return m_beginTime; }
    // True from being added until its end or its removal.
    bool isRunning() const { return m_running; }
    // The eased progress (0 to 1) at `now`; absent when the animation does not act at `now`.
    std::optional<double> progressAt(double now) const;

    // The property value at eased progress `progress`, or nothing for animations that do not set a
    // property (transitions).
    virtual std::optional<AnimationValue> valueAt(double progress) const = 0;

protected:
    explicit Animation(std::string keyPath, double duration);

private:
    friend class Layer;
    void start(Layer& layer, double now);
    // From the end timer, or when the layer drops the animation early.
    void stop(bool finished);
    virtual void didStop(bool finished) { (void)finished; }

    std::string m_keyPath;
    double m_duration = 0.25;
    bool m_removedOnCompletion = true;
    std::optional<TimingFunction> m_timingFunction;
    std::weak_ptr<AnimationDelegate> m_delegate;
    std::optional<double> m_beginTime;
    bool m_running = false;
    std::weak_ptr<Layer> m_layer;
    std::string m_key;
    std::shared_ptr<foundation::Timer> m_endTimer;
};

// From one value to another over the duration (default timing: linear).
class BasicAnimation final : public Animation {
public:
    static std::shared_ptr<BasicAnimation> create(
        std::string keyPath, AnimationValue from, AnimationValue to);
    std::optional<AnimationValue> valueAt(double progress) const override;

    // Run once when the animation stops (view animation transactions count their animations with it).
    void setStopHandler(std::function<void(bool finished)> handler) { m_stopHandler = std::move(handler); }

private:
    BasicAnimation(std::string keyPath, AnimationValue from, AnimationValue to);
    void didStop(bool finished) override;
    AnimationValue m_from;
    AnimationValue m_to;
    std::function<void(bool)> m_stopHandler;
};

// Through a list of values at key times (shares of the duration, 0 to 1, ascending), linearly between
// neighbours; without key times the values are spread evenly. Default timing: linear.
class KeyframeAnimation final : public Animation {
public:
    static std::shared_ptr<KeyframeAnimation> create(std::string keyPath);
    void setKeyTimes(std::vector<double> keyTimes) { m_keyTimes = std::move(keyTimes); }
    void setValues(std::vector<AnimationValue> values) { m_values = std::move(values); }
    const std::vector<double>& keyTimes() const { return m_keyTimes; }
    const std::vector<AnimationValue>& values() const { return m_values; }

    std::optional<AnimationValue> valueAt(double progress) const override;

private:
    explicit KeyframeAnimation(std::string keyPath);
    std::vector<double> m_keyTimes;
    std::vector<AnimationValue> m_values;
};

enum class TransitionKind { FlipFromLeft, FlipFromRight };

// A container layer turning over: its earlier sublayers (`outgoing`, captured when the transition was
// set up) narrow to the layer's vertical axis during the first half, then its current sublayers widen
// from it during the second half.
class TransitionAnimation final : public Animation {
public:
    static std::shared_ptr<TransitionAnimation> create(TransitionKind kind, std::vector<LayerPtr> outgoing);
    TransitionKind kind() const { return m_kind; }
    const std::vector<LayerPtr>& outgoing() const { return m_outgoing; }
    std::optional<AnimationValue> valueAt(double) const override { return std::nullopt; }

    void setStopHandler(std::function<void(bool finished)> handler) { m_stopHandler = std::move(handler); }

private:
    TransitionAnimation(TransitionKind kind, std::vector<LayerPtr> outgoing);
    void didStop(bool finished) override;
    TransitionKind m_kind;
    std::vector<LayerPtr> m_outgoing;
    std::function<void(bool)> m_stopHandler;
};

// Linear interpolation of two values of the same kind (the second when the kinds differ).
AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double t);

} // namespace ui
