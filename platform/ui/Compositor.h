#pragma once

#include "platform/graphics/Image.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class Layer;
class View;
class Window;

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
};

} // namespace ui
