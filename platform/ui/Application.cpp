/*
 * Implements the single application object. launch and terminate bracket the time the delegate is
 * owned. openURL filters URLs through URLHandoffPolicy before recording them and handing them to
 * the opener. The finger calls map seen points into the key window and drive Touch objects: each
 * finger id maps to one Touch in m_fingers from fingerDown until it ends or is cancelled. deliver
 * updates the touch, then sends it to the view it began in together with every touch still down.
 * Modal registrations are kept weakly, newest last, so dismissTopmostModal reaches the newest one
 * still held.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewController.h"

namespace ui {

Application& Application::shared()
{
    static Application* application = new Application; // lives for the whole process
    return *application;
}

void Application::launch(std::shared_ptr<ApplicationDelegate> delegate)
{
    m_delegate = std::move(delegate);
    if (m_delegate)
        m_delegate->applicationDidFinishLaunching(*this);
}

void Application::terminate()
{
    // Fingers are cancelled first, while the delegate and the windows still exist, so their views
    // receive touchesCancelled.
    cancelAllFingers();
    // The delegate is taken out before it is told, so anything reached during
    // applicationWillTerminate finds no delegate, and a nested terminate does not tell it twice.
    auto delegate = std::move(m_delegate);
    m_delegate = nullptr;
    if (delegate)
        delegate->applicationWillTerminate(*this);
    m_keyWindow.reset();
    m_openedURLs.clear();
    m_modals.clear();
}

Window* Application::keyWindow() const
{
    // Null once the key window has been destroyed, because the application holds it only weakly.
    return m_keyWindow.lock().get();
}

void Application::makeKeyWindow(const WindowPtr& window)
{
    m_keyWindow = window;
}

void Application::windowWillGo(Window& window)
{
    // The weak reference expires by itself; only fingers that began in the window are let go here.
    std::erase_if(m_fingers, [&](auto& entry) { return entry.second->window() == &window; });
}

namespace {
// A URL as a log line shows it: whole up to a length that fits a line (a page may send megabytes).
std::string shownInLog(const foundation::URL& url)
{
    constexpr std::size_t MaximumShownLength = 500;
    const std::string& text = url.absoluteString();
    // A 1200-character URL, for example, is logged as its first 500 characters followed by "...".
    return text.size() <= MaximumShownLength ? text : text.substr(0, MaximumShownLength) + "...";
}
} // namespace

bool Application::openURL(const foundation::URL& url, Initiator initiator)
{
    if (auto refusal = URLHandoffPolicy::refusal(url, initiator)) {
        foundation::log("application: refused to hand " + shownInLog(url) + " to the desktop ("
            + std::string(*refusal) + ")");
        return false;
    }
    foundation::log("application: handing " + shownInLog(url) + " to the desktop");
    // At the limit the oldest URL is dropped before the new one is added, so the list never
    // exceeds MaximumRecordedURLs.
    if (m_openedURLs.size() == MaximumRecordedURLs)
        m_openedURLs.erase(m_openedURLs.begin());
    m_openedURLs.push_back(url);
    // Without an opener the handoff counts as a success.
    return m_urlOpener ? m_urlOpener(url) : true;
}

TouchSet Application::allTouches() const
{
    std::vector<TouchPtr> touches;
    // The touches come out in finger id order, the order the map iterates in.
    for (auto& [finger, touch] : m_fingers)
        touches.push_back(touch);
    return TouchSet(std::move(touches));
}

void Application::deliver(const TouchPtr& touch, TouchPhase phase, graphics::Point windowPoint)
{
    // The touch is updated before the view is checked, so its phase and location are current even
    // when no view receives them.
    touch->update(phase, windowPoint, foundation::RunLoop::main().now());
    View* view = touch->view();
    if (!view)
        return;
    // Keeps the view alive through its handler, which may take it out of its window.
    auto keepAlive = view->shared_from_this();
    TouchSet touches({touch});
    Event event(touch->timestamp(), allTouches());
    switch (phase) {
    case TouchPhase::Began:
        view->touchesBegan(touches, event);
        break;
    case TouchPhase::Moved:
    // Stationary has no handler of its own and is delivered as a move.
    case TouchPhase::Stationary:
        view->touchesMoved(touches, event);
        break;
    case TouchPhase::Ended:
        view->touchesEnded(touches, event);
        break;
    case TouchPhase::Cancelled:
        view->touchesCancelled(touches, event);
        break;
    }
}

void Application::fingerDown(FingerId finger, graphics::Point seenPoint)
{
    // The old touch of a reused finger id is cancelled first, so its view sees touchesCancelled
    // before a new touch begins.
    if (m_fingers.contains(finger))
        fingerCancelled(finger);
    WindowPtr window = m_keyWindow.lock();
    // With no key window, a hidden one, or no view hit, the finger is not tracked, so its later
    // moves and ends are ignored.
    if (!window || window->isHidden())
        return;
    graphics::Point point = window->windowPointFromSeen(seenPoint);
    View* hit = window->hitTest(point, nullptr);
    if (!hit)
        return;
    auto touch
        = std::make_shared<Touch>(hit->shared_from_this(), window, point, foundation::RunLoop::main().now());
    // Recorded before delivery so that allTouches includes the touch in its own Began event.
    m_fingers[finger] = touch;
    deliver(touch, TouchPhase::Began, point);
}

void Application::fingerMoved(FingerId finger, graphics::Point seenPoint)
{
    auto it = m_fingers.find(finger);
    if (it == m_fingers.end())
        return;
    TouchPtr touch = it->second;
    deliver(touch, TouchPhase::Moved, touch->window()->windowPointFromSeen(seenPoint));
}

void Application::fingerUp(FingerId finger, graphics::Point seenPoint)
{
    auto it = m_fingers.find(finger);
    if (it == m_fingers.end())
        return;
    TouchPtr touch = it->second;
    graphics::Point point = touch->window()->windowPointFromSeen(seenPoint);
    // The touch counts among all touches of its own end event, then it is gone.
    deliver(touch, TouchPhase::Ended, point);
    m_fingers.erase(finger);
}

void Application::fingerUp(FingerId finger)
{
    auto it = m_fingers.find(finger);
    if (it == m_fingers.end())
        return;
    // The last window location is turned back into seen coordinates because the other fingerUp
    // converts seen coordinates to window coordinates.
    fingerUp(finger, it->second->window()->seenPointFromWindow(it->second->locationInView(nullptr)));
}

void Application::fingerCancelled(FingerId finger)
{
    auto it = m_fingers.find(finger);
    if (it == m_fingers.end())
        return;
    TouchPtr touch = it->second;
    // A cancellation carries the touch's last window location instead of a new point.
    deliver(touch, TouchPhase::Cancelled, touch->locationInView(nullptr));
    m_fingers.erase(finger);
}

void Application::cancelAllFingers()
{
    // Re-reads the first entry after each call, because fingerCancelled erases the entry it
    // handles and the loop would otherwise hold a stale iterator.
    while (!m_fingers.empty())
        fingerCancelled(m_fingers.begin()->first);
}

std::shared_ptr<Application::ModalRegistration> Application::registerModal(std::function<void()> dismiss)
{
    auto registration = std::make_shared<ModalRegistration>(std::move(dismiss));
    // Registrations dropped by their holders are pruned here, so the list does not keep growing
    // with each modal.
    std::erase_if(m_modals, [](auto& modal) { return modal.expired(); });
    m_modals.push_back(registration);
    return registration;
}

bool Application::dismissTopmostModal()
{
    // Expired entries on top are discarded until a live one is found; older live registrations
    // below are left for later calls.
    while (!m_modals.empty()) {
        auto topmost = m_modals.back().lock();
        if (!topmost) {
            m_modals.pop_back();
            continue;
        }
        // The presenter usually drops its registration while dismissing; keep the call alive.
        auto dismiss = topmost->m_dismiss;
        if (dismiss)
            dismiss();
        // Counts as closing a modal even when the registration has no dismiss function, because a
        // modal was still up.
        return true;
    }
    return false;
}

void Application::simulateMemoryWarning()
{
    if (m_delegate)
        m_delegate->applicationDidReceiveMemoryWarning(*this);
    ViewController::sendMemoryWarningToAll();
}

} // namespace ui
