/*
 * Runs the backdrop's two frame animations through one helper, and turns a tap on the backdrop
 * itself into the controller's dismiss call. The controller is reached only through its weak
 * pointer and the member pointer chosen for each event.
 */
#include "adclient/ui/RaVudModalBackground.h"

#include "adclient/ui/RaVudModalController.h"
#include "platform/ui/Screen.h"

RaVudModalBackground::RaVudModalBackground(const graphics::Rect& frame)
    : ui::View(frame)
    , m_initialFrame(frame)
{
    setBackgroundColor(BackdropColor);
}

void RaVudModalBackground::expand()
{
    animateFrame("RaVudModalBackgroundExpand", ui::Screen::main().applicationFrame(), m_didExpandSelector);
}

void RaVudModalBackground::shrink()
{
    animateFrame("RaVudModalBackgroundShrink", m_initialFrame, m_didShrinkSelector);
}

void RaVudModalBackground::animateFrame(
    const char* animationID, const graphics::Rect& frame, AnimationSelector didStop)
{
    ui::View::beginAnimations(animationID);
    ui::View::setAnimationDuration(AnimationDuration);
    // The weak controller and the selector are copied when the animation starts, so a later setter
    // call does not redirect this end. A lost controller or a null selector drops the end.
    ui::View::setAnimationDidStop(
        [controller = m_controller, didStop](const std::string& id, bool finished, const std::any& context) {
            if (auto target = controller.lock(); target && didStop)
                ((*target).*didStop)(id, finished, context);
        });
    setFrame(frame);
    ui::View::commitAnimations();
}

void RaVudModalBackground::touchesEnded(const ui::TouchSet& touches, const ui::Event&)
{
    const ui::Touch* touch = touches.anyObject();
    if (!touch || touch->view() != this)
        return; // ended on the content, which passed it on
    if (auto target = m_controller.lock(); target && m_dismissSelector)
        ((*target).*m_dismissSelector)();
}
