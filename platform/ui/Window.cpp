/*
 * Shows a hidden view as the shared application's key window and lays out its root view
 * controller's view for an interface orientation. The first added subview owned by a view
 * controller makes that controller the root. The first orientation in a fixed list that the
 * controller accepts is chosen, and removing the root's view returns the window to portrait. A
 * weakly held view is raised again whenever another subview is added.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window(const graphics::Rect& frame)
    : View(frame)
{
    setHidden(true);
}

Window::~Window()
{
    Application::shared().windowWillGo(*this);
}

void Window::makeKeyAndVisible()
{
    setHidden(false);
    // The window must already be owned by a std::shared_ptr for shared_from_this to succeed; it is
    // unhidden before it becomes key.
    Application::shared().makeKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const
{
    return Application::shared().keyWindow() == this;
}

graphics::Size Window::seenSize() const
{
    return ui::seenSize(m_interfaceOrientation, bounds().size);
}

graphics::AffineTransform Window::windowFromSeen() const
{
    return screenFromSeen(m_interfaceOrientation, bounds().size);
}

std::shared_ptr<View> Window::keptInFront() const
{
    auto view = m_keptInFront.lock();
    // A view that has expired or moved to another superview counts as none, so it never needs
    // clearing.
    return view && view->superview() == this ? view : nullptr;
}

void Window::didAddSubview(View& view)
{
    if (!m_rootViewController && view.viewController())
        adoptRootViewController(*view.viewController());
    // Skipped when the added view is the kept one itself; otherwise the kept view goes back above
    // the new arrival.
    if (auto front = keptInFront(); front && front.get() != &view)
        bringSubviewToFront(*front);
}

void Window::willRemoveSubview(View& view)
{
    // Only the root's own view leaving resets the orientation; other subviews leaving change
    // nothing.
    if (m_rootViewController && view.viewController() == m_rootViewController) {
        m_rootViewController = nullptr;
        m_interfaceOrientation = InterfaceOrientation::Portrait;
    }
}

void Window::adoptRootViewController(ViewController& controller)
{
    m_rootViewController = &controller;
    constexpr InterfaceOrientation preference[]
        = {InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeLeft,
            InterfaceOrientation::LandscapeRight, InterfaceOrientation::PortraitUpsideDown};
    InterfaceOrientation chosen = InterfaceOrientation::Portrait;
    // The first accepted orientation wins; if none is accepted, portrait stays.
    for (InterfaceOrientation orientation : preference) {
        if (controller.shouldAutorotateToInterfaceOrientation(orientation)) {
            chosen = orientation;
            break;
        }
    }
    m_interfaceOrientation = chosen;
    if (chosen == InterfaceOrientation::Portrait)
        return; // the controller's view keeps the frame it has
    View& root = *controller.view();
    graphics::Size seen = seenSize();
    // Bounds and centre are set under the identity transform so they stay untransformed, and the
    // rotation is applied last. With a 320 × 480 window in landscape, the root gets bounds 480 ×
    // 320 centred at (160, 240).
    root.setTransform(graphics::AffineTransform::identity());
    root.setBounds({0, 0, seen.width, seen.height});
    root.setCenter(bounds().center());
    root.setTransform(graphics::AffineTransform::rotation(rotationAngle(chosen)));
}

} // namespace ui
