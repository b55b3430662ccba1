/*
 * Implements the drawing helpers: colours as fractions from 0 to 1, rounded-rectangle paths,
 * vertical gradients, a gloss overlay, Pango text, and a Picture that owns a surface and its
 * context. Path helpers only add to the current path and leave the painting to the caller, while
 * fillVertical fills and keeps the path. The text functions share one layout builder and release
 * each layout before returning.
 */
#include "adnetwork/artwork/Drawing.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace artwork {

RGB hex(const char* text)
{
    // Skips the leading character and parses the rest as one base-16 number, then splits it into
    // bytes: "#ff8000" gives r 1, g 128/255 ≈ 0.502 and b 0.
    unsigned value = static_cast<unsigned>(std::strtoul(text + 1, nullptr, 16));
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

RGB mix(RGB a, RGB b, double t)
{
    // A linear blend of each channel: t 0 gives a, t 1 gives b, and 0.5 gives the midpoint.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void setColor(cairo_t* cr, RGB color, double alpha)
{
    cairo_set_source_rgba(cr, color.r, color.g, color.b, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius)
{
    // The radius is capped at half the smaller side, so a width of 13 with a radius of 6.5 or more
    // gives a pill with fully round ends.
    radius = std::min({radius, width / 2, height / 2});
    cairo_new_sub_path(cr);
    // Four quarter arcs, clockwise on screen, starting at the top right corner. Cairo joins each
    // arc to the previous one with a straight edge.
    cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

cairo_pattern_t* verticalGradient(double y0, double y1, RGB top, RGB bottom)
{
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(pattern, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(pattern, 1, bottom.r, bottom.g, bottom.b);
    return pattern;
}

void fillVertical(cairo_t* cr, double y0, double y1, RGB top, RGB bottom)
{
    cairo_pattern_t* pattern = verticalGradient(y0, y1, top, bottom);
    cairo_set_source(cr, pattern);
    // Keeps the path so the caller can stroke the same outline. Callers that move on must start a
    // new path.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(pattern);
}

void gloss(cairo_t* cr, double x, double y, double width, double height, double radius, double strength)
{
    cairo_save(cr);
    roundedRect(cr, x, y, width, height, radius);
    cairo_clip(cr);
    // An ellipse whose lower edge curves across the middle of the surface.
    cairo_save(cr);
    // The unit circle is scaled to radii of 0.95 × width and height and centred 0.55 × height
    // above the top, so its lower edge lies at y + 0.45 × height. The scaling is undone before the
    // fill, and the path keeps its shape.
    cairo_translate(cr, x + width / 2, y - height * 0.55);
    cairo_scale(cr, width * 0.95, height);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    // Alpha falls from strength at the top to 15% of it at half height, and stays at that value
    // below.
    cairo_pattern_t* shine = cairo_pattern_create_linear(0, y, 0, y + height * 0.5);
    cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, strength);
    cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, strength * 0.15);
    cairo_set_source(cr, shine);
    cairo_fill(cr);
    cairo_pattern_destroy(shine);
    cairo_restore(cr);
}

namespace {
PangoLayout* layoutFor(
    cairo_t* cr, const std::string& words, double size, Weight weight, double letterSpacing)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Helvetica");
    // Absolute size is in device units times PANGO_SCALE, so size is in pixels rather than points.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, weight == Weight::Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description, and below it keeps its own reference to
    // the attribute list, so both can be released at once.
    pango_font_description_free(font);
    if (letterSpacing != 0) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(
            attributes, pango_attr_letter_spacing_new(static_cast<int>(letterSpacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_text(layout, words.c_str(), -1);
    return layout;
}
} // namespace

double text(cairo_t* cr, const std::string& words, double x, double y, double size, Weight weight, RGB color,
    double alpha, double letterSpacing)
{
    PangoLayout* layout = layoutFor(cr, words, size, weight, letterSpacing);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    // pango_cairo_show_layout draws with the layout's top left at the current point.
    cairo_move_to(cr, x, y);
    setColor(cr, color, alpha);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    return width;
}

void textPath(cairo_t* cr, const std::string& words, double x, double y, double size, Weight weight,
    double letterSpacing)
{
    PangoLayout* layout = layoutFor(cr, words, size, weight, letterSpacing);
    cairo_move_to(cr, x, y);
    // Adds the glyph outlines to the path without painting them.
    pango_cairo_layout_path(cr, layout);
    g_object_unref(layout);
}

double textWidth(cairo_t* cr, const std::string& words, double size, Weight weight, double letterSpacing)
{
    PangoLayout* layout = layoutFor(cr, words, size, weight, letterSpacing);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

// surface is declared before cr, so the surface exists when the context is created on it. The
// destructor releases the two in the reverse order.
Picture::Picture(int width, int height)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
    , cr(cairo_create(surface))
    , width(width)
    , height(height)
{
}

Picture::~Picture()
{
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void Picture::save(const std::filesystem::path& file) const
{
    std::filesystem::create_directories(file.parent_path());
    // Flushes pending drawing to the surface before cairo reads its pixels for the PNG. A failed
    // write ends the program with status 1.
    cairo_surface_flush(surface);
    if (cairo_surface_write_to_png(surface, file.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
    std::printf("%s (%d x %d)\n", file.c_str(), width, height);
}

} // namespace artwork
