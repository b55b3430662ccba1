#pragma once

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/support/LandscapeLeftController.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The application's screen for presentations: a key window whose root screen stands in the
// landscape-left orientation, and the banner where the host puts it, along the bottom of the
// window's portrait coordinates (0, 432, 320, 48), with an ad view filling it. The application lets
// the window go when this does.
struct BannerScreen {
    BannerScreen()
    {
        controller->setView(std::make_shared<ui::View>(graphics::Rect {0, 0, 320, 480}));
        window->addSubview(controller->view());
        window->addSubview(banner);
        banner->addSubview(adView);
        window->makeKeyAndVisible();
    }
    ~BannerScreen() { ui::Application::shared().terminate(); }
    BannerScreen(const BannerScreen&) = delete;
    BannerScreen& operator=(const BannerScreen&) = delete;

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect {0, 0, 320, 480});
    std::shared_ptr<LandscapeLeftController> controller = std::make_shared<LandscapeLeftController>();
    std::shared_ptr<ui::View> banner = std::make_shared<ui::View>(graphics::Rect {0, 432, 320, 48});
    std::shared_ptr<ui::View> adView = std::make_shared<ui::View>(graphics::Rect {0, 0, 320, 48});
};

// The URLs handed to the platform so far, as text.
inline std::vector<std::string> openedURLStrings()
{
    std::vector<std::string> urls;
    for (const auto& url : ui::Application::shared().openedURLs())
        urls.push_back(url.absoluteString());
    return urls;
}

} // namespace testing_support
