#pragma once

#include "adclient/RaVudAd.h"
#include "adclient/RaVudController.h"
#include "adclient/RaVudViewInternal.h"
#include "adclient/ui/RaVudSingleAdView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <memory>

namespace testing_support {

// A banner on screen as the controller sets it up: a key window, the banner along its bottom edge
// (0, 432, 320, 48) with its controller, and a single ad view for `ad` filling the banner with the
// tag 1. Taps go through the application's finger input, in the window's coordinates.
struct BannerFixture {
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect {0, 0, 320, 480});
    std::shared_ptr<RaVudViewInternal> banner
        = std::make_shared<RaVudViewInternal>(graphics::Rect {0, 432, 320, 48});
    std::shared_ptr<RaVudController> controller = std::make_shared<RaVudController>();
    std::shared_ptr<RaVudSingleAdView> view;

    explicit BannerFixture(const std::shared_ptr<RaVudAd>& ad)
    {
        controller->setView(banner);
        banner->setController(controller);
        view = showAd(ad);
        window->addSubview(banner);
        window->makeKeyAndVisible();
    }

    // Puts a new view for `ad` in the banner in place of the current one, as a fresh ad does.
    std::shared_ptr<RaVudSingleAdView> showAd(const std::shared_ptr<RaVudAd>& ad)
    {
        if (auto* current = banner->viewWithTag(1))
            current->removeFromSuperview();
        auto shown = std::make_shared<RaVudSingleAdView>(banner->bounds());
        shown->setAd(ad);
        shown->setTag(1);
        banner->addSubview(shown);
        return shown;
    }

    static void tap(graphics::Point point = {100, 450})
    {
        ui::Application::shared().fingerDown(1, point);
        ui::Application::shared().fingerUp(1, point);
    }
};

} // namespace testing_support
