#include "adclient/RaVudController.h"

#include "adclient/RaVudAd.h"
#include "adclient/RaVudView.h"
#include "adclient/ui/RaVudSingleAdView.h"

void RaVudController::click(RaVudSingleAdView& view)
{
    auto keepAlive = shared_from_this();
    if (const auto& ad = view.ad())
        ad->click();
    view.animateActionIconForClick();
}

void RaVudController::adDidLoad(RaVudAd&)
{
}

void RaVudController::adDidFailToLoad(RaVudAd&)
{
}

void RaVudController::clickDidSucceed(RaVudAd& ad)
{
    removeSpinnerAndRestoreActionIconIfPossibleForAd(ad);
}

void RaVudController::clickDidFail(RaVudAd& ad)
{
    removeSpinnerAndRestoreActionIconIfPossibleForAd(ad);
}

void RaVudController::removeSpinnerAndRestoreActionIconIfPossibleForAd(RaVudAd& ad)
{
    auto banner = m_view.lock();
    auto* current = banner ? dynamic_cast<RaVudSingleAdView*>(banner->viewWithTag(1)) : nullptr;
    if (current && current->ad().get() == &ad)
        current->removeSpinnerAndRestoreActionIcon();
}
