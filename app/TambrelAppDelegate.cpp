#include "app/TambrelAppDelegate.h"

#include "platform/ui/Screen.h"

TambrelAppDelegate::~TambrelAppDelegate()
{
    setWindow(nullptr);
}

void TambrelAppDelegate::applicationDidFinishLaunching(ui::Application&)
{
    setWindow(std::make_shared<ui::Window>(ui::Screen::main().bounds()));
    setMainViewController(std::make_shared<MainViewController>());

    m_navigationController = std::make_shared<ui::NavigationController>(m_mainViewController);
    m_navigationController->navigationBar().setBarStyle(ui::BarStyle::Black);

    m_window->addSubview(m_navigationController->view());
    m_window->makeKeyAndVisible();

    // Last step of launch: asking the ad client for a banner goes here, once the ad client exists.
}
