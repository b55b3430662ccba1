/*
 * Builds the window, screen and navigation controller at launch and hosts the ad banner. Its first
 * received ad puts the banner on the window and starts a repeating refresh timer whose callback
 * captures this; a failure drops the banner.
 */
#include "app/TambrelAppDelegate.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Screen.h"

TambrelAppDelegate::~TambrelAppDelegate()
{
    // The timer's callback holds a raw this, so it is stopped before the delegate goes.
    if (m_autoslider)
        m_autoslider->invalidate();
    m_raVudAd = nullptr;
    setWindow(nullptr);
}

void TambrelAppDelegate::applicationDidFinishLaunching(ui::Application&)
{
    setWindow(std::make_shared<ui::Window>(ui::Screen::main().bounds()));
    setMainViewController(std::make_shared<MainViewController>());

    m_navigationController = std::make_shared<ui::NavigationController>(m_mainViewController);
    m_navigationController->navigationBar().setBarStyle(ui::BarStyle::Black);

    // The navigation controller's view carries the sound-pad screen; the banner is added to the
    // window later.
    m_window->addSubview(m_navigationController->view());
    m_window->makeKeyAndVisible();

    // The banner stays off screen until its first ad has arrived.
    m_raVudAd = RaVudView::requestAdWithDelegate(this);
}

void TambrelAppDelegate::refreshAd(foundation::Timer&)
{
    // After a failure m_raVudAd is null, so a tick does nothing.
    if (m_raVudAd)
        m_raVudAd->requestFreshAd();
}

std::optional<std::string> TambrelAppDelegate::publisherId()
{
    return "c3d9e07b51a4f62";
}

RaVudAnswer<std::optional<graphics::Color>> TambrelAppDelegate::adBackgroundColor()
{
    return std::optional(graphics::Color {0, 0, 0, 1});
}

RaVudAnswer<std::optional<graphics::Color>> TambrelAppDelegate::adTextColor()
{
    return std::optional(graphics::Color {1, 1, 1, 1});
}

RaVudAnswer<bool> TambrelAppDelegate::mayAskForLocation()
{
    return false;
}

RaVudAnswer<> TambrelAppDelegate::didReceiveAd(const std::shared_ptr<RaVudView>& banner)
{
    foundation::log("RaVud: Did receive ad");
    banner->setFrame(BannerFrame);
    banner->setAlpha(BannerAlpha);
    // In the window's own coordinates, above the screen: the banner does not turn with it.
    m_window->addSubview(banner);

    // Any later didReceiveAd replaces the running timer, so only one timer ever repeats.
    if (m_autoslider)
        m_autoslider->invalidate();
    // The delegate outlives the timer: it stops the timer when it goes.
    m_autoslider = foundation::Timer::scheduled(
        RefreshInterval, foundation::Repeats::Yes, [this](foundation::Timer& timer) { refreshAd(timer); });
    return {};
}

RaVudAnswer<> TambrelAppDelegate::didFailToReceiveAd(const std::shared_ptr<RaVudView>&)
{
    foundation::log("RaVud: Did fail to receive ad");
    // The timer, if it was started, keeps running; its ticks then find no banner.
    m_raVudAd = nullptr;
    return {};
}
