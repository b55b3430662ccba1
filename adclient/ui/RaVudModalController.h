#pragma once

#include "platform/ui/Application.h"

#include "adclient/RaVudDelegate.h"
#include "platform/ui/View.h"

#include <any>
#include <memory>
#include <string>

namespace foundation {
class Timer;
}

class RaVudModalBackground;

// Presents a content view (modalView) above the host application and takes it away again: a dark
// backdrop grows out of the banner's rectangle to the application frame (0.5 s), the content fades in
// on it (0.2 s); on dismissal the content fades out (0.2 s) and the backdrop shrinks back into the
// banner's rectangle (0.5 s) and is removed. The host hears willPresentSelector before anything is
// shown and didDismissSelector once the backdrop is gone, each only if it implements it.
//
// Dismissal rule: dismissModal() while the presentation animates only records the request, and the
// dismissal starts 0.5 s after the fade-in has ended; while the dismissal animates it is ignored; before
// a presentation and after its end it does nothing.
//
// The browser and the canvas derive from this class: their constructors choose the two host notices,
// they build the content view (setModalView) and call presentModalFromView(); the browser overrides
// dismissModal() and then calls this one. A presenter performs one presentation at a time.
//
// Ownership: the ad controller owns its presenters. A presenter owns its content view until it has
// faded out, the ad view from presentModalFromView() to the end of the dismissal, the backdrop for
// the whole presentation (the window shows it) and the delayed-dismissal timer. Animation ends, the
// timer and the backdrop reach the presenter weakly; a presenter that goes mid-way takes its backdrop
// off the screen. The host delegate is not owned (see RaVudDelegate). Made with std::make_shared;
// main thread only.
class RaVudModalController : public std::enable_shared_from_this<RaVudModalController> {
public:
    // One of the host delegate's notices: willPresentWebView, didDismissWebView,
    // willPresentModalCanvas, didDismissModalCanvas.
    using HostNotice = RaVudAnswer<> (RaVudDelegate::*)();

    static constexpr double DismissalDelay = 0.5;

    virtual ~RaVudModalController();
    RaVudModalController(const RaVudModalController&) = delete;
    RaVudModalController& operator=(const RaVudModalController&) = delete;

    // Starts the presentation from `adView` (the banner view, which must be in a window to be seen).
    void presentModalFromView(std::shared_ptr<ui::View> adView);
    // Asks for the dismissal; safe at any time (see the rule above).
    virtual void dismissModal();

    // Animation ends; their arguments are not looked at.
    void backgroundExpandAnimationDidStopWithAnimationID(
        const std::string& animationID, bool finished, const std::any& context);
    void modalViewDidFadeInWithAnimationID(
        const std::string& animationID, bool finished, const std::any& context);
    void modalViewDidFadeOutWithAnimationID(
        const std::string& animationID, bool finished, const std::any& context);
    void backgroundShrinkAnimationDidStopWithAnimationID(
        const std::string& animationID, bool finished, const std::any& context);

    RaVudDelegate* raVudDelegate() const { return m_raVudDelegate; }
    void setRaVudDelegate(RaVudDelegate* delegate) { m_raVudDelegate = delegate; }

    const ui::ViewPtr& modalView() const { return m_modalView; }
    const std::shared_ptr<RaVudModalBackground>& background() const { return m_background; }
    const std::shared_ptr<ui::View>& adView() const { return m_adView; }
    bool presentationAnimationInProgress() const { return m_presentationAnimationInProgress; }
    bool dismissalAnimationInProgress() const { return m_dismissalAnimationInProgress; }
    bool dismissalRequested() const { return m_dismissalRequested; }

protected:
    RaVudModalController(HostNotice willPresentSelector, HostNotice didDismissSelector);
    // The content view, in the backdrop's coordinates (the application frame's size); set before
    // presentModalFromView().
    void setModalView(ui::ViewPtr view) { m_modalView = std::move(view); }

private:
    using AnimationEnd = void (RaVudModalController::*)(const std::string&, bool, const std::any&);
    // An animation's did-stop callback that reaches this presenter weakly.
    ui::AnimationDidStopCallback callback(AnimationEnd end);
    void notifyHost(HostNotice notice);

    std::shared_ptr<RaVudModalBackground> m_background;
    bool m_presentationAnimationInProgress = false;
    bool m_dismissalAnimationInProgress = false;
    bool m_dismissalRequested = false;
    RaVudDelegate* m_raVudDelegate = nullptr; // the host's, alive as long as it keeps its banner
    HostNotice m_willPresentSelector = nullptr;
    HostNotice m_didDismissSelector = nullptr;
    ui::ViewPtr m_modalView;
    std::shared_ptr<ui::View> m_adView;
    std::shared_ptr<foundation::Timer> m_dismissalDelayTimer;
    // From the presentation to the end of the dismissal: the Escape key dismisses, as a close control would.
    std::shared_ptr<ui::Application::ModalRegistration> m_modalRegistration;
};
