/*
 * Builds each banner and its controller and links them: the banner owns the controller, which
 * refers back to the banner and holds the host's delegate. A fresh-ad request on a banner is
 * handed on to that controller.
 */
#include "adclient/RaVudView.h"

#include "adclient/RaVudController.h"
#include "adclient/RaVudViewInternal.h"

std::shared_ptr<RaVudView> RaVudView::requestAdWithDelegate(RaVudDelegate* delegate)
{
    auto banner = std::make_shared<RaVudViewInternal>(graphics::Rect {{0, 0}, Size});
    banner->setAutoresizingMask(banner->autoresizingMask()
        & ~unsigned(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight));
    banner->setBackgroundColor(graphics::Color::clear());

    auto controller = std::make_shared<RaVudController>();
    controller->setView(banner);
    controller->setDelegate(delegate);
    banner->setController(controller);
    // Called only once the controller has its view and delegate and the banner owns it, so an ad
    // that reports during its own request finds all three.
    controller->startFirstAdRequest();
    return banner;
}

void RaVudView::requestFreshAd()
{
    // Every banner the ad client makes has a controller.
    if (auto* internal = dynamic_cast<RaVudViewInternal*>(this); internal && internal->controller())
        internal->controller()->requestFreshAd();
}
