#pragma once

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace graphics {
class GraphicsContext;
}

namespace ui {

class ViewController;
class Window;

// Which margins and sizes of a view follow a change of its superview's size.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1 << 0,
    AutoresizingFlexibleWidth = 1 << 1,
    AutoresizingFlexibleRightMargin = 1 << 2,
    AutoresizingFlexibleTopMargin = 1 << 3,
    AutoresizingFlexibleHeight = 1 << 4,
    AutoresizingFlexibleBottomMargin = 1 << 5,
};

// Timing curves of view animations.
enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

// Transitions of a container view inside a view animation.
enum class AnimationTransition { None = 0, FlipFromLeft = 1, FlipFromRight = 2 };

// The end of a view animation transaction: its id, whether every animation of it ran to its end, and
// its context.
using AnimationDidStopCallback
    = std::function<void(const std::string& animationID, bool finished, const std::any& context)>;

// A rectangle on the screen and a responder to the touches in it. Geometry is in points, y down: the
// frame is in the superview's coordinates, the bounds in the view's own. A view owns its subviews
// (drawn above it, later ones on top) and its layer, which holds the view's geometry, opacity and
// cached drawing; the superview pointer is a back-reference cleared when the view is removed.
//
// Views are made with std::make_shared (subviews and touches keep them by shared_ptr). Changes of
// frame, bounds, centre and alpha inside a view animation transaction (beginAnimations ...
// commitAnimations) animate from the shown value to the new one; outside they take effect at once.
// Main thread only.
class View : public Responder, public std::enable_shared_from_this<View>, private LayerDrawingDelegate {
public:
    explicit View(const graphics::Rect& frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry.
    graphics::Rect frame() const;
    void setFrame(const graphics::Rect& frame);
    graphics::Rect bounds() const;
    void setBounds(const graphics::Rect& bounds);
    graphics::Point center() const;
    void setCenter(graphics::Point center);
    graphics::AffineTransform transform() const;
    void setTransform(const graphics::AffineTransform& transform);

    // Appearance and behaviour.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    double alpha() const;
    void setAlpha(double alpha);
    bool isHidden() const;
    void setHidden(bool hidden);
    // Absent: no background (clear).
    std::optional<graphics::Color> backgroundColor() const;
    void setBackgroundColor(std::optional<graphics::Color> color);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool autoresizes) { m_autoresizesSubviews = autoresizes; }
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);

    // Hierarchy.
    View* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(View& view);
    void sendSubviewToBack(View& view);
    bool isDescendantOfView(const View* view) const;
    // This view or the first of its descendants (depth first, in subview order) with the tag.
    View* viewWithTag(int tag);
    // The window this view is in, or null.
    Window* window() const;
    // The view controller whose view this is, or null.
    ViewController* viewController() const { return m_viewController; }

    // Coordinates. A null view means the window's (or, outside a window, the topmost superview's).
    graphics::Point convertPointTo(graphics::Point point, const View* view) const;
    graphics::Point convertPointFrom(graphics::Point point, const View* view) const;
    graphics::Rect convertRectTo(const graphics::Rect& rect, const View* view) const;
    graphics::Rect convertRectFrom(const graphics::Rect& rect, const View* view) const;

    // Touch targeting: the deepest visible, interaction-enabled view under `point` (in this view's
    // coordinates), later subviews first; null when the point is outside or this view takes no touches.
    virtual View* hitTest(graphics::Point point, const Event* event);
    virtual bool pointInside(graphics::Point point, const Event* event) const;

    // Drawing. draw() paints the view's cached picture; it runs when the view is first shown, after
    // setNeedsDisplay() and after a change of size, never because the view moved or faded.
    virtual void draw(graphics::GraphicsContext& context, const graphics::Rect& rect);
    void setNeedsDisplay();
    Layer& layer() const { return *m_layer; }
    const LayerPtr& layerPointer() const { return m_layer; }

    // Called after the bounds size changed and the subviews were autoresized.
    virtual void layoutSubviews() { }
    virtual void didAddSubview(View&) { }
    virtual void willRemoveSubview(View&) { }
    virtual void didMoveToSuperview() { }
    virtual void didMoveToWindow() { }

    Responder* nextResponder() const override;

    // View animation transactions (may nest; the outermost commit starts the animations).
    static void beginAnimations(std::string animationID = {}, std::any context = {});
    static void setAnimationDuration(double seconds);
    static void setAnimationCurve(AnimationCurve curve);
    // Turns `view` over: its subviews as they are now go, those it has at the commit come.
    static void setAnimationTransition(AnimationTransition transition, View& view, bool cache);
    // Called on the run loop once every animation of the transaction has stopped.
    static void setAnimationDidStop(AnimationDidStopCallback callback);
    static void commitAnimations();
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

protected:
    // Window ends the hierarchy; it answers itself.
    virtual Window* asWindow() { return nullptr; }

private:
    friend class ViewController;
    void drawLayer(graphics::GraphicsContext& context, const graphics::Rect& bounds) override;
    void boundsSizeChanged(graphics::Size oldSize);
    void autoresize(graphics::Size oldSuperSize, graphics::Size newSuperSize);
    void detachFromSuperview();
    void notifyMovedToWindow();
    // From this view's bounds coordinates to its superview's, to the topmost superview's, or to
    // `view`'s (null: the topmost superview's), by model values.
    graphics::AffineTransform transformToSuperview() const;
    graphics::AffineTransform transformToRoot() const;
    graphics::AffineTransform transformTo(const View* view) const;
    const View* root() const;

    LayerPtr m_layer;
    int m_tag = 0;
    bool m_opaque = true;
    bool m_userInteractionEnabled = true;
    unsigned m_autoresizingMask = AutoresizingNone;
    bool m_autoresizesSubviews = true;
    View* m_superview = nullptr; // the superview owns this view and clears the pointer on removal
    std::vector<std::shared_ptr<View>> m_subviews;
    ViewController* m_viewController = nullptr; // cleared by the controller when it lets the view go
};

using ViewPtr = std::shared_ptr<View>;

} // namespace ui
