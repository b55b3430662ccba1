#pragma once

#include "app/MainViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

// The application's root object: at launch it builds the one window and puts the sound-pad screen
// into it inside a navigation controller. Owned by the application from launch to termination; it
// owns the window, the screen and the navigation controller (which lives for the rest of the process).
// Main thread only.
class TambrelAppDelegate : public ui::ApplicationDelegate {
public:
    ~TambrelAppDelegate() override;

    void applicationDidFinishLaunching(ui::Application& application) override;

    const ui::WindowPtr& window() const { return m_window; }
    void setWindow(ui::WindowPtr window) { m_window = std::move(window); }
    // The `_mainViewController` property.
    const std::shared_ptr<MainViewController>& mainViewController() const { return m_mainViewController; }
    void setMainViewController(std::shared_ptr<MainViewController> controller)
    {
        m_mainViewController = std::move(controller);
    }

    ui::NavigationController* navigationController() const { return m_navigationController.get(); }

private:
    ui::WindowPtr m_window;
    std::shared_ptr<MainViewController> m_mainViewController;
    // Not a field of the screen's design: kept only so that it lives for the rest of the process.
    std::shared_ptr<ui::NavigationController> m_navigationController;
};
