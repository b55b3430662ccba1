#pragma once

#include "platform/ui/View.h"

namespace ui {

class PopupView;
class Window;

// The layer of a window where alerts and action sheets appear. It covers the whole screen and is
// turned like the root view controller's view, so its coordinates are those of the screen as the
// user sees it (480 × 320 in a landscape orientation) and popups stand upright whatever the window's
// own portrait coordinates; views added straight to the window (a banner, a modal backdrop) stay
// below it. Behind the popups it dims the screen; every touch that lands on it outside the frontmost
// popup is swallowed.
//
// One per window, made when the first popup is shown and taken away when the last one has gone; the
// window owns it (as its front subview). Main thread only.
class PopupOverlay : public View {
public:
    static constexpr double DimAlpha = 0.4;
    static constexpr double DimFadeDuration = 0.25;

    // The window's overlay, made and put in front when there is none; turned for the window's
    // current interface orientation.
    static std::shared_ptr<PopupOverlay> of(Window& window);

    explicit PopupOverlay(const graphics::Rect& frame);

    // Lays `popup` out for the screen, puts it in front of the others (which hide) and plays its
    // entrance.
    void addPopup(const std::shared_ptr<PopupView>& popup);
    // `popup` is leaving: the one under it comes back, or the dimming fades out when it was the last.
    void popupWillLeave(PopupView& popup);
    // Removes `popup`, shows the one under it, and takes the overlay away when none is left.
    void removePopup(PopupView& popup);

    void touchesBegan(const TouchSet&, const Event&) override { }
    void touchesMoved(const TouchSet&, const Event&) override { }
    void touchesEnded(const TouchSet&, const Event&) override { }
    void touchesCancelled(const TouchSet&, const Event&) override { }

private:
    std::vector<PopupView*> popups() const;
    void fadeDim(double alpha, double duration);

    std::shared_ptr<View> m_dim;
};

} // namespace ui
