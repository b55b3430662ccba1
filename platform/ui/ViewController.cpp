#include "platform/ui/ViewController.h"

#include "platform/ui/Screen.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {
// Every live controller, for memory warnings; entries are removed by the destructor.
std::vector<ViewController*>& liveControllers()
{
    static auto* controllers = new std::vector<ViewController*>; // whole process
    return *controllers;
}
} // namespace

ViewController::ViewController()
{
    liveControllers().push_back(this);
}

ViewController::~ViewController()
{
    std::erase(liveControllers(), this);
    if (m_view && m_view->m_viewController == this)
        m_view->m_viewController = nullptr;
}

const ViewPtr& ViewController::view()
{
    if (!m_view) {
        loadView();
        if (!m_view) // a loadView that made nothing: fall back to a plain view
            ViewController::loadView();
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(ViewPtr view)
{
    if (m_view && m_view->m_viewController == this)
        m_view->m_viewController = nullptr;
    m_view = std::move(view);
    if (m_view)
        m_view->m_viewController = this;
}

void ViewController::loadView()
{
    setView(std::make_shared<View>(Screen::main().applicationFrame()));
}

void ViewController::didReceiveMemoryWarning()
{
    if (m_view && !m_view->superview() && !m_view->window()) {
        setView(nullptr);
        viewDidUnload();
    }
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation)
{
    return orientation == InterfaceOrientation::Portrait;
}

Responder* ViewController::nextResponder() const
{
    return m_view ? m_view->superview() : nullptr;
}

void ViewController::sendMemoryWarningToAll()
{
    // Keep each one alive while it is told; a controller made during the round waits for the next.
    std::vector<std::shared_ptr<ViewController>> controllers;
    for (ViewController* controller : liveControllers()) {
        if (auto strong = controller->weak_from_this().lock())
            controllers.push_back(std::move(strong));
    }
    for (auto& controller : controllers)
        controller->didReceiveMemoryWarning();
}

} // namespace ui
