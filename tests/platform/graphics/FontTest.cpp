/*
 * Tests text measuring and drawing with graphics::Font and GraphicsContext. Font::named resolves a
 * name and point size. measure returns a size rounded up to whole points, optionally wrapped into
 * a box of which only whole lines count. drawText and drawTextLine render into a cairo image
 * surface, whose alpha channel is then scanned to see where ink landed.
 */
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <cairo.h>

using graphics::Font;
using graphics::Size;

namespace {

TEST(Font, NamesResolveToHelveticaCompatibleFaces)
{
    // The advance widths of "Hello" in the metric-compatible faces: 2278 and 2445 thousandths of an em.
    auto regular = Font::named("Helvetica", 13);
    // At 13 points, 2278 thousandths of an em give 29.61 and 2445 give 31.79, hence the widths 30
    // and 32 below.
    auto bold = Font::named("Helvetica-Bold", 13);
    ASSERT_TRUE(regular && bold);
    EXPECT_EQ(regular->measure("Hello").width, 30); // 29.6 rounded up
    EXPECT_EQ(bold->measure("Hello").width, 32); // 31.8 rounded up
    // The height is one line, rounded up after taking off a thousandth, so a line height a hair
    // above a whole number does not gain a point.
    EXPECT_EQ(bold->measure("Hello").height, std::ceil(bold->lineHeight() - 1e-3));

    // An unknown style suffix, an empty name and a zero size are all refused.
    EXPECT_FALSE(Font::named("Helvetica-Wobbly", 13));
    EXPECT_FALSE(Font::named("", 13));
    EXPECT_FALSE(Font::named("Helvetica", 0));
}

TEST(Font, MeasuresWrappedTextInWholeLines)
{
    auto font = Font::named("Helvetica-Bold", 13);
    ASSERT_TRUE(font);
    const char* text = "Eight pads play short sounds that overlap";
    double line = font->lineHeight();
    ASSERT_GE(line, 13);
    ASSERT_GT(2 * line, 24); // two lines are higher than 24 points, one is not
    ASSERT_LE(line, 24);

    Size oneLine = font->measure(text);
    Size wrapped = font->measure(text, {120, 1000});
    EXPECT_LE(wrapped.width, 120);
    // A height above two lines means the text takes at least three lines at 120 points wide.
    EXPECT_GT(wrapped.height, 2 * line);
    // A box wider and higher than the text changes nothing: the result equals the unconstrained
    // measure.
    EXPECT_EQ(font->measure(text, {1000, 1000}), oneLine);

    // Only whole lines count: a height short of the second line keeps the first alone.
    Size limited = font->measure(text, {120, line * 2 - 1});
    EXPECT_EQ(limited.height, std::ceil(line - 1e-3));
    EXPECT_EQ(font->measure(text, {120, 48}).height, std::ceil(3 * line - 1e-3));
    // A box lower than one line holds no line, so the size is zero in both directions.
    EXPECT_EQ(font->measure(text, {120, line - 1}), (Size {0, 0}));

    // A word longer than the width breaks between its letters.
    Size longWord = font->measure("Supercalifragilistic", {40, 1000});
    EXPECT_LE(longWord.width, 40);
    EXPECT_GT(longWord.height, line);
}

TEST(Font, DrawsOnlyTheLinesThatFit)
{
    auto font = Font::named("Helvetica", 20);
    ASSERT_TRUE(font);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    cairo_t* cairo = cairo_create(surface);
    {
        graphics::GraphicsContext context(cairo);
        context.setFillColor({0, 0, 0, 1});
        // The 80-point box is five points taller than one line. The wrap's second line therefore
        // does not fit and is skipped, not clipped.
        context.drawText("MMMM MMMM", {0, 0, 80, font->lineHeight() + 5}, *font);
    }
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    // Reports whether any pixel in rows top to bottom - 1 has non-zero alpha. Read as a native
    // 32-bit word, an ARGB32 pixel keeps its alpha in the top byte.
    auto inked = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            auto* row = reinterpret_cast<const std::uint32_t*>(
                cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface));
            for (int x = 0; x < 200; ++x)
                if (row[x] >> 24)
                    return true;
        }
        return false;
    };
    int line = int(font->lineHeight());
    EXPECT_TRUE(inked(0, line));
    EXPECT_FALSE(inked(line, 100)); // the second line did not fit and was not drawn
    cairo_surface_destroy(surface);
}

TEST(Font, AlignsTextAndShortensOneLineWithAnEllipsis)
{
    auto font = Font::named("Helvetica", 20);
    ASSERT_TRUE(font);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    cairo_t* cairo = cairo_create(surface);
    // The inked columns of one row band of the surface.
    auto inkedColumns = [&](int top, int bottom) {
        // Flushes first so that drawing reaches the pixel data. Returns the leftmost and rightmost
        // inked columns over the band, or 200 and -1 when nothing is inked.
        cairo_surface_flush(surface);
        int left = 200, right = -1;
        for (int y = top; y < bottom; ++y) {
            auto* row = reinterpret_cast<const std::uint32_t*>(
                cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface));
            for (int x = 0; x < 200; ++x) {
                if (row[x] >> 24) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return std::pair {left, right};
    };
    {
        graphics::GraphicsContext context(cairo);
        context.setFillColor({0, 0, 0, 1});
        context.drawText("Done", {0, 0, 200, 30}, *font, graphics::TextAlignment::Center);
        context.drawTextLine("Done", {0, 30, 200, 30}, *font, graphics::TextAlignment::Right);
        context.drawTextLine("A title far too long for its place", {20, 60, 100, 30}, *font);
    }
    auto [left, right] = inkedColumns(0, 30);
    // Centred: the ink's midpoint lies within two pixels of the surface middle, 100.
    EXPECT_NEAR((left + right) / 2.0, 100, 2);
    EXPECT_GT(inkedColumns(30, 60).second, 195);
    // The long title stays between x 20 and 120, the edges of its box, and reaches past 100, so it
    // was shortened rather than dropped.
    auto [shortLeft, shortRight] = inkedColumns(60, 90);
    EXPECT_GE(shortLeft, 20);
    EXPECT_LE(shortRight, 120); // shortened to fit, on one line
    EXPECT_GT(shortRight, 100);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
}

} // namespace
