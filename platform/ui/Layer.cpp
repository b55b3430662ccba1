/*
 * Implements the layer tree, cached delegate drawing and animated presentation. Each model setter
 * stores its value and tells Display a frame is needed; a change of size also marks the layer for
 * display. The tree holds owning shared pointers downwards and raw superlayer pointers upwards,
 * cleared whenever a child leaves. displayIfNeeded records the delegate's drawing into a cairo
 * recording surface, and cachedPicture turns that recording into pixels at the requested scale,
 * reusing them until the scale or the drawing changes. presentationAt lays the progress of the
 * running animations over the model values, in the order the animations were added.
 */
#include "platform/ui/Layer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Display.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Wraps a cairo surface in a shared_ptr that destroys it when its last owner goes.
std::shared_ptr<cairo_surface_t> adoptSurface(cairo_surface_t* surface)
{
    return std::shared_ptr<cairo_surface_t>(surface, cairo_surface_destroy);
}
} // namespace

std::shared_ptr<Layer> Layer::create()
{
    // Uses plain new because the constructor is private and std::make_shared cannot reach it.
    return std::shared_ptr<Layer>(new Layer);
}

Layer::~Layer()
{
    // Sublayers may outlive this layer through other owners; clearing their back pointer stops
    // them pointing at a destroyed parent.
    for (auto& sublayer : m_sublayers)
        sublayer->m_superlayer = nullptr;
}

void Layer::changed()
{
    Display::shared().setNeedsFrame();
}

void Layer::setBounds(const graphics::Rect& bounds)
{
    // An unchanged rect does nothing and requests no frame; only a change of size, not of origin,
    // makes the drawing stale.
    if (bounds == m_bounds)
        return;
    if (bounds.size != m_bounds.size)
        m_needsDisplay = true;
    m_bounds = bounds;
    changed();
}

void Layer::setPosition(graphics::Point position)
{
    m_position = position;
    changed();
}

void Layer::setTransform(const Transform3D& transform)
{
    m_transform = transform;
    changed();
}

graphics::Rect Layer::frame() const
{
    // The bounds are centred on the origin because the position is the layer's centre and the
    // transform turns about it. Example: 100×40 bounds with a quarter turn give (-20,-50,40,100),
    // so at position (200,100) the frame is (180,50,40,100).
    graphics::Rect local {
        -m_bounds.size.width / 2, -m_bounds.size.height / 2, m_bounds.size.width, m_bounds.size.height};
    graphics::Rect turned = m_transform.affine().apply(local);
    return {m_position.x + turned.origin.x, m_position.y + turned.origin.y, turned.size.width,
        turned.size.height};
}

void Layer::setFrame(const graphics::Rect& frame)
{
    // The position becomes the frame's centre, and the size takes absolute values, so a frame with
    // a negative width gives the same bounds; the bounds origin is kept.
    setPosition({frame.midX(), frame.midY()});
    setBounds({m_bounds.origin, {std::abs(frame.size.width), std::abs(frame.size.height)}});
}

void Layer::setOpacity(double opacity)
{
    // Out-of-range values are clamped: 1.5 stores 1 and -0.2 stores 0.
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    changed();
}

void Layer::setHidden(bool hidden)
{
    m_hidden = hidden;
    changed();
}

void Layer::setBackgroundColor(std::optional<graphics::Color> color)
{
    m_backgroundColor = color;
    changed();
}

void Layer::setContents(graphics::ImagePtr contents)
{
    m_contents = std::move(contents);
    changed();
}

void Layer::setMasksToBounds(bool masks)
{
    m_masksToBounds = masks;
    changed();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer)
{
    insertSublayer(std::move(layer), m_sublayers.size());
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, std::size_t index)
{
    // A null layer or the layer itself is ignored.
    if (!layer || layer.get() == this)
        return;
    // A layer already in a tree, even this one, is taken from its old place first, so adding it
    // again moves it instead of duplicating it.
    if (layer->m_superlayer)
        layer->m_superlayer->detachSublayer(*layer);
    // Clamped after the detach, since removing the layer from this same parent may have shortened
    // the list.
    index = std::min(index, m_sublayers.size());
    layer->m_superlayer = this;
    m_sublayers.insert(m_sublayers.begin() + std::ptrdiff_t(index), std::move(layer));
    changed();
}

void Layer::setSublayers(std::vector<std::shared_ptr<Layer>> layers)
{
    auto old = std::move(m_sublayers); // keeps them alive until they are detached
    m_sublayers.clear();
    // Each old sublayer loses its back pointer, even one that appears again in `layers`, which
    // addSublayer then attaches again.
    for (auto& layer : old)
        layer->m_superlayer = nullptr;
    // addSublayer drops null entries and this layer itself.
    for (auto& layer : layers)
        addSublayer(layer);
    changed();
}

void Layer::removeFromSuperlayer()
{
    if (m_superlayer)
        m_superlayer->detachSublayer(*this);
}

void Layer::detachSublayer(Layer& layer)
{
    auto it
        = std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](auto& l) { return l.get() == &layer; });
    if (it == m_sublayers.end())
        return;
    auto keepAlive = *it; // the caller may be the layer itself
    // The back pointer is cleared before the erase, which may drop the last owner other than
    // keepAlive.
    layer.m_superlayer = nullptr;
    m_sublayers.erase(it);
    changed();
}

void Layer::setDrawingDelegate(LayerDrawingDelegate* delegate)
{
    m_drawingDelegate = delegate;
    // Marks the layer for drawing but, unlike setNeedsDisplay, requests no frame.
    m_needsDisplay = true;
}

void Layer::setNeedsDisplay()
{
    m_needsDisplay = true;
    changed();
}

bool Layer::displayIfNeeded()
{
    // The flag is cleared and the old recording and picture are dropped before drawing, so a layer
    // that now draws nothing returns false.
    if (m_needsDisplay) {
        m_needsDisplay = false;
        m_recording = nullptr;
        m_picture = nullptr;
        // With no delegate, or with a zero width or height, no recording is made.
        if (m_drawingDelegate && m_bounds.size.width > 0 && m_bounds.size.height > 0) {
            cairo_rectangle_t extents {0, 0, m_bounds.size.width, m_bounds.size.height};
            auto recording
                = adoptSurface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
            cairo_t* cairo = cairo_create(recording.get());
            {
                graphics::GraphicsContext context(cairo);
                ++m_displayCount;
                m_drawingDelegate->drawLayer(context, {0, 0, m_bounds.size.width, m_bounds.size.height});
            }
            cairo_destroy(cairo);
            double x, y, width, height;
            // A delegate that drew nothing leaves empty ink extents, so no recording is kept and
            // displayIfNeeded returns false.
            cairo_recording_surface_ink_extents(recording.get(), &x, &y, &width, &height);
            if (width > 0 && height > 0)
                m_recording = std::move(recording);
        }
    }
    return m_recording != nullptr;
}

cairo_surface_t* Layer::cachedPicture(double scale)
{
    if (!m_recording)
        return nullptr;
    // The picture is drawn again only when there is none or the scale differs. Example: bounds of
    // 100.4×50 at scale 2 give a 201×100 image.
    if (!m_picture || m_pictureScale != scale) {
        int width = std::max(1, int(std::ceil(m_bounds.size.width * scale)));
        int height = std::max(1, int(std::ceil(m_bounds.size.height * scale)));
        m_picture = adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        cairo_t* cairo = cairo_create(m_picture.get());
        // Scaling before painting draws the recorded vector drawing directly at the pixel density,
        // instead of enlarging pixels.
        cairo_scale(cairo, scale, scale);
        cairo_set_source_surface(cairo, m_recording.get(), 0, 0);
        cairo_paint(cairo);
        cairo_destroy(cairo);
        m_pictureScale = scale;
    }
    return m_picture.get();
}

void Layer::addAnimation(std::shared_ptr<Animation> animation, const std::string& key)
{
    // An animation that already has a begin time has been started before and is refused.
    if (!animation || animation->m_beginTime)
        return; // an animation runs once, on one layer
    // The old animation under the key is taken out of the list and kept alive until the new one
    // has started, then stopped as not finished.
    std::shared_ptr<Animation> replaced;
    auto it = std::find_if(
        m_animations.begin(), m_animations.end(), [&](auto& entry) { return entry.first == key; });
    if (it != m_animations.end()) {
        replaced = std::move(it->second);
        m_animations.erase(it);
    }
    // Appended at the end, so the new animation wins over earlier ones for the same property in
    // presentationAt.
    m_animations.emplace_back(key, animation);
    animation->m_key = key;
    animation->start(*this, foundation::RunLoop::main().now());
    if (replaced)
        replaced->stop(false);
}

std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const
{
    for (auto& [k, animation] : m_animations) {
        if (k == key)
            return animation;
    }
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const
{
    std::vector<std::string> keys;
    for (auto& entry : m_animations)
        keys.push_back(entry.first);
    return keys;
}

void Layer::removeAnimation(const std::string& key)
{
    auto it = std::find_if(
        m_animations.begin(), m_animations.end(), [&](auto& entry) { return entry.first == key; });
    if (it == m_animations.end())
        return;
    // Erased and held locally first, so stop runs on an animation the layer no longer lists.
    auto animation = std::move(it->second);
    m_animations.erase(it);
    animation->stop(false);
    changed();
}

void Layer::removeAllAnimations()
{
    // Moved out first, so the list is already empty while each animation is stopped.
    auto animations = std::move(m_animations);
    m_animations.clear();
    for (auto& entry : animations)
        entry.second->stop(false);
    changed();
}

void Layer::forgetAnimation(const Animation& animation)
{
    // Drops every entry holding this animation, matched by address.
    std::erase_if(m_animations, [&](auto& entry) { return entry.second.get() == &animation; });
}

Layer::Presentation Layer::presentationAt(double now) const
{
    // Starts from the model values; the sublayer override and the width factor keep their defaults
    // unless a transition runs.
    Presentation p {m_position, m_bounds, m_transform, m_opacity};
    for (auto& [key, animation] : m_animations) {
        auto progress = animation->progressAt(now);
        // An animation with no progress at `now` changes nothing.
        if (!progress)
            continue;
        if (auto* transition = dynamic_cast<const TransitionAnimation*>(animation.get())) {
            // First half: the old sublayers fold to the axis; second half: the new ones unfold.
            bool outgoing = *progress < 0.5;
            p.sublayers = outgoing ? &transition->outgoing() : &m_sublayers;
            // The width factor is |cos(πt)|: 1 at t=0, 0 at t=0.5 where the sublayer lists swap,
            // and 1 again at t=1; at t=0.25 it is about 0.71.
            p.transitionScaleX = std::abs(std::cos(*progress * 3.14159265358979323846));
            continue;
        }
        auto value = animation->valueAt(*progress);
        if (!value)
            continue;
        const std::string& path = animation->keyPath();
        // A value whose type does not match its key path, or any other key path, is ignored; a
        // later animation overwrites an earlier one for the same property.
        if (path == "position" && std::holds_alternative<graphics::Point>(*value))
            p.position = std::get<graphics::Point>(*value);
        else if (path == "bounds" && std::holds_alternative<graphics::Rect>(*value))
            p.bounds = std::get<graphics::Rect>(*value);
        else if (path == "opacity" && std::holds_alternative<double>(*value))
            p.opacity = std::clamp(std::get<double>(*value), 0.0, 1.0);
        else if (path == "transform" && std::holds_alternative<Transform3D>(*value))
            p.transform = std::get<Transform3D>(*value);
    }
    return p;
}

Layer::Presentation Layer::presentation() const
{
    return presentationAt(foundation::RunLoop::main().now());
}

} // namespace ui
