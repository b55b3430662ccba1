#pragma once

#include <cairo.h>

#include <filesystem>
#include <string>

// Small drawing helpers for the artwork program: colours, rounded shapes, gradients, gloss and text.
namespace artwork {

struct RGB {
    double r, g, b;
};

// "#rrggbb".
RGB hex(const char* text);
RGB mix(RGB a, RGB b, double t);
void setColor(cairo_t* cr, RGB color, double alpha = 1);

void roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius);
// A vertical gradient from `top` to `bottom` over [y0, y1].
cairo_pattern_t* verticalGradient(double y0, double y1, RGB top, RGB bottom);
// Fills the current path with the vertical gradient and keeps the path.
void fillVertical(cairo_t* cr, double y0, double y1, RGB top, RGB bottom);
// The shine of a glossy surface over the upper part of the rectangle, clipped to it.
void gloss(
    cairo_t* cr, double x, double y, double width, double height, double radius, double strength = 0.35);
// A soft shadow under a shape drawn by `path` (called with the context translated by the offset).
template<typename Path> void softShadow(cairo_t* cr, double dx, double dy, double alpha, Path path)
{
    for (int i = 3; i >= 1; --i) {
        cairo_save(cr);
        cairo_translate(cr, dx, dy);
        path();
        cairo_set_source_rgba(cr, 0, 0, 0, alpha / 3);
        cairo_set_line_width(cr, i * 1.2);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

enum class Weight { Regular, Bold };
// Draws text with Pango in "Helvetica" at `size` pixels, its top left at (x, y); returns its width.
double text(cairo_t* cr, const std::string& words, double x, double y, double size, Weight weight, RGB color,
    double alpha = 1, double letterSpacing = 0);
// Adds the outline of the text to the current path, its top left at (x, y), to fill with a gradient.
void textPath(cairo_t* cr, const std::string& words, double x, double y, double size, Weight weight,
    double letterSpacing = 0);
double textWidth(cairo_t* cr, const std::string& words, double size, Weight weight, double letterSpacing = 0);

// A new ARGB32 surface of that size, transparent, and a context on it.
struct Picture {
    Picture(int width, int height);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    void save(const std::filesystem::path& file) const;

    cairo_surface_t* surface;
    cairo_t* cr;
    int width, height;
};

} // namespace artwork
