/*
 * Keeps a process-wide stack of open view animation transactions and turns one into layer
 * animations when it is committed; each commit pops the innermost transaction and starts it. Views
 * report through willChange the value a layer property shows before it changes. start pairs that
 * value with the layer's model value after the change, so each animation runs from the old shown
 * value to the new one with the transaction's duration and curve. A StopCounter shared by every
 * animation of one commit calls the did-stop callback once, after the last of them has stopped.
 */
#include "platform/ui/ViewAnimationTransaction.h"

#include "platform/foundation/RunLoop.h"

namespace ui {

namespace {
std::vector<std::unique_ptr<ViewAnimationTransaction>>& openTransactions()
{
    // Heap-allocated and never deleted, so the stack stays usable during static destruction.
    static auto* stack = new std::vector<std::unique_ptr<ViewAnimationTransaction>>; // whole process
    return *stack;
}

// Read only by current(): with it off, views find no transaction and change at once, while begin
// and commit still push and pop.
bool animationsEnabled = true;

TimingFunction timingFor(AnimationCurve curve)
{
    switch (curve) {
    case AnimationCurve::EaseInOut:
        return TimingFunction::easeInEaseOut();
    case AnimationCurve::EaseIn:
        return TimingFunction::easeIn();
    case AnimationCurve::EaseOut:
        return TimingFunction::easeOut();
    case AnimationCurve::Linear:
        return TimingFunction::linear();
    }
    // Reached only for a value outside the named cases, such as one cast from an integer.
    return TimingFunction::linear();
}

AnimationValue modelValue(const Layer& layer, const std::string& keyPath)
{
    if (keyPath == "position")
        return layer.position();
    if (keyPath == "bounds")
        return layer.bounds();
    // Any key path other than "position" or "bounds" is read as opacity.
    return layer.opacity();
}

// Counts the stops of one transaction's animations and reports the last one.
struct StopCounter {
    std::string animationID;
    std::any context;
    AnimationDidStopCallback didStop;
    int pending = 0;
    bool finished = true;

    void oneStopped(bool animationFinished)
    {
        // One animation cut short marks the whole transaction as unfinished.
        finished = finished && animationFinished;
        // With 3 animations, the first two stops bring pending to 2 and then 1 and return; the
        // third brings it to 0 and reports. A callback already taken also returns.
        if (--pending > 0 || !didStop)
            return;
        // Clearing didStop makes the callback run at most once.
        auto callback = std::exchange(didStop, nullptr);
        if (finished) {
            callback(animationID, true, context);
            return;
        }
        // Cut short by a newer animation, maybe in the middle of committing it: report on a later turn.
        foundation::RunLoop::main().post([callback = std::move(callback), id = animationID,
                                             context = context] { callback(id, false, context); });
    }
};
} // namespace

void ViewAnimationTransaction::begin(std::string animationID, std::any context)
{
    openTransactions().push_back(std::unique_ptr<ViewAnimationTransaction>(
        new ViewAnimationTransaction(std::move(animationID), std::move(context))));
}

void ViewAnimationTransaction::commit()
{
    auto& stack = openTransactions();
    if (stack.empty())
        return;
    // Popped before starting, so the stack already shows only the enclosing transactions while the
    // animations are added.
    auto transaction = std::move(stack.back());
    stack.pop_back();
    transaction->start();
}

ViewAnimationTransaction* ViewAnimationTransaction::current()
{
    auto& stack = openTransactions();
    if (stack.empty() || !animationsEnabled)
        return nullptr;
    return stack.back().get();
}

void ViewAnimationTransaction::setEnabled(bool enabled)
{
    animationsEnabled = enabled;
}

bool ViewAnimationTransaction::isEnabled()
{
    return animationsEnabled;
}

void ViewAnimationTransaction::setTransition(AnimationTransition transition, Layer& container)
{
    m_transition = transition;
    // Keeps the container layer alive until the commit.
    m_transitionLayer = container.shared_from_this();
    // The container's sublayers as they are at this call; at commit they become the transition's
    // outgoing set.
    m_outgoing = container.sublayers();
}

void ViewAnimationTransaction::willChange(Layer& layer, const std::string& keyPath, AnimationValue shown)
{
    for (const Change& change : m_changes) {
        // A layer and key path changed several times in one transaction keep a single entry.
        if (change.layer.get() == &layer && change.keyPath == keyPath)
            return; // the first reported value is where the animation starts
    }
    m_changes.push_back({layer.shared_from_this(), keyPath, std::move(shown)});
}

void ViewAnimationTransaction::start()
{
    // Shared by every stop handler, so the count outlives this transaction until the last
    // animation stops.
    auto counter = std::make_shared<StopCounter>();
    counter->animationID = m_animationID;
    counter->context = m_context;
    counter->didStop = std::move(m_didStop);
    auto onStop = [counter](bool finished) { counter->oneStopped(finished); };
    TimingFunction timing = timingFor(m_curve);

    std::vector<std::pair<LayerPtr, std::shared_ptr<Animation>>> animations;
    for (Change& change : m_changes) {
        auto animation
            = BasicAnimation::create(change.keyPath, change.from, modelValue(*change.layer, change.keyPath));
        animation->setDuration(m_duration);
        animation->setTimingFunction(timing);
        animation->setStopHandler(onStop);
        animations.emplace_back(change.layer, animation);
    }
    if (m_transition != AnimationTransition::None && m_transitionLayer) {
        auto kind = m_transition == AnimationTransition::FlipFromLeft ? TransitionKind::FlipFromLeft
                                                                      : TransitionKind::FlipFromRight;
        auto animation = TransitionAnimation::create(kind, std::move(m_outgoing));
        animation->setDuration(m_duration);
        animation->setTimingFunction(timing);
        animation->setStopHandler(onStop);
        animations.emplace_back(m_transitionLayer, animation);
    }

    // With nothing to animate, the callback still comes, posted to the run loop and reporting
    // finished.
    if (animations.empty()) {
        if (auto callback = std::exchange(counter->didStop, nullptr)) {
            foundation::RunLoop::main().post([callback = std::move(callback), id = m_animationID,
                                                 context = m_context] { callback(id, true, context); });
        }
        return;
    }
    // Set before any addAnimation, so every stop, even one reported during the loop, counts
    // against the full total.
    counter->pending = int(animations.size());
    for (auto& [layer, animation] : animations)
        layer->addAnimation(animation, animation->keyPath());
}

} // namespace ui
