#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

#include <any>
#include <memory>

namespace foundation {
class Timer;
}

namespace graphics {
class GraphicsContext;
}

class RaVudAd;

// Draws one ad inside the banner and is the banner's touch surface.
//
// A text ad is painted as a glossy background in the ad's base colour, the ad's picture with
// bevelled rounded corners at the left, the text in bold in the column between picture and icon,
// and, when the text takes one line, the attribution "Ads by RaVud" under it; a picture banner is its
// picture alone. The action icon is a layer of its own at the right, so that the click feedback can
// animate it without repainting the view: a tap that ends inside the view goes to the banner's
// controller as a click, the icon pulses and shrinks away, a spinner takes its place 0.3 seconds
// later, and 0.3 seconds after the click has ended (but never before the spinner has shown for
// 0.3 seconds) the spinner goes and the icon comes back. Taps are ignored from the start of the
// pulse until the icon is back. A grey highlight covers the view while a finger is on it.
//
// Ownership: the view owns its ad. Its feedback timers are owned by the run loop and keep the view
// alive until they fire. Made with std::make_shared; main thread only, every call from the run loop.
class RaVudSingleAdView final : public ui::View, public ui::AnimationDelegate {
public:
    static constexpr int SpinnerTag = 2;
    static constexpr int HighlightTag = 3;
    static constexpr const char* PulseAnimationKey = "RaVudPulseAnimation";

    explicit RaVudSingleAdView(const graphics::Rect& frame);

    const std::shared_ptr<RaVudAd>& ad() const { return m_ad; }
    // Shows `ad`, with its action icon at full size.
    void setAd(std::shared_ptr<RaVudAd> ad);

    void draw(graphics::GraphicsContext& context, const graphics::Rect& rect) override;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
    // Whether the touch is over the view (left and top edges inside, right and bottom outside).
    bool touchIsInSelf(const ui::Touch& touch) const;
    bool touched() const { return m_touched; }
    // Shows or hides the highlight.
    void setTouched(bool touched);

    // The click feedback: the controller starts the pulse right after it has sent the click, and
    // winds the feedback down when the click has ended, whether it succeeded or not.
    void animateActionIconForClick();
    void removeSpinnerAndRestoreActionIcon();

    // The layer showing the action icon; none while the feedback has taken the icon away.
    std::shared_ptr<ui::Layer> actionIconLayer() const { return m_actionIconLayer.lock(); }
    // From the start of the pulse until the spinner has appeared.
    bool animatingForClick() const { return m_animatingForClick; }
    // The click ended before the spinner appeared; it goes 0.3 seconds after it does.
    bool removeSpinnerRequested() const { return m_removeSpinnerRequested; }

private:
    // ui::AnimationDelegate: the end of the pulse.
    void animationDidStop(ui::Animation& animation, bool finished) override;
    void addSpinner(foundation::Timer& timer);
    void removeSpinnerAndRestoreActionIconDelayed(foundation::Timer& timer);
    std::shared_ptr<foundation::Timer> scheduleTimer(
        void (RaVudSingleAdView::*action)(foundation::Timer&), std::any userInfo = {});

    void setActionIcon(const graphics::ImagePtr& image);
    // Takes away the layers the view added to its own (the action icon), not its subviews' layers.
    void removeOwnSublayers();
    void drawShineBackgroundWithBaseColor(graphics::GraphicsContext& context, const graphics::Color& color);
    void drawTextAd(graphics::GraphicsContext& context);
    // The space a picture takes with its bevel: one point more each way.
    static graphics::Size sizeWithBevelsAndRoundedCornersForImage(const graphics::Image& image);
    // Draws the picture with its top left corner at `point`, its corners rounded with `radius` and a
    // frame of half a point, dark at the top left and light at the bottom right.
    static void drawImage(graphics::GraphicsContext& context, const graphics::Image& image,
        graphics::Point point, double radius);

    std::shared_ptr<RaVudAd> m_ad;
    std::weak_ptr<ui::Layer> m_actionIconLayer; // held by the view's layer as a sublayer
    bool m_touched = false;
    bool m_animatingForClick = false;
    bool m_removeSpinnerRequested = false;
    std::shared_ptr<foundation::Timer> m_removeSpinnerTimer;
    std::shared_ptr<foundation::Timer> m_addSpinnerTimer;
};
