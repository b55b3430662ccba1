#pragma once

#include "adclient/RaVudAnswer.h"
#include "platform/foundation/URL.h"

#include <optional>

class RaVudAd;

// The interface through which one ad reports to the controller that owns it. The four required
// methods report the outcome of the ad request and of a click; the two optional ones ask the
// controller to open the embedded browser or the canvas (their defaults answer RaVudNotImplemented,
// and the ad then logs an internal error). The ad passes itself and keeps itself alive for the
// duration of the call, so the controller may release it inside. Main thread only.
class RaVudAdDelegate {
public:
    virtual ~RaVudAdDelegate() = default;

    // The ad's request failed; the ad has cancelled all its downloads.
    virtual void adDidFailToLoad(RaVudAd& ad) = 0;
    // The ad's request succeeded and the ad is ready for display.
    virtual void adDidLoad(RaVudAd& ad) = 0;
    // The click request returned a reply that was read; the click's action starts right after.
    virtual void clickDidSucceed(RaVudAd& ad) = 0;
    // The click request failed.
    virtual void clickDidFail(RaVudAd& ad) = 0;

    // Open the embedded browser on `url` for this ad.
    virtual RaVudAnswer<> displayEmbeddedBrowserWithAd(
        RaVudAd& /*ad*/, const std::optional<foundation::URL>& /*url*/)
    {
        return RaVudNotImplemented;
    }
    // Open the canvas on `url` for this ad.
    virtual RaVudAnswer<> displayCanvasWithAd(RaVudAd& /*ad*/, const std::optional<foundation::URL>& /*url*/)
    {
        return RaVudNotImplemented;
    }
};
