#pragma once

#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"
#include "platform/ui/URLHandoffPolicy.h"
#include "platform/ui/Window.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ui {

class Application;

// The application's root object receives the application's life events. All optional.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(Application&) { }
    virtual void applicationDidReceiveMemoryWarning(Application&) { }
    virtual void applicationWillTerminate(Application&) { }
};

// The one application object: it holds the delegate (the process's root object, owned from launch to
// terminate), knows the windows and the key window, opens URLs, and turns finger input into touches.
//
// Touch input (from the desktop shell or a headless script) is given in the coordinates of the screen
// as the user sees it (Window::seenSize()); each finger has an id. A finger that goes down is hit-tested
// in the key window and keeps the view it began in; its moves, its end or its cancellation go to that
// view, which passes what it does not handle along the responder chain.
//
// openURL is the one way out to the desktop: it asks URLHandoffPolicy, logs each URL it hands on
// ("application: handing <url> to the desktop") and each it refuses ("application: refused to hand
// <url> to the desktop (<reason>)"), and hands the URL to the opener the shell installs (the
// desktop's handler for its scheme); without one, as in the headless mode and in tests, the URL is
// only recorded and logged.
//
// Modal views (a presented browser or canvas, an alert) register how the user closes them; the desktop
// shell's Escape key calls dismissTopmostModal(). Main thread only.
class Application : public Responder {
public:
    using FingerId = int;

    // Held by whoever presents a modal view, for as long as the view is up: the newest registration
    // still held is the topmost modal. Dropping it unregisters.
    class ModalRegistration {
    public:
        explicit ModalRegistration(std::function<void()> dismiss)
            : m_dismiss(std::move(dismiss))
        {
        }

    private:
        friend class Application;
        std::function<void()> m_dismiss;
    };

    static Application& shared();

    // Stores the delegate and tells it that launching has finished.
    void launch(std::shared_ptr<ApplicationDelegate> delegate);
    ApplicationDelegate* delegate() const { return m_delegate.get(); }
    // Tells the delegate, then lets it and the windows go; the application can be launched again.
    void terminate();

    Window* keyWindow() const;
    WindowPtr keyWindowPointer() const { return m_keyWindow.lock(); }

    // False when the policy refuses the URL or the opener cannot open it.
    bool openURL(const foundation::URL& url, Initiator initiator = Initiator::Application);
    void setURLOpener(std::function<bool(const foundation::URL&)> opener) { m_urlOpener = std::move(opener); }
    // The latest URLs handed on (MaximumRecordedURLs of them), oldest first.
    static constexpr std::size_t MaximumRecordedURLs = 100;
    const std::vector<foundation::URL>& openedURLs() const { return m_openedURLs; }

    // Finger input in the screen's coordinates as seen by the user. A finger id already down is
    // lifted (cancelled) before it goes down again; moves and ends of unknown fingers are ignored.
    void fingerDown(FingerId finger, graphics::Point seenPoint);
    void fingerMoved(FingerId finger, graphics::Point seenPoint);
    void fingerUp(FingerId finger, graphics::Point seenPoint);
    // Lifts at the last known location.
    void fingerUp(FingerId finger);
    void fingerCancelled(FingerId finger);
    void cancelAllFingers();
    bool isFingerDown(FingerId finger) const { return m_fingers.contains(finger); }

    // `dismiss` closes the modal view as its own close control would (a Done button, a cancel button).
    [[nodiscard]] std::shared_ptr<ModalRegistration> registerModal(std::function<void()> dismiss);
    // Asks the topmost modal view to close; false when none is up.
    bool dismissTopmostModal();

    // The delegate first, then every view controller.
    void simulateMemoryWarning();

    // For Window.
    void makeKeyWindow(const WindowPtr& window);
    void windowWillGo(Window& window);

private:
    Application() = default;
    void deliver(const TouchPtr& touch, TouchPhase phase, graphics::Point windowPoint);
    TouchSet allTouches() const;

    std::shared_ptr<ApplicationDelegate> m_delegate;
    std::weak_ptr<Window> m_keyWindow;
    std::function<bool(const foundation::URL&)> m_urlOpener;
    std::vector<foundation::URL> m_openedURLs;
    std::map<FingerId, TouchPtr> m_fingers;
    std::vector<std::weak_ptr<ModalRegistration>> m_modals; // oldest first
};

} // namespace ui
