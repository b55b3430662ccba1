#pragma once

#include "adclient/ui/RaVudModalController.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <optional>
#include <string>

// Presents a canvas ad: a 320 × 295 panel (RaVudCanvasWebView) centred on the modal backdrop, which
// loads the ad network's container page while the backdrop grows and hands it the ad's canvas. The
// host hears willPresentModalCanvas before and didDismissModalCanvas after.
//
// Ownership: the ad controller owns the presenter (make it with std::make_shared, set the host
// delegate, call presentCanvasFromView); the presenter owns the panel as its content view, and the
// panel reaches the presenter weakly. Main thread only.
class RaVudCanvasController : public RaVudModalController {
public:
    static constexpr double PanelWidth = 320;
    static constexpr double PanelHeight = 295;

    RaVudCanvasController();

    // Builds the panel for the canvas `url` (none when the click reply had none) with `title` (the
    // ad's user string; none when the ad has none), starts loading it and presents it growing out of
    // `adView`.
    void presentCanvasFromView(std::shared_ptr<ui::View> adView, const std::optional<foundation::URL>& url,
        const std::optional<std::string>& title);
};
