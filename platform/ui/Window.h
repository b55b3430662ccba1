#pragma once

#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/View.h"

namespace ui {

class ViewController;

// The top of a view hierarchy, covering the screen in its portrait coordinates. Starts hidden;
// makeKeyAndVisible() shows it and makes it the one that receives touches.
//
// Orientation: the first view controller's view added to the window makes that controller the root
// view controller. The window asks it which interface orientation it supports (portrait first, then
// landscape-left, landscape-right, upside down) and turns its view to stand upright for a user holding
// the device that way, filling the screen. Views added straight to the window keep its portrait
// coordinates. The screen "as seen" is what the user sees: 480 × 320 for a landscape orientation;
// touches and screenshots use those coordinates.
//
// The application delegate owns the window; Application keeps a weak reference. Main thread only.
class Window : public View {
public:
    explicit Window(const graphics::Rect& frame);
    ~Window() override;

    void makeKeyAndVisible();
    bool isKeyWindow() const;

    ViewController* rootViewController() const { return m_rootViewController; }
    InterfaceOrientation interfaceOrientation() const { return m_interfaceOrientation; }

    graphics::Size seenSize() const;
    // The transform from the seen screen to window coordinates.
    graphics::AffineTransform windowFromSeen() const;
    graphics::Point windowPointFromSeen(graphics::Point seen) const { return windowFromSeen().apply(seen); }
    graphics::Point seenPointFromWindow(graphics::Point window) const
    {
        return windowFromSeen().inverted().apply(window);
    }

    // Keeps `view`, a subview, above every subview added later (the overlay of alerts and action
    // sheets stays on top this way). Held weakly; absent when none is kept or it has left.
    void keepInFront(const std::shared_ptr<View>& view) { m_keptInFront = view; }
    std::shared_ptr<View> keptInFront() const;

    void didAddSubview(View& view) override;
    void willRemoveSubview(View& view) override;

protected:
    Window* asWindow() override { return this; }

private:
    void adoptRootViewController(ViewController& controller);

    ViewController* m_rootViewController = nullptr; // its view is a subview; cleared when it leaves
    InterfaceOrientation m_interfaceOrientation = InterfaceOrientation::Portrait;
    std::weak_ptr<View> m_keptInFront;
};

using WindowPtr = std::shared_ptr<Window>;

} // namespace ui
