/*
 * Draws views onto a cairo context. cairo holds the path, transform, line width and clip, while
 * the fill and stroke colours live in m_state and become cairo's source only at the moment of
 * painting. saveGState pairs cairo_save with a push of m_state, and restoreGState undoes both, so
 * the two stacks keep the same depth while state changes go through these methods. fillRect and
 * drawLinearGradient copy the caller's path out and append it back after painting, so the path
 * being built survives them.
 */
#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <numbers>

namespace graphics {

namespace {
void setSource(cairo_t* cairo, const Color& c)
{
    cairo_set_source_rgba(cairo, c.red, c.green, c.blue, c.alpha);
}

double length(Point v)
{
    return std::hypot(v.x, v.y);
}
} // namespace

// The extra reference keeps cairo alive for this object's lifetime, and the destructor drops it.
// The line width is set to 1 here because cairo starts at 2.
GraphicsContext::GraphicsContext(cairo_t* cairo)
    : m_cairo(cairo_reference(cairo))
{
    cairo_set_line_width(m_cairo, 1);
}

GraphicsContext::~GraphicsContext()
{
    cairo_destroy(m_cairo);
}

void GraphicsContext::saveGState()
{
    cairo_save(m_cairo);
    m_saved.push_back(m_state);
}

void GraphicsContext::restoreGState()
{
    // An unmatched restore is ignored, and cairo's own stack is not touched either.
    if (m_saved.empty())
        return; // unbalanced: nothing to bring back
    cairo_restore(m_cairo);
    m_state = m_saved.back();
    m_saved.pop_back();
}

void GraphicsContext::moveTo(Point p)
{
    cairo_move_to(m_cairo, p.x, p.y);
}

void GraphicsContext::addLineTo(Point p)
{
    // With no current point the path begins at p.
    if (!cairo_has_current_point(m_cairo))
        cairo_move_to(m_cairo, p.x, p.y);
    else
        cairo_line_to(m_cairo, p.x, p.y);
}

std::optional<Point> GraphicsContext::currentPoint() const
{
    if (!cairo_has_current_point(m_cairo))
        return std::nullopt;
    Point p;
    cairo_get_current_point(m_cairo, &p.x, &p.y);
    return p;
}

// Example: current point (0,0), corner (10,0), end (10,10), radius 2. Then u=(-1,0), v=(0,1) and
// the angle is π/2, so the tangent distance is 2/tan(π/4)=2 and the centre distance is
// 2/sin(π/4)≈2.83 along the bisector, which puts the centre at (8,2). The contact points are (8,0)
// and (10,2), with a1=-π/2 and a2=0. The sweep is +π/2, so cairo_arc runs clockwise, and its
// implicit line joins (0,0) to (8,0).
void GraphicsContext::addArcToPoint(Point corner, Point end, double radius)
{
    auto start = currentPoint();
    if (!start) {
        moveTo(corner);
        return;
    }
    Point toStart {start->x - corner.x, start->y - corner.y};
    Point toEnd {end.x - corner.x, end.y - corner.y};
    double lengthStart = length(toStart);
    double lengthEnd = length(toEnd);
    // A zero radius, or a start or end point equal to the corner, leaves no angle to round.
    if (radius <= 0 || lengthStart == 0 || lengthEnd == 0) {
        addLineTo(corner);
        return;
    }
    Point u {toStart.x / lengthStart, toStart.y / lengthStart};
    Point v {toEnd.x / lengthEnd, toEnd.y / lengthEnd};
    double cosine = std::clamp(u.x * v.x + u.y * v.y, -1.0, 1.0);
    double angle = std::acos(cosine); // between the two legs, at the corner
    // Parallel legs (angle 0 or π) would make tan(angle/2) zero or infinite.
    if (angle < 1e-9 || std::numbers::pi - angle < 1e-9) {
        addLineTo(corner);
        return;
    }
    double tangentDistance = radius / std::tan(angle / 2);
    double centerDistance = radius / std::sin(angle / 2);
    Point bisector {u.x + v.x, u.y + v.y};
    double bisectorLength = length(bisector);
    Point center {corner.x + bisector.x / bisectorLength * centerDistance,
        corner.y + bisector.y / bisectorLength * centerDistance};
    Point first {corner.x + u.x * tangentDistance, corner.y + u.y * tangentDistance};
    Point second {corner.x + v.x * tangentDistance, corner.y + v.y * tangentDistance};
    double a1 = std::atan2(first.y - center.y, first.x - center.x);
    double a2 = std::atan2(second.y - center.y, second.x - center.x);
    // A positive sweep means increasing angles, which cairo_arc draws; a negative one needs
    // cairo_arc_negative.
    double sweep = std::remainder(a2 - a1, 2 * std::numbers::pi); // the short way round, within ±π
    if (sweep >= 0)
        cairo_arc(m_cairo, center.x, center.y, radius, a1, a1 + sweep);
    else
        cairo_arc_negative(m_cairo, center.x, center.y, radius, a1, a1 + sweep);
}

void GraphicsContext::addArc(
    Point center, double radius, double startAngle, double endAngle, ArcDirection direction)
{
    if (direction == ArcDirection::IncreasingAngle)
        cairo_arc(m_cairo, center.x, center.y, radius, startAngle, endAngle);
    else
        cairo_arc_negative(m_cairo, center.x, center.y, radius, startAngle, endAngle);
}

void GraphicsContext::addRect(const Rect& rect)
{
    cairo_rectangle(m_cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

void GraphicsContext::closePath()
{
    cairo_close_path(m_cairo);
}

void GraphicsContext::clip()
{
    cairo_clip(m_cairo);
}

void GraphicsContext::clipToRect(const Rect& rect)
{
    // The current path is discarded first, so only the rectangle clips.
    cairo_new_path(m_cairo);
    addRect(rect);
    cairo_clip(m_cairo);
}

void GraphicsContext::setLineWidth(double width)
{
    cairo_set_line_width(m_cairo, width);
}

void GraphicsContext::setStrokeColor(const Color& color)
{
    m_state.stroke = color;
}

void GraphicsContext::setFillColor(const Color& color)
{
    m_state.fill = color;
}

void GraphicsContext::strokePath()
{
    // The source is set at paint time from m_state, so restoring m_state is enough to bring the
    // colours back.
    setSource(m_cairo, m_state.stroke);
    cairo_stroke(m_cairo);
}

void GraphicsContext::fillPath()
{
    setSource(m_cairo, m_state.fill);
    cairo_fill(m_cairo);
}

void GraphicsContext::fillRect(const Rect& rect)
{
    // The path is copied out, replaced by the rectangle for the fill and then appended again, so a
    // path under construction survives.
    cairo_path_t* path = cairo_copy_path(m_cairo);
    cairo_new_path(m_cairo);
    addRect(rect);
    setSource(m_cairo, m_state.fill);
    cairo_fill(m_cairo);
    cairo_append_path(m_cairo, path);
    cairo_path_destroy(path);
}

void GraphicsContext::drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options)
{
    // An axis of zero length has no direction, so nothing is painted.
    Point axis {end.x - start.x, end.y - start.y};
    double axisLength = length(axis);
    if (axisLength == 0)
        return;
    Point u {axis.x / axisLength, axis.y / axisLength};
    // n is the unit normal, which gives the direction across the band.
    Point n {-u.y, u.x};

    // The painted area is a band across the axis, as long as the clip is large in each open direction.
    double x1, y1, x2, y2;
    cairo_clip_extents(m_cairo, &x1, &y1, &x2, &y2);
    // reach is larger than any distance from start to a point of the clip, so a band of half-width
    // reach covers the whole clip. With start (0,0), end (100,0) and no options, the band runs
    // from 0 to 100 along the axis; with GradientDrawsAfterEndLocation it runs to 100 plus reach.
    double reach = std::hypot(x2 - x1, y2 - y1) + std::hypot(x1 - start.x, y1 - start.y)
        + std::hypot(x2 - start.x, y2 - start.y) + axisLength;
    double from = (options & GradientDrawsBeforeStartLocation) ? -reach : 0;
    double to = (options & GradientDrawsAfterEndLocation) ? axisLength + reach : axisLength;
    auto at = [&](double along, double across) {
        return Point {start.x + u.x * along + n.x * across, start.y + u.y * along + n.y * across};
    };

    cairo_save(m_cairo);
    cairo_path_t* path = cairo_copy_path(m_cairo);
    cairo_new_path(m_cairo);
    for (Point p : {at(from, -reach), at(to, -reach), at(to, reach), at(from, reach)})
        cairo_line_to(m_cairo, p.x, p.y);
    cairo_close_path(m_cairo);
    cairo_clip(m_cairo);
    cairo_pattern_t* pattern = gradient.makeLinearPattern(start.x, start.y, end.x, end.y);
    cairo_set_source(m_cairo, pattern);
    cairo_paint(m_cairo);
    cairo_pattern_destroy(pattern);
    // cairo_restore drops the temporary clip; the path is then rebuilt from the copy taken before
    // the band replaced it.
    cairo_restore(m_cairo);
    cairo_new_path(m_cairo);
    cairo_append_path(m_cairo, path);
    cairo_path_destroy(path);
}

void GraphicsContext::drawImage(const Image& image, Point point)
{
    drawImage(image, Rect {point, image.size()});
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect)
{
    Size size = image.size();
    // An image or rectangle with no area draws nothing, which also keeps the scale factors finite.
    if (size.width <= 0 || size.height <= 0 || rect.isEmpty())
        return;
    cairo_save(m_cairo);
    cairo_new_path(m_cairo);
    cairo_rectangle(m_cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(m_cairo);
    cairo_translate(m_cairo, rect.origin.x, rect.origin.y);
    // Maps the image's own size onto the rectangle: a 50×50 image in a 100×25 rectangle is scaled
    // by 2 and 0.5.
    cairo_scale(m_cairo, rect.size.width / size.width, rect.size.height / size.height);
    cairo_set_source_surface(m_cairo, image.surface(), 0, 0);
    // With padding, sampling at the edges of a scaled image repeats the edge pixels instead of
    // blending in transparency.
    cairo_pattern_set_extend(cairo_get_source(m_cairo), CAIRO_EXTEND_PAD);
    cairo_paint(m_cairo);
    cairo_restore(m_cairo);
}

namespace {
PangoAlignment pangoAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Left:
        return PANGO_ALIGN_LEFT;
    case TextAlignment::Center:
        return PANGO_ALIGN_CENTER;
    case TextAlignment::Right:
        return PANGO_ALIGN_RIGHT;
    }
    // Reached only for a value outside the three enumerators.
    return PANGO_ALIGN_LEFT;
}
} // namespace

void GraphicsContext::drawText(
    std::string_view text, const Rect& rect, const Font& font, TextAlignment alignment)
{
    drawLayout(text, rect, font, alignment, false);
}

void GraphicsContext::drawTextLine(
    std::string_view text, const Rect& rect, const Font& font, TextAlignment alignment)
{
    drawLayout(text, rect, font, alignment, true);
}

// Lays the text out to the rectangle's width and shows the lines that fit whole in it, the first at
// its top. Shortened, only the first line of each paragraph is kept, with an ellipsis where it is cut.
void GraphicsContext::drawLayout(
    std::string_view text, const Rect& rect, const Font& font, TextAlignment alignment, bool shortened)
{
    // The width must be positive, because makeLayout wraps only for a positive width.
    if (text.empty() || rect.size.width <= 0)
        return;
    PangoLayout* layout = font.makeLayout(text, rect.size.width);
    pango_layout_set_alignment(layout, pangoAlignment(alignment));
    if (shortened)
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    cairo_save(m_cairo);
    cairo_new_path(m_cairo);
    setSource(m_cairo, m_state.fill);
    PangoLayoutIter* lines = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(lines, nullptr, &logical);
        // The same fitting test as Font::measure with a constraint, so the drawn lines match a
        // measured size.
        if (double(logical.y + logical.height) / PANGO_SCALE > rect.size.height + 1e-3)
            break;
        double baseline = double(pango_layout_iter_get_baseline(lines)) / PANGO_SCALE;
        // The line's logical x carries the alignment offset; y is the rectangle's top plus the
        // line's baseline.
        cairo_move_to(m_cairo, rect.origin.x + double(logical.x) / PANGO_SCALE, rect.origin.y + baseline);
        pango_cairo_show_layout_line(m_cairo, pango_layout_iter_get_line_readonly(lines));
    } while (pango_layout_iter_next_line(lines));
    pango_layout_iter_free(lines);
    cairo_restore(m_cairo);
    // The layout comes from makeLayout, so it is released here.
    g_object_unref(layout);
}

void GraphicsContext::translate(double dx, double dy)
{
    cairo_translate(m_cairo, dx, dy);
}

void GraphicsContext::scale(double sx, double sy)
{
    cairo_scale(m_cairo, sx, sy);
}

void GraphicsContext::concat(const AffineTransform& t)
{
    cairo_matrix_t matrix;
    // cairo_matrix_init takes xx, yx, xy, yy, x0, y0, which is the same order as a, b, c, d, tx,
    // ty in AffineTransform's mapping.
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cairo, &matrix);
}

} // namespace graphics
