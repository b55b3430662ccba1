/*
 * Drives layer animations. A layer calls start with the run loop's time; this marks the animation
 * running, counts it with Display and schedules a one-shot run loop timer for the duration that
 * calls stop(true). While it runs, progressAt turns a time into an eased share and valueAt turns
 * that share into a property value through interpolate. stop, whether from the timer or from an
 * early removal, balances the Display count, drops the timer, may detach the animation from its
 * layer and requests a frame, then runs the subclass's didStop before telling the delegate.
 */
#include "platform/ui/Animation.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Display.h"
#include "platform/ui/Layer.h"

#include <algorithm>

namespace ui {

// Mixes each component as a + (b - a) * t, so t = 0.25 from 0 to 8 gives 2; t is not clamped, so
// values outside 0 to 1 go beyond the ends.
AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double t)
{
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    // Different alternatives cannot be mixed, so the target value is shown at once.
    if (from.index() != to.index())
        return to;
    if (auto* a = std::get_if<double>(&from))
        return mix(*a, std::get<double>(to));
    if (auto* a = std::get_if<graphics::Point>(&from)) {
        auto& b = std::get<graphics::Point>(to);
        return graphics::Point {mix(a->x, b.x), mix(a->y, b.y)};
    }
    if (auto* a = std::get_if<graphics::Rect>(&from)) {
        auto& b = std::get<graphics::Rect>(to);
        return graphics::Rect {mix(a->origin.x, b.origin.x), mix(a->origin.y, b.origin.y),
            mix(a->size.width, b.size.width), mix(a->size.height, b.size.height)};
    }
    // After the three checks above only Transform3D remains, and its own interpolate does the
    // mixing.
    return Transform3D::interpolate(std::get<Transform3D>(from), std::get<Transform3D>(to), t);
}

Animation::Animation(std::string keyPath, double duration)
    : m_keyPath(std::move(keyPath))
    , m_duration(duration)
{
}

Animation::~Animation()
{
    // The timer is invalidated so it no longer fires. Display's count is balanced when the
    // animation dies while still running, because stop never ran for it.
    if (m_endTimer)
        m_endTimer->invalidate();
    if (m_running)
        Display::shared().animationEnded();
}

std::optional<double> Animation::progressAt(double now) const
{
    // Gives nothing before start, after stop, or at a time earlier than the begin time.
    if (!m_running || !m_beginTime || now < *m_beginTime)
        return std::nullopt;
    double elapsed = now - *m_beginTime;
    if (elapsed >= m_duration)
        return std::nullopt; // over: the layer shows its own value again
    // With a duration of 0.4 and 0.1 elapsed, the share is 0.25, which then goes through the
    // timing function when one is set.
    double share = m_duration > 0 ? elapsed / m_duration : 1;
    return m_timingFunction ? m_timingFunction->evaluate(share) : share;
}

void Animation::start(Layer& layer, double now)
{
    // The layer is held weakly, so a running animation never keeps its layer alive.
    m_layer = layer.weak_from_this();
    m_beginTime = now;
    m_running = true;
    Display::shared().animationStarted();
    if (auto delegate = m_delegate.lock())
        delegate->animationDidStart(*this);
    // The timer captures only a weak reference, so it does not keep the animation alive, and it
    // does nothing once the animation is gone.
    std::weak_ptr<Animation> weakSelf = weak_from_this();
    m_endTimer
        = foundation::Timer::scheduled(m_duration, foundation::Repeats::No, [weakSelf](foundation::Timer&) {
              if (auto self = weakSelf.lock())
                  self->stop(true);
          });
}

void Animation::stop(bool finished)
{
    // A second stop is a no-op, for example the timer after an early removal, so Display's count
    // drops only once.
    if (!m_running)
        return;
    // Keeps the animation alive to the end of the method, because forgetAnimation may drop the
    // layer's last reference to it.
    auto keepAlive = shared_from_this();
    m_running = false;
    Display::shared().animationEnded();
    if (m_endTimer) {
        m_endTimer->invalidate();
        m_endTimer = nullptr;
    }
    // Only a natural end detaches it here; an early stop already comes from the layer dropping it.
    if (finished && m_removedOnCompletion) {
        if (auto layer = m_layer.lock())
            layer->forgetAnimation(*this);
    }
    // The layer must be redrawn with its own value now that the animation no longer acts on it.
    Display::shared().setNeedsFrame();
    didStop(finished);
    if (auto delegate = m_delegate.lock())
        delegate->animationDidStop(*this, finished);
}

std::shared_ptr<BasicAnimation> BasicAnimation::create(
    std::string keyPath, AnimationValue from, AnimationValue to)
{
    return std::shared_ptr<BasicAnimation>(
        new BasicAnimation(std::move(keyPath), std::move(from), std::move(to)));
}

BasicAnimation::BasicAnimation(std::string keyPath, AnimationValue from, AnimationValue to)
    : Animation(std::move(keyPath), 0.25)
    , m_from(std::move(from))
    , m_to(std::move(to))
{
}

std::optional<AnimationValue> BasicAnimation::valueAt(double progress) const
{
    return interpolate(m_from, m_to, progress);
}

void BasicAnimation::didStop(bool finished)
{
    // Clearing the handler before calling it makes it run at most once and releases what it
    // captured.
    if (auto handler = std::exchange(m_stopHandler, nullptr))
        handler(finished);
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::create(std::string keyPath)
{
    return std::shared_ptr<KeyframeAnimation>(new KeyframeAnimation(std::move(keyPath)));
}

KeyframeAnimation::KeyframeAnimation(std::string keyPath)
    : Animation(std::move(keyPath), 0.25)
{
}

std::optional<AnimationValue> KeyframeAnimation::valueAt(double progress) const
{
    // Mixes the two values of the first segment whose end time is at or past progress. For
    // example, three values without key times sit at 0, 0.5 and 1; progress 0.75 falls in the
    // second segment with share (0.75 - 0.5) / 0.5 = 0.5.
    std::size_t count = m_values.size();
    if (count == 0)
        return std::nullopt;
    if (count == 1)
        return m_values.front();
    auto timeOf = [&](std::size_t i) {
        // Key times are used only when there is exactly one per value; any other count falls back
        // to even spacing.
        if (m_keyTimes.size() == count)
            return m_keyTimes[i];
        return double(i) / double(count - 1);
    };
    if (progress <= timeOf(0))
        return m_values.front();
    for (std::size_t i = 1; i < count; ++i) {
        double start = timeOf(i - 1);
        double end = timeOf(i);
        if (progress <= end) {
            double span = end - start;
            // Equal neighbouring key times give a zero span, so the later value is taken instead
            // of dividing by zero.
            return interpolate(m_values[i - 1], m_values[i], span > 0 ? (progress - start) / span : 1);
        }
    }
    // Progress past the last key time holds the final value.
    return m_values.back();
}

std::shared_ptr<TransitionAnimation> TransitionAnimation::create(
    TransitionKind kind, std::vector<LayerPtr> outgoing)
{
    return std::shared_ptr<TransitionAnimation>(new TransitionAnimation(kind, std::move(outgoing)));
}

TransitionAnimation::TransitionAnimation(TransitionKind kind, std::vector<LayerPtr> outgoing)
    : Animation("transition", 0.25)
    , m_kind(kind)
    , m_outgoing(std::move(outgoing))
{
}

void TransitionAnimation::didStop(bool finished)
{
    // The outgoing sublayers are released when the turn ends, whether it finished or not, before
    // the handler runs.
    m_outgoing.clear();
    if (auto handler = std::exchange(m_stopHandler, nullptr))
        handler(finished);
}

} // namespace ui
