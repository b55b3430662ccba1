/*
 * Builds the canvas panel centred in the application frame, links it weakly back to this presenter
 * with dismissModal as its close action, hands it the canvas URL and title, starts its load, and
 * only then presents it.
 */
#include "adclient/ui/RaVudCanvasController.h"

#include "adclient/ui/RaVudCanvasWebView.h"
#include "platform/ui/Screen.h"

RaVudCanvasController::RaVudCanvasController()
    : RaVudModalController(&RaVudDelegate::willPresentModalCanvas, &RaVudDelegate::didDismissModalCanvas)
{
}

void RaVudCanvasController::presentCanvasFromView(std::shared_ptr<ui::View> adView,
    const std::optional<foundation::URL>& url, const std::optional<std::string>& title)
{
    // For a 320 × 460 application frame, the panel's origin comes out as (0, 82.5).
    graphics::Size size = ui::Screen::main().applicationFrame().size;
    auto panel = RaVudCanvasWebView::create(
        {(size.width - PanelWidth) * 0.5, (size.height - PanelHeight) * 0.5, PanelWidth, PanelHeight});
    setModalView(panel);
    panel->setController(weak_from_this());
    panel->setDismissSelector(&RaVudModalController::dismissModal);
    panel->setCanvasUrl(url);
    panel->setCanvasTitle(title.value_or(""));
    panel->startLoadingCanvas();
    presentModalFromView(std::move(adView));
}
