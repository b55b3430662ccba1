/*
 * Renders layer trees with cairo through a recursive walk, renderLayerIn. The walk takes each
 * layer's presentation at one moment, maps it into its superlayer's space, and paints its
 * background, contents and cached drawing before its sublayers, grouping them when a translucent
 * layer has several parts. A Pass record lets the same walk skip everything up to a given layer's
 * own content, which renderScreenAbove uses to paint only what lies over that layer. windowContext
 * supplies the scale and the undone window turn that both screen renderers share, while
 * shownPlacement walks the other way, from a view up to its window, chaining the same toSuperlayer
 * transforms to place it.
 */
#include "platform/ui/Compositor.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Display.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ui {

namespace {
void concat(cairo_t* cairo, const graphics::AffineTransform& t)
{
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cairo, &matrix);
}

// Stretches a surface of pixelWidth × pixelHeight over rect, clipped to it; a 200-pixel-wide
// picture over a 100-point rect is scaled by 0.5. PAD repeats the edge pixels, so filtering at the
// border does not blend with transparency.
void paintSurface(cairo_t* cairo, cairo_surface_t* surface, const graphics::Rect& rect, double pixelWidth,
    double pixelHeight, double alpha)
{
    cairo_save(cairo);
    cairo_rectangle(cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cairo);
    cairo_translate(cairo, rect.origin.x, rect.origin.y);
    cairo_scale(cairo, rect.size.width / pixelWidth, rect.size.height / pixelHeight);
    cairo_set_source_surface(cairo, surface, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
    if (alpha >= 1)
        cairo_paint(cairo);
    else
        cairo_paint_with_alpha(cairo, alpha);
    cairo_restore(cairo);
}

cairo_surface_t* newSurface(double width, double height)
{
    // The surface is at least 1 × 1, and a size only a hair over a whole number is not rounded up:
    // 100.0000001 gives 100, while 100.2 gives 101.
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(int(std::ceil(width - 1e-6)), 1),
        std::max(int(std::ceil(height - 1e-6)), 1));
}

// Wraps a finished surface, giving up our reference.
graphics::ImagePtr adopt(cairo_surface_t* surface)
{
    auto image = graphics::Image::fromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

// What one pass over a layer tree paints: everything, or only what comes after a layer's own content.
struct Pass {
    // after is the layer whose own content ends the skipped stretch, painting says whether the
    // walk paints now, and painted is set once anything has been painted.
    const Layer* after = nullptr;
    bool painting = true;
    bool painted = false;
};

// Maps bounds coordinates to the superlayer's: the bounds centre goes to the origin, then come the
// transition's horizontal squeeze and the layer transform, and last the move to position. Bounds
// {0, 0, 100, 40} at position (160, 30) with no transform send (0, 0) to (110, 10).
graphics::AffineTransform toSuperlayer(const Layer::Presentation& shown)
{
    const graphics::Rect& bounds = shown.bounds;
    auto t = graphics::AffineTransform::translation(
        -bounds.size.width / 2 - bounds.origin.x, -bounds.size.height / 2 - bounds.origin.y);
    if (shown.transitionScaleX != 1)
        t = t.then(graphics::AffineTransform::scale(shown.transitionScaleX, 1));
    if (!shown.transform.isIdentity())
        t = t.then(shown.transform.affine());
    return t.then(graphics::AffineTransform::translation(shown.position.x, shown.position.y));
}

bool isDrawn(const Layer& layer, const Layer::Presentation& shown)
{
    // A hidden layer, a fully transparent one, or one squeezed to nothing by a transition is
    // skipped together with its whole subtree.
    return !layer.isHidden() && shown.opacity > 0 && shown.transitionScaleX > 1e-6;
}

graphics::Rect intersection(const graphics::Rect& a, const graphics::Rect& b)
{
    double left = std::max(a.minX(), b.minX()), top = std::max(a.minY(), b.minY());
    double right = std::min(a.maxX(), b.maxX()), bottom = std::min(a.maxY(), b.maxY());
    // Disjoint rectangles give a zero-size rectangle rather than one with a negative size.
    return graphics::Rect {left, top, std::max(right - left, 0.0), std::max(bottom - top, 0.0)};
}

void renderLayerIn(Layer& layer, cairo_t* cairo, double scale, double now, Pass& pass)
{
    Layer::Presentation shown = layer.presentationAt(now);
    if (!isDrawn(layer, shown))
        return;
    // A presentation may supply its own sublayer list, which then takes the place of the layer's.
    const auto& sublayers = shown.sublayers ? *shown.sublayers : layer.sublayers();
    graphics::Rect bounds = shown.bounds;
    graphics::Rect area {bounds.origin, bounds.size};

    cairo_save(cairo);
    concat(cairo, toSuperlayer(shown));

    // Called even while pass.painting is false; its result counts the drawing as a part and
    // decides whether the cached picture is painted.
    bool hasDrawing = layer.displayIfNeeded();
    // Sublayers count as two, so any layer with sublayers and opacity below 1 is grouped. A
    // 0.5-opaque layer with only a background paints it at alpha 0.5 directly; add one sublayer
    // and parts is 3, so everything is composed first and faded at the end.
    int parts = int(layer.backgroundColor().has_value()) + int(layer.contents() != nullptr) + int(hasDrawing)
        + (sublayers.empty() ? 0 : 2);
    // One painted part can take the opacity itself; several are composed first, then faded together.
    bool group = shown.opacity < 1 && parts > 1;
    double alpha = group ? 1 : shown.opacity;
    if (group)
        cairo_push_group(cairo);

    if (pass.painting) {
        if (auto color = layer.backgroundColor()) {
            cairo_set_source_rgba(cairo, color->red, color->green, color->blue, color->alpha * alpha);
            cairo_rectangle(cairo, area.origin.x, area.origin.y, area.size.width, area.size.height);
            cairo_fill(cairo);
            pass.painted = true;
        }
        if (const auto& contents = layer.contents()) {
            paintSurface(
                cairo, contents->surface(), area, contents->pixelWidth(), contents->pixelHeight(), alpha);
            pass.painted = true;
        }
        if (hasDrawing) {
            if (cairo_surface_t* picture = layer.cachedPicture(scale)) {
                paintSurface(cairo, picture, area, cairo_image_surface_get_width(picture),
                    cairo_image_surface_get_height(picture), alpha);
                pass.painted = true;
            }
        }
    }
    // Painting turns on right after this layer's own content, before its sublayers, so they and
    // every layer drawn later are painted.
    if (&layer == pass.after)
        pass.painting = true;
    if (!sublayers.empty()) {
        if (layer.masksToBounds()) {
            cairo_rectangle(cairo, area.origin.x, area.origin.y, area.size.width, area.size.height);
            cairo_clip(cairo);
        }
        // The loop runs over a copy, so changes to the sublayer list during the walk do not
        // disturb it.
        for (const auto& sublayer : std::vector(sublayers))
            renderLayerIn(*sublayer, cairo, scale, now, pass);
    }

    if (group) {
        cairo_pop_group_to_source(cairo);
        cairo_paint_with_alpha(cairo, shown.opacity);
    }
    cairo_restore(cairo);
}

// A cairo context on `target` whose user space is the window's coordinates.
cairo_t* windowContext(Window& window, cairo_surface_t* target, double scale)
{
    cairo_t* cairo = cairo_create(target);
    cairo_scale(cairo, scale, scale);
    // windowFromSeen maps seen coordinates to window coordinates, so its inverse takes window
    // coordinates to where the user sees them.
    concat(cairo, window.windowFromSeen().inverted());
    // The window's own layer sits at the origin of the screen.
    graphics::Rect frame = window.frame();
    cairo_translate(cairo, -frame.origin.x, -frame.origin.y);
    return cairo;
}

} // namespace

void Compositor::renderLayer(Layer& layer, cairo_t* cairo, double scale, double now)
{
    Pass everything;
    renderLayerIn(layer, cairo, scale, now, everything);
}

void Compositor::renderScreen(Window& window, cairo_surface_t* target, double scale)
{
    cairo_t* cairo = windowContext(window, target, scale);
    // The whole target is cleared to black first, so a hidden window shows as black.
    cairo_save(cairo);
    cairo_identity_matrix(cairo);
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_paint(cairo);
    cairo_restore(cairo);
    if (!window.isHidden())
        renderLayer(window.layer(), cairo, scale, foundation::RunLoop::main().now());
    cairo_destroy(cairo);
    cairo_surface_flush(target);
    // The frame is reported as shown only after the surface has been flushed.
    Display::shared().frameRendered();
}

bool Compositor::renderScreenAbove(Window& window, const Layer& layer, cairo_surface_t* target, double scale)
{
    cairo_t* cairo = windowContext(window, target, scale);
    // The walk starts without painting. If `layer` is not in the drawn tree, painting never turns
    // on, nothing is painted and false is returned.
    Pass above {.after = &layer, .painting = false};
    if (!window.isHidden())
        renderLayerIn(window.layer(), cairo, scale, foundation::RunLoop::main().now(), above);
    cairo_destroy(cairo);
    cairo_surface_flush(target);
    return above.painted;
}

std::optional<ShownPlacement> Compositor::shownPlacement(const View& view)
{
    Window* window = view.window();
    if (!window || window->isHidden())
        return std::nullopt;
    double now = foundation::RunLoop::main().now();
    // The view and its ancestors up to the window, each with its presentation.
    std::vector<std::pair<const Layer*, Layer::Presentation>> chain;
    // Climbs from the view's layer; a hidden, transparent or squeezed layer on the way means the
    // view is not seen.
    for (const Layer* layer = &view.layer(); layer; layer = layer->superlayer()) {
        Layer::Presentation shown = layer->presentationAt(now);
        if (!isDrawn(*layer, shown))
            return std::nullopt;
        chain.emplace_back(layer, shown);
        if (layer == &window->layer())
            break;
    }
    // The climb ran out of superlayers before it reached the window's layer, so the view is not in
    // the window's tree.
    if (chain.back().first != &window->layer())
        return std::nullopt;

    ShownPlacement placement;
    // From the window's coordinates down: each layer's bounds coordinates to the window's.
    graphics::AffineTransform toWindow;
    // Goes from the window down: each toSuperlayer step comes before the transform gathered so
    // far, so toWindow maps the current layer's bounds coordinates to the window's. The window
    // layer's opacity counts, but its own transform is skipped because window coordinates are the
    // base.
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        const auto& [layer, shown] = *step;
        placement.opacity *= shown.opacity;
        if (layer == &window->layer())
            continue;
        toWindow = toSuperlayer(shown).then(toWindow);
        graphics::Rect bounds = toWindow.apply(shown.bounds);
        // Only ancestors strictly between the view and the window clip; the view's own
        // masksToBounds does not.
        if (layer == &view.layer())
            placement.windowRect = bounds;
        else if (layer->masksToBounds())
            placement.windowClip
                = placement.windowClip ? intersection(*placement.windowClip, bounds) : bounds;
    }
    // When the view is the window, the loop visited only the window's layer and set no rect, so
    // the window's bounds are used.
    if (chain.size() == 1) // the window itself
        placement.windowRect = window->bounds();
    return placement;
}

graphics::ImagePtr Compositor::renderScreen(Window& window, double scale)
{
    graphics::Size seen = window.seenSize();
    // A seen size of 320 × 480 at scale 2 gives a 640 × 960 pixel surface.
    cairo_surface_t* surface = newSurface(seen.width * scale, seen.height * scale);
    renderScreen(window, surface, scale);
    return adopt(surface);
}

graphics::ImagePtr Compositor::renderView(View& view, double scale)
{
    graphics::Rect bounds = view.bounds();
    cairo_surface_t* surface = newSurface(bounds.size.width * scale, bounds.size.height * scale);
    cairo_t* cairo = cairo_create(surface);
    cairo_scale(cairo, scale, scale);
    // The view's centre goes to the middle of the picture.
    Layer& layer = view.layer();
    Layer::Presentation shown = layer.presentation();
    // Puts the layer's position at the picture's middle, which the centre-anchored toSuperlayer
    // turns into bounds at the origin: 100 × 40 at position (160, 30) translates by (-110, -10).
    cairo_translate(
        cairo, bounds.size.width / 2 - shown.position.x, bounds.size.height / 2 - shown.position.y);
    renderLayer(layer, cairo, scale, foundation::RunLoop::main().now());
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    return adopt(surface);
}

} // namespace ui
