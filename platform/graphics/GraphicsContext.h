#pragma once

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"

#include <optional>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace graphics {

// Which way an arc runs between its angles. Angles are measured in the y-down coordinates of views,
// so increasing angles turn clockwise on screen: 0 points right, π/2 down, π left, 3π/2 up.
enum class ArcDirection { IncreasingAngle, DecreasingAngle };

// Options of a linear gradient drawing: whether the end colours continue before the start point and
// after the end point. Without them nothing is painted beyond the two points.
enum GradientDrawingOptions : unsigned {
    GradientDrawsBeforeStartLocation = 1,
    GradientDrawsAfterEndLocation = 2,
};

// Where the lines of a text sit across the width of the rectangle they are drawn in.
enum class TextAlignment { Left, Center, Right };

// Drawing onto a cairo context in points, y down. Holds a path under construction, a fill colour and a
// stroke colour (black at first), a line width (1 at first) and a clip; saveGState()/restoreGState()
// (or a StateSaver) keep and bring back all of them, and the transform. Views receive one in draw().
// The context does not own the surface it draws on. Main thread only; not copyable.
class GraphicsContext {
public:
    // Takes its own reference on `cairo`.
    explicit GraphicsContext(cairo_t* cairo);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    cairo_t* cairo() const { return m_cairo; }

    void saveGState();
    void restoreGState();

    // Saves the state on construction and restores it on destruction.
    class StateSaver {
    public:
        explicit StateSaver(GraphicsContext& context)
            : m_context(context)
        {
            m_context.saveGState();
        }
        ~StateSaver() { m_context.restoreGState(); }
        StateSaver(const StateSaver&) = delete;
        StateSaver& operator=(const StateSaver&) = delete;

    private:
        GraphicsContext& m_context;
    };

    // Path building.
    void moveTo(Point p);
    void addLineTo(Point p);
    // The tangent arc: a straight line from the current point towards `corner`, then an arc of
    // `radius` that touches both the line current point → `corner` and the line `corner` → `end`; the
    // current point becomes the second point of contact. With a radius of 0, or when the three points
    // lie on one line, a straight line to `corner`. Starts a path at `corner` when there is none.
    void addArcToPoint(Point corner, Point end, double radius);
    // An arc around `center` from `startAngle` to `endAngle`; a line joins the current point to the
    // arc's start when a path is under way.
    void addArc(Point center, double radius, double startAngle, double endAngle, ArcDirection direction);
    void addRect(const Rect& rect);
    void closePath();
    std::optional<Point> currentPoint() const;

    // Intersects the clip with the current path and empties the path.
    void clip();
    void clipToRect(const Rect& rect);

    void setLineWidth(double width);
    void setStrokeColor(const Color& color);
    void setFillColor(const Color& color);
    const Color& fillColor() const { return m_state.fill; }
    const Color& strokeColor() const { return m_state.stroke; }

    // Paint and empty the current path.
    void strokePath();
    void fillPath();
    // Fills a rectangle with the fill colour; the path is left alone.
    void fillRect(const Rect& rect);

    // Paints the whole clip area with the gradient along the line `start` → `end`: colours change along
    // the line and stay constant across it. Beyond the two points only where `options` say so.
    void drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options);

    // Draws the picture at its own size with its top left corner at `point`.
    void drawImage(const Image& image, Point point);
    // Draws the picture scaled to fill `rect`.
    void drawImage(const Image& image, const Rect& rect);

    // Draws `text` in the fill colour, word-wrapped to the rectangle's width, its first line at the
    // rectangle's top; only the lines that fit whole in the rectangle's height are drawn.
    void drawText(std::string_view text, const Rect& rect, const Font& font,
        TextAlignment alignment = TextAlignment::Left);
    // Draws `text` on one line at the rectangle's top, shortened with an ellipsis at its end when it
    // is wider than the rectangle.
    void drawTextLine(std::string_view text, const Rect& rect, const Font& font,
        TextAlignment alignment = TextAlignment::Left);

    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void concat(const AffineTransform& transform);

private:
    void drawLayout(
        std::string_view text, const Rect& rect, const Font& font, TextAlignment alignment, bool shortened);

    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
    };

    cairo_t* m_cairo;
    State m_state;
    std::vector<State> m_saved;
};

} // namespace graphics
