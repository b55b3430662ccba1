/*
 * Wraps a layer: geometry, opacity, visibility, colour and clipping are read from and written to
 * it, and the view draws into it as its drawing delegate. Frame, bounds, centre and alpha setters
 * first report the presented value to an open animation transaction, so the change can run from
 * what is on screen. The view keeps its subview list and the layer's sublayer order in step and
 * sends move notifications. It autoresizes subviews when its size changes, converts coordinates
 * through each view's centre, bounds and transform, and hit-tests front to back.
 */
#include "platform/ui/View.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ViewAnimationTransaction.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

using graphics::Point;
using graphics::Rect;
using graphics::Size;

// The view registers as its layer's drawing delegate so the layer's drawing calls reach drawLayer;
// the destructor clears this so the layer stops calling back into a destroyed view.
View::View(const Rect& frame)
    : m_layer(Layer::create())
{
    m_layer->setDrawingDelegate(this);
    m_layer->setFrame(frame);
}

View::~View()
{
    m_layer->setDrawingDelegate(nullptr);
    // Subviews are shared and can outlive this view, so their back-pointer is cleared rather than
    // left dangling.
    for (auto& subview : m_subviews)
        subview->m_superview = nullptr;
}

Rect View::frame() const
{
    return m_layer->frame();
}

void View::setFrame(const Rect& frame)
{
    // Both position and bounds are recorded from the presentation layer before the change, since a
    // new frame can move and resize the view at once.
    if (auto* transaction = ViewAnimationTransaction::current()) {
        auto shown = m_layer->presentation();
        transaction->willChange(*m_layer, "position", shown.position);
        transaction->willChange(*m_layer, "bounds", shown.bounds);
    }
    // The old size lets boundsSizeChanged decide whether subviews need autoresizing and layout.
    Size oldSize = m_layer->bounds().size;
    m_layer->setFrame(frame);
    boundsSizeChanged(oldSize);
}

Rect View::bounds() const
{
    return m_layer->bounds();
}

void View::setBounds(const Rect& bounds)
{
    if (auto* transaction = ViewAnimationTransaction::current())
        transaction->willChange(*m_layer, "bounds", m_layer->presentation().bounds);
    Size oldSize = m_layer->bounds().size;
    m_layer->setBounds(bounds);
    boundsSizeChanged(oldSize);
}

Point View::center() const
{
    return m_layer->position();
}

void View::setCenter(Point center)
{
    if (auto* transaction = ViewAnimationTransaction::current())
        transaction->willChange(*m_layer, "position", m_layer->presentation().position);
    // Only the position changes, so no size handling follows.
    m_layer->setPosition(center);
}

graphics::AffineTransform View::transform() const
{
    return m_layer->transform().affine();
}

void View::setTransform(const graphics::AffineTransform& transform)
{
    // The transform, hidden, colour and clipping setters report nothing to an animation
    // transaction.
    m_layer->setTransform(Transform3D::makeAffine(transform));
}

double View::alpha() const
{
    return m_layer->opacity();
}

void View::setAlpha(double alpha)
{
    if (auto* transaction = ViewAnimationTransaction::current())
        transaction->willChange(*m_layer, "opacity", m_layer->presentation().opacity);
    m_layer->setOpacity(alpha);
}

bool View::isHidden() const
{
    return m_layer->isHidden();
}

void View::setHidden(bool hidden)
{
    m_layer->setHidden(hidden);
}

std::optional<graphics::Color> View::backgroundColor() const
{
    return m_layer->backgroundColor();
}

void View::setBackgroundColor(std::optional<graphics::Color> color)
{
    m_layer->setBackgroundColor(color);
}

bool View::clipsToBounds() const
{
    return m_layer->masksToBounds();
}

void View::setClipsToBounds(bool clips)
{
    m_layer->setMasksToBounds(clips);
}

void View::boundsSizeChanged(Size oldSize)
{
    Size newSize = m_layer->bounds().size;
    // Equal sizes return early, so a pure move triggers neither autoresizing nor layout.
    if (oldSize == newSize)
        return;
    if (m_autoresizesSubviews) {
        // Loops over a copy, so a subview that removes itself or a sibling while resizing does not
        // invalidate the loop.
        for (auto& subview : std::vector(m_subviews))
            subview->autoresize(oldSize, newSize);
    }
    layoutSubviews();
}

// Shares the change of the superview's size among the flexible parts (margins and size) of each axis,
// in proportion to their present lengths, or evenly when those are all zero.
void View::autoresize(Size oldSuperSize, Size newSuperSize)
{
    unsigned mask = m_autoresizingMask;
    if (mask == AutoresizingNone)
        return;
    Rect f = frame();
    auto share = [](double delta, double& before, double& size, double after, bool flexBefore, bool flexSize,
                     bool flexAfter) {
        // The trailing margin only weighs the shares and is not written back; origin and size
        // alone give the new frame.
        double parts[3] = {flexBefore ? before : 0, flexSize ? size : 0, flexAfter ? after : 0};
        int flexible = int(flexBefore) + int(flexSize) + int(flexAfter);
        if (flexible == 0)
            return;
        // Example: the width grows by 30 with a flexible left margin of 10 and a flexible width of
        // 50; total is 60, so left gains 5 and width gains 25. If both parts were zero, each would
        // gain 15.
        double total = parts[0] + parts[1] + parts[2];
        auto portion = [&](int i, bool flex) {
            if (!flex)
                return 0.0;
            return total > 0 ? delta * parts[i] / total : delta / flexible;
        };
        before += portion(0, flexBefore);
        size += portion(1, flexSize);
    };
    double left = f.origin.x, width = f.size.width;
    // The trailing margin is measured against the old superview size.
    share(newSuperSize.width - oldSuperSize.width, left, width, oldSuperSize.width - f.maxX(),
        mask & AutoresizingFlexibleLeftMargin, mask & AutoresizingFlexibleWidth,
        mask & AutoresizingFlexibleRightMargin);
    double top = f.origin.y, height = f.size.height;
    share(newSuperSize.height - oldSuperSize.height, top, height, oldSuperSize.height - f.maxY(),
        mask & AutoresizingFlexibleTopMargin, mask & AutoresizingFlexibleHeight,
        mask & AutoresizingFlexibleBottomMargin);
    // A negative size from shrinking is clamped to zero; the origin is not clamped.
    setFrame({left, top, std::max(width, 0.0), std::max(height, 0.0)});
}

void View::addSubview(std::shared_ptr<View> view)
{
    insertSubview(std::move(view), m_subviews.size());
}

void View::insertSubview(std::shared_ptr<View> view, std::size_t index)
{
    // Refuses null, the view itself and any ancestor of this view (isDescendantOfView walks up
    // from this), since each would make a cycle.
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return;
    // The old window is read before any detaching, so a window change can be reported once at the
    // end.
    Window* oldWindow = view->window();
    if (view->m_superview == this) {
        // Moving within this view: only the order changes.
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        std::size_t oldIndex = std::size_t(it - m_subviews.begin());
        m_subviews.erase(it);
        // Example: moving from index 1 to index 3 among four subviews; after the erase, the old
        // third item sits at 2, so inserting at 2 still places the view before it.
        if (index > oldIndex)
            --index;
    } else {
        view->detachFromSuperview();
    }
    // Out-of-range indexes clamp to the end, which is how addSubview appends.
    index = std::min(index, m_subviews.size());
    // The subview's layer goes just below the layer of the subview that will follow it, or on top.
    std::size_t layerIndex = m_layer->sublayers().size();
    if (index < m_subviews.size()) {
        auto& sublayers = m_layer->sublayers();
        // Relies on every subview's layer being a sublayer of this layer, which insertion and
        // detaching keep in step.
        auto next = std::find(sublayers.begin(), sublayers.end(), m_subviews[index]->m_layer);
        layerIndex = std::size_t(next - sublayers.begin());
    }
    auto& sublayers = m_layer->sublayers();
    // When reordering, the view's own layer may still sit below the target position; the decrement
    // keeps the target right once that earlier slot is vacated.
    if (auto own = std::find(sublayers.begin(), sublayers.end(), view->m_layer);
        own != sublayers.end() && std::size_t(own - sublayers.begin()) < layerIndex)
        --layerIndex;
    m_layer->insertSublayer(view->m_layer, layerIndex);
    m_subviews.insert(m_subviews.begin() + std::ptrdiff_t(index), view);
    // Only a view from elsewhere counts as moved, so a reorder within this view sends no superview
    // or window notifications.
    bool moved = view->m_superview != this;
    view->m_superview = this;
    if (moved) {
        view->didMoveToSuperview();
        didAddSubview(*view);
        // Window notifications go out only when the window differs; moving between two views of
        // the same window sends none.
        if (view->window() != oldWindow)
            view->notifyMovedToWindow();
    }
}

void View::detachFromSuperview()
{
    // Sends no move notifications itself; insertSubview and removeFromSuperview send them once the
    // view has its new place.
    View* superview = m_superview;
    if (!superview)
        return;
    // The sibling list may hold the last owner of this view, so a reference is kept while the
    // entry is erased.
    auto keepAlive = shared_from_this();
    // Called before anything changes, so the superview still sees the view as its child.
    superview->willRemoveSubview(*this);
    auto& siblings = superview->m_subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keepAlive), siblings.end());
    m_layer->removeFromSuperlayer();
    m_superview = nullptr;
}

void View::removeFromSuperview()
{
    if (!m_superview)
        return;
    auto keepAlive = shared_from_this();
    // Read before detaching, because afterwards window() resolves from this view's new root, which
    // is itself.
    bool wasInWindow = window() != nullptr;
    detachFromSuperview();
    didMoveToSuperview();
    if (wasInWindow)
        notifyMovedToWindow();
}

void View::notifyMovedToWindow()
{
    didMoveToWindow();
    // Copies the list so a didMoveToWindow that changes the hierarchy does not break the walk;
    // each view is told before its subviews.
    for (auto& subview : std::vector(m_subviews))
        subview->notifyMovedToWindow();
}

void View::bringSubviewToFront(View& view)
{
    // Acts only on its own subviews and takes insertSubview's reorder path, so no notifications
    // are sent.
    if (view.m_superview == this)
        insertSubview(view.shared_from_this(), m_subviews.size());
}

void View::sendSubviewToBack(View& view)
{
    if (view.m_superview == this)
        insertSubview(view.shared_from_this(), 0);
}

bool View::isDescendantOfView(const View* view) const
{
    // The loop starts at this view, so a view counts as its own descendant.
    for (const View* v = this; v; v = v->m_superview) {
        if (v == view)
            return true;
    }
    return false;
}

View* View::viewWithTag(int tag)
{
    // Depth-first, checking this view before its subviews and earlier subviews before later ones;
    // the first match wins.
    if (m_tag == tag)
        return this;
    for (auto& subview : m_subviews) {
        if (View* found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

const View* View::root() const
{
    const View* v = this;
    while (v->m_superview)
        v = v->m_superview;
    return v;
}

Window* View::window() const
{
    // Only the topmost ancestor is asked, so a view is in a window only through an unbroken chain
    // of superviews.
    return const_cast<View*>(root())->asWindow();
}

graphics::AffineTransform View::transformToSuperview() const
{
    Rect b = m_layer->bounds();
    Point c = center();
    // Maps this view's bounds into the superview: the bounds' centre goes to the origin, the
    // transform applies, then the point moves to the centre. Example: bounds 0, 0, 100, 50, no
    // transform, centre (200, 100): point (0, 0) maps to (150, 75).
    return graphics::AffineTransform::translation(-b.midX(), -b.midY())
        .then(transform())
        .then(graphics::AffineTransform::translation(c.x, c.y));
}

graphics::AffineTransform View::transformToRoot() const
{
    graphics::AffineTransform result;
    // The loop stops at the view without a superview, so the root's own transform is never applied
    // and root coordinates are its own.
    for (const View* v = this; v->m_superview; v = v->m_superview)
        result = result.then(v->transformToSuperview());
    return result;
}

graphics::AffineTransform View::transformTo(const View* view) const
{
    auto toRoot = transformToRoot();
    // A null target means root coordinates; otherwise the point goes up to this view's root and
    // down through the target's inverse chain.
    return view ? toRoot.then(view->transformToRoot().inverted()) : toRoot;
}

Point View::convertPointTo(Point point, const View* view) const
{
    return transformTo(view).apply(point);
}

Point View::convertPointFrom(Point point, const View* view) const
{
    return view ? view->convertPointTo(point, this) : transformToRoot().inverted().apply(point);
}

Rect View::convertRectTo(const Rect& rect, const View* view) const
{
    return transformTo(view).apply(rect);
}

Rect View::convertRectFrom(const Rect& rect, const View* view) const
{
    return view ? view->convertRectTo(rect, this) : transformToRoot().inverted().apply(rect);
}

bool View::pointInside(Point point, const Event*) const
{
    return bounds().contains(point);
}

View* View::hitTest(Point point, const Event* event)
{
    // A hidden or disabled view, or one under 0.01 alpha, removes its whole subtree from hits; so
    // does a point outside it, unless pointInside is overridden.
    if (isHidden() || !m_userInteractionEnabled || alpha() < 0.01 || !pointInside(point, event))
        return nullptr;
    // Subviews are tried last to first, so the frontmost sibling wins; each gets the point mapped
    // into its own coordinates through its inverse transformToSuperview.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        View& subview = **it;
        if (View* hit = subview.hitTest(subview.transformToSuperview().inverted().apply(point), event))
            return hit;
    }
    return this;
}

void View::draw(graphics::GraphicsContext&, const Rect&)
{
}

void View::drawLayer(graphics::GraphicsContext& context, const Rect& bounds)
{
    // The layer's drawing callback lands here and forwards to draw, which subclasses override.
    draw(context, bounds);
}

void View::setNeedsDisplay()
{
    m_layer->setNeedsDisplay();
}

Responder* View::nextResponder() const
{
    // A controller, when set, comes between the view and its superview in the responder chain.
    if (m_viewController)
        return m_viewController;
    return m_superview;
}

void View::beginAnimations(std::string animationID, std::any context)
{
    // The animation calls are static and act on the current transaction; outside begin and commit
    // the setters below do nothing.
    ViewAnimationTransaction::begin(std::move(animationID), std::move(context));
}

void View::setAnimationDuration(double seconds)
{
    if (auto* transaction = ViewAnimationTransaction::current())
        transaction->setDuration(seconds);
}

void View::setAnimationCurve(AnimationCurve curve)
{
    if (auto* transaction = ViewAnimationTransaction::current())
        transaction->setCurve(curve);
}

void View::setAnimationTransition(AnimationTransition transition, View& view, bool)
{
    // Layers keep their drawings cached anyway, so the cache flag changes nothing here.
    if (auto* transaction = ViewAnimationTransaction::current())
        transaction->setTransition(transition, *view.m_layer);
}

void View::setAnimationDidStop(AnimationDidStopCallback callback)
{
    if (auto* transaction = ViewAnimationTransaction::current())
        transaction->setDidStop(std::move(callback));
}

void View::commitAnimations()
{
    ViewAnimationTransaction::commit();
}

void View::setAnimationsEnabled(bool enabled)
{
    // The enabled state lives in ViewAnimationTransaction's static state, so it is shared by all
    // views.
    ViewAnimationTransaction::setEnabled(enabled);
}

bool View::areAnimationsEnabled()
{
    return ViewAnimationTransaction::isEnabled();
}

} // namespace ui
