/*
 * Drives one presentation as a chain of animation ends: presentModalFromView grows the backdrop,
 * its end fades the content in, dismissModal fades the content out, that end shrinks the backdrop,
 * and the shrink's end removes everything and tells the host. Two in-progress flags and the
 * presence of the backdrop decide what dismissModal does: defer it, ignore it, or start the
 * fade-out. Every animation end, the timer and the Escape registration hold the presenter weakly,
 * so ends arriving after it is gone are dropped.
 */
#include "adclient/ui/RaVudModalController.h"

#include "adclient/ui/RaVudModalBackground.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Window.h"

RaVudModalController::RaVudModalController(HostNotice willPresentSelector, HostNotice didDismissSelector)
    : m_willPresentSelector(willPresentSelector)
    , m_didDismissSelector(didDismissSelector)
{
}

RaVudModalController::~RaVudModalController()
{
    if (m_dismissalDelayTimer)
        m_dismissalDelayTimer->invalidate();
    // Nobody could take a backdrop left on the screen away again, and it would swallow every touch.
    if (m_background)
        m_background->removeFromSuperview();
}

ui::AnimationDidStopCallback RaVudModalController::callback(AnimationEnd end)
{
    return [weakSelf = weak_from_this(), end](const std::string& id, bool finished, const std::any& context) {
        if (auto self = weakSelf.lock())
            ((*self).*end)(id, finished, context);
    };
}

void RaVudModalController::notifyHost(HostNotice notice)
{
    // A notice the host does not implement answers "not implemented" and does nothing.
    if (m_raVudDelegate && notice)
        (m_raVudDelegate->*notice)();
}

void RaVudModalController::presentModalFromView(std::shared_ptr<ui::View> adView)
{
    // A second call while a backdrop exists is ignored, which keeps one presentation per
    // presenter.
    if (!adView || m_background)
        return;
    // The host hears the notice next and may drop its last reference to the presenter; this keeps
    // it alive through the rest of the setup.
    auto keepAlive = shared_from_this();
    m_adView = std::move(adView);
    notifyHost(m_willPresentSelector);

    ui::View* superview = m_adView->superview();
    // Passing nullptr converts into window coordinates, so the backdrop starts exactly over the
    // banner, for example at the banner's 0,432 origin rather than its 0,0 inside the superview.
    graphics::Rect rect
        = superview ? superview->convertRectTo(m_adView->frame(), nullptr) : m_adView->frame();
    m_background = std::make_shared<RaVudModalBackground>(rect);
    m_background->setController(weak_from_this());
    m_background->setDismissSelector(&RaVudModalController::dismissModal);
    m_background->setDidExpandSelector(
        &RaVudModalController::backgroundExpandAnimationDidStopWithAnimationID);
    m_background->setDidShrinkSelector(
        &RaVudModalController::backgroundShrinkAnimationDidStopWithAnimationID);
    if (ui::Window* window = m_adView->window())
        window->addSubview(m_background);

    m_modalRegistration = ui::Application::shared().registerModal([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->dismissModal();
    });
    // This is set before expand(), so any dismissModal() from here until the fade-in ends is only
    // recorded.
    m_presentationAnimationInProgress = true;
    m_background->expand();
}

void RaVudModalController::backgroundExpandAnimationDidStopWithAnimationID(
    const std::string&, bool, const std::any&)
{
    // The content joins the backdrop only once it is full size, at alpha 0, so the fade below
    // starts from invisible.
    if (m_modalView && m_background) {
        m_modalView->setAlpha(0);
        m_background->addSubview(m_modalView);
    }
    ui::View::beginAnimations("fadeInModalView");
    ui::View::setAnimationDidStop(callback(&RaVudModalController::modalViewDidFadeInWithAnimationID));
    if (m_modalView)
        m_modalView->setAlpha(1);
    ui::View::commitAnimations();
}

void RaVudModalController::modalViewDidFadeInWithAnimationID(const std::string&, bool, const std::any&)
{
    m_presentationAnimationInProgress = false;
    if (!m_dismissalRequested)
        return;
    if (m_dismissalDelayTimer)
        m_dismissalDelayTimer->invalidate();
    // The presentation flag is now false, so the dismissModal() this timer calls 0.5 s later goes
    // on to the fade-out.
    m_dismissalDelayTimer = foundation::Timer::scheduled(
        DismissalDelay, foundation::Repeats::No, [weakSelf = weak_from_this()](foundation::Timer&) {
            if (auto self = weakSelf.lock())
                self->dismissModal();
        });
}

void RaVudModalController::dismissModal()
{
    if (m_presentationAnimationInProgress) {
        m_dismissalRequested = true;
        return;
    }
    // A backdrop that is absent means there is no presentation to end.
    if (m_dismissalAnimationInProgress || !m_background)
        return;
    m_dismissalAnimationInProgress = true;
    ui::View::beginAnimations("fadeOutModalView");
    ui::View::setAnimationDidStop(callback(&RaVudModalController::modalViewDidFadeOutWithAnimationID));
    if (m_modalView)
        m_modalView->setAlpha(0);
    ui::View::commitAnimations();
}

void RaVudModalController::modalViewDidFadeOutWithAnimationID(const std::string&, bool, const std::any&)
{
    if (m_modalView) {
        m_modalView->removeFromSuperview();
        m_modalView = nullptr;
    }
    if (m_background)
        m_background->shrink();
}

void RaVudModalController::backgroundShrinkAnimationDidStopWithAnimationID(
    const std::string&, bool, const std::any&)
{
    auto keepAlive = shared_from_this(); // the host may let go of everything when it hears the end
    if (m_background) {
        m_background->removeFromSuperview();
        m_background = nullptr;
    }
    m_dismissalAnimationInProgress = false;
    m_modalRegistration = nullptr;
    notifyHost(m_didDismissSelector);
    m_adView = nullptr;
}
