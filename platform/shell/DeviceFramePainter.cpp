/*
 * Paints the device body with cairo, each layer drawn over the one before it: a rim gradient, an
 * inset glass front with a sheen, a black border tight around the screen, the earpiece, then the
 * home button. Coordinates are the screen's own, so the bezels lie at negative x and y and beyond
 * the screen's size. All drawing sits between `cairo_save` and `cairo_restore`, so the caller's
 * source and line width come back unchanged.
 */
#include "platform/shell/DeviceFramePainter.h"

#include "platform/shell/ScreenGeometry.h"

#include <cairo.h>

#include <numbers>

namespace shell {

namespace {

// Adds a closed rounded rectangle as four quarter arcs, clockwise from the top-right corner. With
// cairo's y axis pointing down, -π/2 is straight up. `cairo_new_sub_path` keeps cairo from drawing
// a line from any current point to the first arc; `cairo_arc` adds the straight edges between arcs
// itself.
void roundedRect(cairo_t* cairo, graphics::Rect r, double radius)
{
    constexpr double quarter = std::numbers::pi / 2;
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, r.maxX() - radius, r.minY() + radius, radius, -quarter, 0);
    cairo_arc(cairo, r.maxX() - radius, r.maxY() - radius, radius, 0, quarter);
    cairo_arc(cairo, r.minX() + radius, r.maxY() - radius, radius, quarter, 2 * quarter);
    cairo_arc(cairo, r.minX() + radius, r.minY() + radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(cairo);
}

// Shrinks the rect equally on every side. For example, inset by 2.5, a rect at (0,0) of 100×200
// becomes (2.5,2.5) of 95×195.
graphics::Rect inset(graphics::Rect r, double by)
{
    return {r.origin.x + by, r.origin.y + by, r.size.width - 2 * by, r.size.height - 2 * by};
}

// The blue channel is raised 4% for a faintly cool grey: 0.055 gives blue 0.0572.
void setGrey(cairo_t* cairo, double value, double alpha = 1)
{
    cairo_set_source_rgba(cairo, value, value, value * 1.04, alpha);
}

} // namespace

void DeviceFramePainter::paint(cairo_t* cairo, graphics::Size screen)
{
    using G = ScreenGeometry;
    // The body is the screen plus SideBezel on the left and right and EndBezel above and below.
    graphics::Rect body {
        -G::SideBezel, -G::EndBezel, screen.width + 2 * G::SideBezel, screen.height + 2 * G::EndBezel};
    cairo_save(cairo);

    // The metal rim, lit from one corner.
    roundedRect(cairo, body, G::CornerRadius);
    // The diagonal gradient is light at the top-left and bottom-right corners and darker across
    // the middle.
    cairo_pattern_t* rim = cairo_pattern_create_linear(body.minX(), body.minY(), body.maxX(), body.maxY());
    cairo_pattern_add_color_stop_rgb(rim, 0, 0.62, 0.63, 0.66);
    cairo_pattern_add_color_stop_rgb(rim, 0.5, 0.30, 0.30, 0.33);
    cairo_pattern_add_color_stop_rgb(rim, 1, 0.52, 0.53, 0.56);
    cairo_set_source(cairo, rim);
    cairo_fill(cairo);
    cairo_pattern_destroy(rim);

    // The glass front, with a faint sheen over its upper part.
    graphics::Rect glass = inset(body, 2.5);
    // The radius shrinks by the same 2.5 as the inset, so the glass corners stay concentric with
    // the rim.
    roundedRect(cairo, glass, G::CornerRadius - 2.5);
    setGrey(cairo, 0.055);
    // `cairo_fill_preserve` keeps the path, so the sheen below fills exactly the glass shape.
    cairo_fill_preserve(cairo);
    // The sheen runs from the glass's top-left to its right edge at mid height. Past its end,
    // cairo's default PAD extend keeps alpha 0, so the lower half gets no sheen.
    cairo_pattern_t* sheen
        = cairo_pattern_create_linear(glass.minX(), glass.minY(), glass.maxX(), glass.midY());
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.09);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0);
    cairo_set_source(cairo, sheen);
    cairo_fill(cairo);
    cairo_pattern_destroy(sheen);

    // The screen's black border.
    cairo_rectangle(cairo, -1.5, -1.5, screen.width + 3, screen.height + 3);
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_fill(cairo);

    // The earpiece.
    double end = G::EndBezel / 2;
    // A 44×6 slot centred across the screen width and centred vertically in the top bezel. The
    // bezel's middle is at -end, so the slot's top is at -end-3.
    roundedRect(cairo, {screen.width / 2 - 22, -end - 3, 44, 6}, 3);
    setGrey(cairo, 0.16);
    cairo_fill_preserve(cairo);
    setGrey(cairo, 0.25);
    cairo_set_line_width(cairo, 0.8);
    cairo_stroke(cairo);

    // The home button: a dished circle with a rounded square on it.
    graphics::Point home {screen.width / 2, screen.height + end};
    // The button is centred in the bottom bezel, at half of EndBezel below the screen's bottom
    // edge.
    cairo_arc(cairo, home.x, home.y, G::HomeButtonRadius, 0, 2 * std::numbers::pi);
    // The radial gradient runs from a small circle 6 above the centre out to the full rim, which
    // lightens the upper inside and gives the dished look.
    cairo_pattern_t* dish
        = cairo_pattern_create_radial(home.x, home.y - 6, 2, home.x, home.y, G::HomeButtonRadius);
    cairo_pattern_add_color_stop_rgb(dish, 0, 0.15, 0.15, 0.16);
    cairo_pattern_add_color_stop_rgb(dish, 1, 0.06, 0.06, 0.07);
    cairo_set_source(cairo, dish);
    cairo_fill_preserve(cairo);
    cairo_pattern_destroy(dish);
    setGrey(cairo, 0.28);
    cairo_set_line_width(cairo, 1.5);
    cairo_stroke(cairo);
    // A 12×12 square centred on the button, only stroked, so the dish shows through it.
    roundedRect(cairo, {home.x - 6, home.y - 6, 12, 12}, 3);
    setGrey(cairo, 0.55);
    cairo_set_line_width(cairo, 1.2);
    cairo_stroke(cairo);

    // Restores the caller's cairo state, which was saved before the rim was drawn.
    cairo_restore(cairo);
}

} // namespace shell
