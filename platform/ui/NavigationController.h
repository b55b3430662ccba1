#pragma once

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

#include <vector>

namespace ui {

// A stack of view controllers shown one at a time below a navigation bar. It owns its controllers and
// its bar (which exists before its view is loaded, so the bar's style can be set at once); the
// topmost controller's view fills the space below the bar, or the whole view while the bar is hidden.
// Autorotation follows the topmost controller. Made with std::make_shared; main thread only.
class NavigationController : public ViewController {
public:
    explicit NavigationController(ViewControllerPtr rootViewController);
    ~NavigationController() override;

    NavigationBar& navigationBar() const { return *m_navigationBar; }
    bool isNavigationBarHidden() const { return m_navigationBarHidden; }
    // Without an animation in any case for now: the bar is shown or hidden at once.
    void setNavigationBarHidden(bool hidden, bool animated);

    const std::vector<ViewControllerPtr>& viewControllers() const { return m_viewControllers; }
    ViewController* topViewController() const;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;

    // Places the bar and the topmost controller's view in the controller's view.
    void layout();

private:
    std::vector<ViewControllerPtr> m_viewControllers;
    std::shared_ptr<NavigationBar> m_navigationBar;
    bool m_navigationBarHidden = false;
};

} // namespace ui
