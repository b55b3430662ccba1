/*
 * Finds or makes a window's single popup layer and keeps its popups as subviews stacked over a
 * dimming view. addPopup hides the others and shows the new one on top; popupWillLeave brings back
 * a shown popup beneath or fades the dimming out; removePopup detaches the popup and removes the
 * overlay once no popup subview remains. The empty touch handlers stop touches at the overlay.
 */
#include "platform/ui/PopupOverlay.h"

#include "platform/ui/PopupView.h"
#include "platform/ui/Window.h"

namespace ui {

std::shared_ptr<PopupOverlay> PopupOverlay::of(Window& window)
{
    // When the window's kept-in-front view is not an overlay, a new one is made and put in front.
    auto overlay = std::dynamic_pointer_cast<PopupOverlay>(window.keptInFront());
    if (!overlay) {
        overlay = std::make_shared<PopupOverlay>(window.bounds());
        window.addSubview(overlay);
        window.keepInFront(overlay);
    }
    // Turned like the root view controller's view, filling the screen as the user sees it.
    graphics::Size seen = window.seenSize();
    // The transform is reset first so that bounds and center apply to the unturned view; the
    // rotation is then set about the centre. Example: in landscape the seen size is 480 × 320, so
    // the bounds become 480 × 320 centred on the window and the rotation turns them over the
    // portrait window.
    overlay->setTransform(graphics::AffineTransform::identity());
    overlay->setBounds({0, 0, seen.width, seen.height});
    overlay->setCenter(window.bounds().center());
    overlay->setTransform(graphics::AffineTransform::rotation(rotationAngle(window.interfaceOrientation())));
    return overlay;
}

PopupOverlay::PopupOverlay(const graphics::Rect& frame)
    : View(frame)
    , m_dim(std::make_shared<View>(graphics::Rect {{0, 0}, frame.size}))
{
    setOpaque(false);
    m_dim->setBackgroundColor(graphics::Color::white(0, DimAlpha));
    // The dimming strength comes from the background colour's alpha, so fadeDim only moves the
    // view's alpha between 0 and 1.
    m_dim->setAlpha(0);
    // A touch on the dim view lands on the overlay itself, whose handlers swallow it.
    m_dim->setUserInteractionEnabled(false);
    m_dim->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(m_dim);
}

std::vector<PopupView*> PopupOverlay::popups() const
{
    std::vector<PopupView*> found;
    for (const auto& subview : subviews()) {
        // The dim view is not a PopupView and is skipped; the result keeps subview order.
        if (auto* popup = dynamic_cast<PopupView*>(subview.get()))
            found.push_back(popup);
    }
    return found;
}

void PopupOverlay::fadeDim(double alpha, double duration)
{
    View::beginAnimations("PopupOverlayDim");
    View::setAnimationDuration(duration);
    m_dim->setAlpha(alpha);
    View::commitAnimations();
}

void PopupOverlay::addPopup(const std::shared_ptr<PopupView>& popup)
{
    // Only the newest popup stays unhidden.
    for (PopupView* other : popups())
        other->setHidden(true);
    addSubview(popup);
    popup->setHidden(false);
    // Laid out against the overlay's bounds, which are the screen as the user sees it.
    popup->layoutInScreen(bounds().size);
    fadeDim(1, DimFadeDuration);
    popup->animateIn();
}

void PopupOverlay::popupWillLeave(PopupView& popup)
{
    PopupView* next = nullptr;
    for (PopupView* other : popups()) {
        // isVisible is the popup's own shown flag, already false for one that is leaving; the last
        // match in subview order is the nearest one beneath.
        if (other != &popup && other->isVisible())
            next = other;
    }
    if (next)
        next->setHidden(false);
    else
        fadeDim(0, DimFadeDuration);
}

void PopupOverlay::removePopup(PopupView& popup)
{
    // Removing the popup or the overlay may drop the last owner of the overlay while this method
    // still runs.
    auto keepAlive = shared_from_this();
    // A popup already gone from this overlay is not removed again.
    if (popup.superview() == this)
        popup.removeFromSuperview();
    if (popups().empty())
        removeFromSuperview();
}

} // namespace ui
