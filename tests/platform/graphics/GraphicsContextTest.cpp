/*
 * Tests GraphicsContext paths, arcs, gradients, clipping, saved state and picture drawing. Each
 * test draws onto a fresh transparent cairo ARGB32 surface and reads single pixels back. Canvas
 * owns the surface and the context that draws on it. expectPoint compares the current point, whose
 * absence means the path is empty, within cairo's fixed-point precision.
 */
#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace graphics;

namespace {

constexpr double pi = std::numbers::pi;

// A transparent ARGB32 canvas with a context on it.
struct Canvas {
    explicit Canvas(int width = 100, int height = 100)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy)
    {
        cairo_t* cairo = cairo_create(surface.get());
        context = std::make_unique<GraphicsContext>(cairo);
        cairo_destroy(cairo);
    }

    // Flushes pending drawing, then reads the pixel as a native 32-bit word. The word is
    // premultiplied ARGB with alpha in the top byte, so 0xFFFF0000 is opaque red.
    std::uint32_t pixel(int x, int y)
    {
        cairo_surface_flush(surface.get());
        auto* row
            = cairo_image_surface_get_data(surface.get()) + y * cairo_image_surface_get_stride(surface.get());
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }
    std::uint32_t alpha(int x, int y) { return pixel(x, y) >> 24; }

    // Declared before the context, so the context is destroyed first and the surface after it.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface;
    std::unique_ptr<GraphicsContext> context;
};

constexpr std::uint32_t opaqueRed = 0xFFFF0000;
constexpr std::uint32_t opaqueBlue = 0xFF0000FF;

void expectPoint(std::optional<Point> actual, Point expected)
{
    ASSERT_TRUE(actual);
    EXPECT_NEAR(actual->x, expected.x, 1.0 / 128); // cairo keeps paths in 1/256 units
    EXPECT_NEAR(actual->y, expected.y, 1.0 / 128);
}

TEST(GraphicsContext, ArcToPointRoundsTheCornerBetweenTheTwoLegs)
{
    Canvas canvas;
    GraphicsContext& c = *canvas.context;
    c.moveTo({0, 60});
    // The legs run from (0,60) up to (0,0), then across to (60,0). A radius-20 circle touching
    // both legs has its centre at (20,20) and touches them at (0,20) and (20,0).
    c.addArcToPoint({0, 0}, {60, 0}, 20);
    expectPoint(c.currentPoint(), {20, 0}); // the second point of contact
    c.addLineTo({60, 60});
    c.closePath();
    c.setFillColor({1, 0, 0, 1});
    c.fillPath();
    // (2,2) lies about 25.5 from the centre, beyond the radius of 20.
    EXPECT_EQ(canvas.alpha(2, 2), 0u); // cut off by the arc
    EXPECT_EQ(canvas.pixel(8, 8), opaqueRed); // inside the arc (distance 16 from its centre)
    EXPECT_EQ(canvas.pixel(1, 40), opaqueRed); // along the straight part of the first leg
    EXPECT_FALSE(c.currentPoint()); // filling empties the path
}

TEST(GraphicsContext, ArcToPointRunsEitherWayRound)
{
    // A rounded rectangle drawn anticlockwise on screen, the way a clip path for a picture is made.
    Canvas canvas;
    GraphicsContext& c = *canvas.context;
    // Each corner is rounded with radius 10. So a corner pixel such as (11,11), about 12.7 from
    // its arc centre at (20,20), stays transparent, while the middles of the edges are painted.
    const double r = 10, left = 10, top = 10, right = 90, bottom = 90;
    c.moveTo({left, top + r});
    c.addArcToPoint({left, bottom}, {left + r, bottom}, r);
    expectPoint(c.currentPoint(), {left + r, bottom});
    c.addArcToPoint({right, bottom}, {right, bottom - r}, r);
    c.addArcToPoint({right, top}, {right - r, top}, r);
    c.addArcToPoint({left, top}, {left, top + r}, r);
    expectPoint(c.currentPoint(), {left, top + r});
    c.clip();
    c.setFillColor({0, 0, 1, 1});
    c.fillRect({0, 0, 100, 100});
    for (auto [x, y] : {std::pair {11, 11}, {88, 11}, {11, 88}, {88, 88}})
        EXPECT_EQ(canvas.alpha(x, y), 0u) << x << "," << y;
    EXPECT_EQ(canvas.pixel(50, 50), opaqueBlue);
    EXPECT_EQ(canvas.pixel(50, 11), opaqueBlue);
    // (50,9) lies just above the top edge at y 10.
    EXPECT_EQ(canvas.alpha(50, 9), 0u);
}

TEST(GraphicsContext, ArcToPointDegenerateCases)
{
    Canvas canvas;
    GraphicsContext& c = *canvas.context;
    // With no current point the call only moves to the corner. With collinear points or a zero
    // radius, it draws a straight line to the corner instead of an arc.
    c.addArcToPoint({5, 5}, {10, 5}, 3); // no path yet: starts at the corner
    expectPoint(c.currentPoint(), {5, 5});
    c.addArcToPoint({10, 5}, {20, 5}, 3); // on one line: straight to the corner
    expectPoint(c.currentPoint(), {10, 5});
    c.addArcToPoint({10, 20}, {30, 20}, 0); // no radius: straight to the corner
    expectPoint(c.currentPoint(), {10, 20});
}

TEST(GraphicsContext, ArcAnglesTurnClockwiseOnScreenWhenIncreasing)
{
    struct Case {
        ArcDirection direction;
        bool coversBottom;
    } cases[] = {{ArcDirection::IncreasingAngle, false}, {ArcDirection::DecreasingAngle, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.coversBottom);
        Canvas canvas;
        GraphicsContext& c = *canvas.context;
        // Angle 3π/2 is the top of the circle, (50,10), because y grows downwards. Increasing
        // angles take the short way, through 5π/3 near (70,16). Decreasing angles go the long way
        // round, past the bottom at (50,90).
        c.addArc({50, 50}, 40, 3 * pi / 2, 7 * pi / 4, test.direction); // from the top towards the top right
        expectPoint(c.currentPoint(), {50 + 40 * std::cos(7 * pi / 4), 50 + 40 * std::sin(7 * pi / 4)});
        c.setLineWidth(4);
        c.setStrokeColor({1, 0, 0, 1});
        c.strokePath();
        EXPECT_EQ(canvas.pixel(50 + int(40 * std::cos(5 * pi / 3)), 50 + int(40 * std::sin(5 * pi / 3))) != 0,
            !test.coversBottom);
        // Row 89 is inside the 4-wide stroke at the bottom of the circle, 40 below the centre at
        // 50.
        EXPECT_EQ(canvas.alpha(50, 89) != 0, test.coversBottom);
    }
}

TEST(GraphicsContext, LinearGradientPaintsBeyondItsEndsOnlyWhenAsked)
{
    Color colors[] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    double locations[] = {0.0, 1.0};
    auto gradient = Gradient::create(colors, locations);
    ASSERT_TRUE(gradient);
    struct Case {
        unsigned options;
        bool before;
        bool after;
    } cases[] = {{0, false, false}, {GradientDrawsBeforeStartLocation, true, false},
        {GradientDrawsAfterEndLocation, false, true},
        {GradientDrawsBeforeStartLocation | GradientDrawsAfterEndLocation, true, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.options);
        Canvas canvas;
        // The axis runs down from (50,20) to (50,40). So (50,10) lies before the start, (0,80)
        // after the end and off to the side, and (99,30) halfway, where red and blue mix.
        canvas.context->drawLinearGradient(*gradient, {50, 20}, {50, 40}, test.options);
        EXPECT_EQ(canvas.pixel(50, 10), test.before ? opaqueRed : 0u);
        EXPECT_EQ(canvas.pixel(0, 80), test.after ? opaqueBlue : 0u); // across the axis too
        std::uint32_t middle = canvas.pixel(99, 30);
        EXPECT_EQ(middle >> 24, 0xFFu);
        EXPECT_GT((middle >> 16) & 0xFF, 0x60u);
        EXPECT_GT(middle & 0xFF, 0x60u);
    }
    // No colours, or fewer locations than colours, gives no gradient.
    EXPECT_FALSE(Gradient::create({}, {}));
    EXPECT_FALSE(Gradient::create(colors, std::span<const double>(locations, 1)));
}

TEST(GraphicsContext, GradientStaysInsideTheClip)
{
    Color colors[] = {{0, 0, 1, 1}};
    auto gradient = Gradient::create(colors);
    Canvas canvas;
    canvas.context->clipToRect({0, 0, 100, 21});
    // Drawing past the end would fill everything below the axis. The clip to 21 rows leaves row 20
    // painted and row 21 empty.
    canvas.context->drawLinearGradient(*gradient, {50, 0}, {50, 10}, GradientDrawsAfterEndLocation);
    EXPECT_EQ(canvas.pixel(50, 20), opaqueBlue);
    EXPECT_EQ(canvas.pixel(50, 21), 0u);
}

TEST(GraphicsContext, RestoringBringsBackColoursClipAndTransform)
{
    Canvas canvas;
    GraphicsContext& c = *canvas.context;
    c.setFillColor({1, 0, 0, 1});
    {
        // The saver restores the state when this block ends. Inside it, the clip is set before
        // translating, so the square drawn at (50,50) to (60,60) lies wholly outside the 10 by 10
        // clip.
        GraphicsContext::StateSaver saver(c);
        c.setFillColor({0, 0, 1, 1});
        c.clipToRect({0, 0, 10, 10});
        c.translate(50, 50);
        c.fillRect({0, 0, 10, 10}); // clipped away entirely
    }
    EXPECT_EQ(c.fillColor(), (Color {1, 0, 0, 1}));
    EXPECT_EQ(canvas.pixel(55, 55), 0u);
    c.fillRect({90, 90, 10, 10});
    EXPECT_EQ(canvas.pixel(95, 95), opaqueRed);
    c.restoreGState(); // unbalanced: ignored
    EXPECT_EQ(c.fillColor(), (Color {1, 0, 0, 1}));
}

TEST(GraphicsContext, FillRectLeavesThePathAlone)
{
    Canvas canvas;
    GraphicsContext& c = *canvas.context;
    c.moveTo({3, 4});
    // Filling a rectangle leaves the current path as it was, unlike fillPath.
    c.fillRect({0, 0, 1, 1});
    expectPoint(c.currentPoint(), {3, 4});
}

TEST(GraphicsContext, DrawsPicturesAtAPointAndScaledIntoARectangle)
{
    Canvas source(4, 2);
    source.context->setFillColor({0, 0, 1, 1});
    source.context->fillRect({0, 0, 4, 2});
    auto picture = Image::fromSurface(source.surface.get());

    Canvas canvas;
    // Drawn at a point at its natural 4 by 2 size, the picture covers columns 10 to 13 and rows 20
    // and 21.
    canvas.context->drawImage(*picture, Point {10, 20});
    EXPECT_EQ(canvas.pixel(10, 20), opaqueBlue);
    EXPECT_EQ(canvas.pixel(13, 21), opaqueBlue);
    EXPECT_EQ(canvas.pixel(14, 21), 0u);
    EXPECT_EQ(canvas.pixel(13, 22), 0u);
    // Scaled tenfold into 40 by 20 at (50,50), the picture ends at column 89 and row 69.
    canvas.context->drawImage(*picture, Rect {50, 50, 40, 20});
    EXPECT_EQ(canvas.pixel(89, 69), opaqueBlue);
    EXPECT_EQ(canvas.pixel(90, 69), 0u);
}

} // namespace
