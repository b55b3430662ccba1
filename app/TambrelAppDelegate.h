#pragma once

#include "adclient/RaVudDelegate.h"
#include "adclient/RaVudView.h"
#include "app/MainViewController.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

// The application's root object: at launch it builds the one window and puts the sound-pad screen
// into it inside a navigation controller, then asks the ad client for a banner. It is also the
// banner's host: it names the publisher and the banner's colours and keeps the user's location to
// itself; when the first ad has arrived it puts the banner, half transparent, along the bottom of the
// window (in the window's own portrait coordinates, so it does not turn with the screen) and asks
// for a fresh ad every 60 seconds; when the first ad fails it drops the banner and shows no ads.
//
// Owned by the application from launch to termination; it owns the window, the screen, the
// navigation controller (which lives for the rest of the process) and the banner. The refresh timer
// belongs to the run loop; the delegate keeps it only to stop it, at the latest when it goes. Main
// thread only.
class TambrelAppDelegate : public ui::ApplicationDelegate, public RaVudDelegate {
public:
    static constexpr double RefreshInterval = 60;
    static constexpr graphics::Rect BannerFrame {0, 432, 320, 48};
    static constexpr double BannerAlpha = 0.5;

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
    // The ad banner; none after its first ad failed.
    const std::shared_ptr<RaVudView>& raVudAd() const { return m_raVudAd; }
    // The refresh timer; none before the first ad.
    const std::shared_ptr<foundation::Timer>& autoslider() const { return m_autoslider; }

    // Each tick of the refresh timer: a fresh ad for the banner, if there is one.
    void refreshAd(foundation::Timer& timer);

    // RaVudDelegate.
    std::optional<std::string> publisherId() override;
    RaVudAnswer<std::optional<graphics::Color>> adBackgroundColor() override;
    RaVudAnswer<std::optional<graphics::Color>> adTextColor() override;
    RaVudAnswer<bool> mayAskForLocation() override;
    RaVudAnswer<> didReceiveAd(const std::shared_ptr<RaVudView>& banner) override;
    RaVudAnswer<> didFailToReceiveAd(const std::shared_ptr<RaVudView>& banner) override;

private:
    ui::WindowPtr m_window;
    std::shared_ptr<MainViewController> m_mainViewController;
    std::shared_ptr<RaVudView> m_raVudAd;
    std::shared_ptr<foundation::Timer> m_autoslider;
    // Not a field of the screen's design: kept only so that it lives for the rest of the process.
    std::shared_ptr<ui::NavigationController> m_navigationController;
};
