#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <optional>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class Layer;
class View;
class Window;

// Where a view is seen in its window at one moment, as the compositor draws it: for things the
// compositor does not draw itself but lays over its picture (the desktop shell's web engine).
struct ShownPlacement {
    // The view's bounds in the window's coordinates (their bounding box, were the view turned).
    graphics::Rect windowRect;
    // The view's opacity times that of each of its ancestors.
    double opacity = 1;
    // The part of the window the view can show in: the bounds of the ancestors that clip their
    // subviews, in the window's coordinates; none when no ancestor clips.
    std::optional<graphics::Rect> windowClip;

    bool operator==(const ShownPlacement&) const = default;
};

// Composes layer trees into pixels with cairo, using the presentation values of the moment (the run
// loop's clock), so that animations in flight show where they are. Cached drawings are asked for when
// a layer needs display and otherwise reused. `scale` is pixels per point.
//
// renderScreen draws what the user sees: the window turned by its interface orientation, over black,
// into a surface of the window's seen size times the scale, and marks the frame as shown (Display).
// Main thread only.
class Compositor {
public:
    static graphics::ImagePtr renderScreen(Window& window, double scale);
    // Into an existing ARGB32 image surface of at least the seen size times `scale` (the shell's frame).
    static void renderScreen(Window& window, cairo_surface_t* target, double scale);
    // A view alone, its bounds at the origin, on a transparent background.
    static graphics::ImagePtr renderView(View& view, double scale);
    // A layer and its sublayers onto `cairo`, whose transform maps the layer's superlayer coordinates.
    static void renderLayer(Layer& layer, cairo_t* cairo, double scale, double now);

    // Only what renderScreen paints after `layer`'s own content (its sublayers and every layer drawn
    // later), on a transparent background: what must cover a picture laid over `layer`. Returns
    // whether anything was painted.
    static bool renderScreenAbove(Window& window, const Layer& layer, cairo_surface_t* target, double scale);

    // Where `view` is seen now (presentation values at the run loop's now); none while it is not
    // drawn: outside a window, or it, an ancestor or the window hidden or fully transparent.
    static std::optional<ShownPlacement> shownPlacement(const View& view);
};

} // namespace ui
