#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

// The open view animation transactions behind View::beginAnimations ... View::commitAnimations.
// Views report the property values they are about to change (willChange); the outermost commit turns
// every change into an animation on its layer from the reported value to the model value, with the
// transaction's duration and curve, and calls the did-stop callback once all of them have stopped.
// Main thread only; used by View alone.
class ViewAnimationTransaction {
public:
    static void begin(std::string animationID, std::any context);
    static void commit();
    // The innermost open transaction when animations are enabled, else null.
    static ViewAnimationTransaction* current();
    static void setEnabled(bool enabled);
    static bool isEnabled();

    void setDuration(double seconds) { m_duration = seconds; }
    void setCurve(AnimationCurve curve) { m_curve = curve; }
    void setTransition(AnimationTransition transition, Layer& container);
    void setDidStop(AnimationDidStopCallback callback) { m_didStop = std::move(callback); }

    // `keyPath` ("position", "bounds", "opacity") of `layer` is about to change; it is shown at `shown`.
    void willChange(Layer& layer, const std::string& keyPath, AnimationValue shown);

private:
    struct Change {
        LayerPtr layer;
        std::string keyPath;
        AnimationValue from;
    };
    ViewAnimationTransaction(std::string animationID, std::any context)
        : m_animationID(std::move(animationID))
        , m_context(std::move(context))
    {
    }
    void start();

    std::string m_animationID;
    std::any m_context;
    double m_duration = 0.2;
    AnimationCurve m_curve = AnimationCurve::EaseInOut;
    AnimationTransition m_transition = AnimationTransition::None;
    LayerPtr m_transitionLayer;
    std::vector<LayerPtr> m_outgoing;
    AnimationDidStopCallback m_didStop;
    std::vector<Change> m_changes;
};

} // namespace ui
