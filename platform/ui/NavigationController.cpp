/*
 * Keeps a stack of view controllers under one navigation bar. The bar is made in the constructor,
 * before any view exists; loadView builds a container view whose layoutSubviews calls layout,
 * which stretches the bar across the top and places the top controller's view below it, or over
 * the whole area while the bar is hidden. A controller's back pointer names this controller while
 * it is in the stack and is cleared in the destructor.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/Screen.h"

namespace ui {

namespace {
// The navigation controller's own view: lays out the bar and the content whenever its size changes.
class NavigationContainerView final : public View {
public:
    NavigationContainerView(const graphics::Rect& frame, NavigationController& controller)
        : View(frame)
        , m_controller(controller)
    {
    }
    // Any resize of the container reruns the controller's layout, so the bar and the content
    // follow the view's size.
    void layoutSubviews() override { m_controller.layout(); }

private:
    NavigationController& m_controller; // owns this view
};
} // namespace

NavigationController::NavigationController(ViewControllerPtr rootViewController)
    : m_navigationBar(std::make_shared<NavigationBar>())
{
    // A null root leaves the stack empty; topViewController then returns null and loadView adds
    // only the bar.
    if (rootViewController) {
        rootViewController->m_navigationController = this;
        m_viewControllers.push_back(std::move(rootViewController));
    }
}

NavigationController::~NavigationController()
{
    for (auto& controller : m_viewControllers) {
        // Only pointers back to this controller are cleared; a controller may have moved to
        // another.
        if (controller->m_navigationController == this)
            controller->m_navigationController = nullptr;
    }
}

ViewController* NavigationController::topViewController() const
{
    return m_viewControllers.empty() ? nullptr : m_viewControllers.back().get();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    m_navigationBarHidden = hidden;
    m_navigationBar->setHidden(hidden);
    // Before the view is loaded only the flag is kept; the layout in loadView applies it later.
    if (isViewLoaded())
        layout();
}

void NavigationController::loadView()
{
    // The container starts at the screen's application frame: 320 × 460 at y 20, below the status
    // bar.
    auto container = std::make_shared<NavigationContainerView>(Screen::main().applicationFrame(), *this);
    setView(container);
    container->addSubview(m_navigationBar);
    if (ViewController* top = topViewController())
        container->insertSubview(top->view(), 0);
    layout();
}

void NavigationController::layout()
{
    if (!isViewLoaded())
        return;
    graphics::Rect area = view()->bounds();
    m_navigationBar->setFrame({area.origin.x, area.origin.y, area.size.width, NavigationBar::Height});
    // The hidden state is applied again on each layout, so the bar and the content placement
    // always agree.
    m_navigationBar->setHidden(m_navigationBarHidden);
    // The content view is placed only once it is loaded.
    if (ViewController* top = topViewController(); top && top->isViewLoaded()) {
        // Example: with a 460-high area and the bar shown, the content starts one bar height down
        // and is 460 minus that height tall; with the bar hidden it fills all 460.
        double barHeight = m_navigationBarHidden ? 0 : NavigationBar::Height;
        top->view()->setFrame(
            {area.origin.x, area.origin.y + barHeight, area.size.width, area.size.height - barHeight});
    }
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation)
{
    ViewController* top = topViewController();
    // With an empty stack the base class decides.
    return top ? top->shouldAutorotateToInterfaceOrientation(orientation)
               : ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

} // namespace ui
