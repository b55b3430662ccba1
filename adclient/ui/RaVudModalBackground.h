#pragma once

#include "platform/ui/View.h"

#include <any>
#include <memory>
#include <string>

class RaVudModalController;

// The dark translucent backdrop of a modal presentation. It is made over the banner's rectangle in
// window coordinates (initialFrame), grows to the screen's application frame (expand) and shrinks back
// (shrink), each in 0.5 s on the default curve, and reports each end to its controller through the
// member callback chosen for it. A tap that ends on the backdrop itself (not on the content above it)
// calls the controller's dismiss callback; the backdrop takes every touch that lands on it, so
// nothing under it receives them.
//
// The window holds the backdrop while it is shown (and its presenter holds it for the whole
// presentation); the controller is held weakly, so a callback to a controller that is gone does
// nothing. Made with std::make_shared; main thread only.
class RaVudModalBackground : public ui::View {
public:
    using DismissSelector = void (RaVudModalController::*)();
    using AnimationSelector = void (RaVudModalController::*)(
        const std::string& animationID, bool finished, const std::any& context);

    static constexpr double AnimationDuration = 0.5;
    static constexpr graphics::Color BackdropColor = graphics::Color::white(0.2, 0.9);

    // Records `frame` as the initial frame and colours the backdrop.
    explicit RaVudModalBackground(const graphics::Rect& frame);

    std::shared_ptr<RaVudModalController> controller() const { return m_controller.lock(); }
    void setController(std::weak_ptr<RaVudModalController> controller)
    {
        m_controller = std::move(controller);
    }
    DismissSelector dismissSelector() const { return m_dismissSelector; }
    void setDismissSelector(DismissSelector selector) { m_dismissSelector = selector; }
    AnimationSelector didExpandSelector() const { return m_didExpandSelector; }
    void setDidExpandSelector(AnimationSelector selector) { m_didExpandSelector = selector; }
    AnimationSelector didShrinkSelector() const { return m_didShrinkSelector; }
    void setDidShrinkSelector(AnimationSelector selector) { m_didShrinkSelector = selector; }
    const graphics::Rect& initialFrame() const { return m_initialFrame; }

    // Animates the frame to the main screen's application frame ("RaVudModalBackgroundExpand").
    void expand();
    // Animates the frame back to the initial frame ("RaVudModalBackgroundShrink").
    void shrink();

    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { }
    void touchesMoved(const ui::TouchSet&, const ui::Event&) override { }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override { }

private:
    void animateFrame(const char* animationID, const graphics::Rect& frame, AnimationSelector didStop);

    std::weak_ptr<RaVudModalController> m_controller;
    DismissSelector m_dismissSelector = nullptr;
    AnimationSelector m_didExpandSelector = nullptr;
    AnimationSelector m_didShrinkSelector = nullptr;
    graphics::Rect m_initialFrame;
};
