#include "platform/shell/ScreenGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using graphics::Point;
using graphics::Rect;
using graphics::Size;
using shell::ScreenGeometry;
using ui::InterfaceOrientation;

namespace {

constexpr Size Screen {320, 480};

TEST(ScreenGeometry, NaturalSizeIsTheTurnedDeviceAtTheScale)
{
    // Landscape: 480 + 2 × 48 wide, 320 + 2 × 14 high.
    EXPECT_EQ(ScreenGeometry::naturalSize(InterfaceOrientation::LandscapeLeft, Screen, 1), (Size {576, 348}));
    EXPECT_EQ(
        ScreenGeometry::naturalSize(InterfaceOrientation::LandscapeLeft, Screen, 2), (Size {1152, 696}));
    EXPECT_EQ(ScreenGeometry::naturalSize(InterfaceOrientation::Portrait, Screen, 1.5), (Size {522, 864}));
}

TEST(ScreenGeometry, TheScreenIsLetterboxedAndAlignedToDevicePixels)
{
    struct Case {
        Size widget;
        int deviceScale;
        Rect screen; // in widget coordinates
        int textureWidth;
        int textureHeight;
    };
    const Case cases[] = {
        // The natural size at scale 2: bezels of 96 and 28 pixels.
        {{1152, 696}, 1, {96, 28, 960, 640}, 960, 640},
        // The same on a display of two device pixels per logical pixel: twice the texture.
        {{1152, 696}, 2, {96, 28, 960, 640}, 1920, 1280},
        // Taller than the device: bands above and below.
        {{576, 600}, 1, {48, 140, 480, 320}, 480, 320},
        // Wider: bands left and right.
        {{1000, 348}, 1, {260, 14, 480, 320}, 480, 320},
        // A fractional scale: 700 / 576 points per point; whole device pixels.
        {{700, 500}, 1, {58, 56, 583, 389}, 583, 389},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widget.width << "x" << c.widget.height << " @" << c.deviceScale);
        ScreenGeometry g(InterfaceOrientation::LandscapeLeft, Screen, c.widget, c.deviceScale);
        EXPECT_EQ(g.seenSize(), (Size {480, 320}));
        EXPECT_EQ(g.textureWidth(), c.textureWidth);
        EXPECT_EQ(g.textureHeight(), c.textureHeight);
        EXPECT_NEAR(g.screenRect().origin.x, c.screen.origin.x, 1e-9);
        EXPECT_NEAR(g.screenRect().origin.y, c.screen.origin.y, 1e-9);
        EXPECT_NEAR(g.screenRect().size.width, c.screen.size.width, 1e-9);
        EXPECT_NEAR(g.screenRect().size.height, c.screen.size.height, 1e-9);
        EXPECT_NEAR(g.renderScale(), c.textureWidth / 480.0, 1e-9);
        // The body holds the screen and stays inside the widget.
        Rect body = g.bodyRect();
        EXPECT_LE(body.minX(), g.screenRect().minX());
        EXPECT_GE(body.maxX(), g.screenRect().maxX());
        EXPECT_GE(body.minX(), -0.5);
        EXPECT_GE(body.minY(), -0.5);
        EXPECT_LE(body.maxX(), c.widget.width + 0.5);
        EXPECT_LE(body.maxY(), c.widget.height + 0.5);
    }
}

TEST(ScreenGeometry, WidgetPointsMapToTheLandscapePointsTheUserSees)
{
    struct Case {
        Size widget;
        int deviceScale;
        Point widgetPoint;
        Point seen;
    };
    const Case cases[] = {
        // Pad 6's centre (213.5, 237) at scale 2 with the 96 × 28 bezel.
        {{1152, 696}, 1, {96 + 427, 28 + 474}, {213.5, 237}},
        {{1152, 696}, 2, {96 + 427, 28 + 474}, {213.5, 237}},
        // The screen's corners.
        {{576, 348}, 1, {48, 14}, {0, 0}},
        {{576, 348}, 1, {528, 334}, {480, 320}},
        // Letterboxed at scale 1 in a tall widget.
        {{576, 600}, 1, {48 + 100, 140 + 50}, {100, 50}},
        // Outside the screen (on the bezel): points beyond its edges.
        {{576, 348}, 1, {10, 14}, {-38, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widgetPoint.x << "," << c.widgetPoint.y);
        ScreenGeometry g(InterfaceOrientation::LandscapeLeft, Screen, c.widget, c.deviceScale);
        Point seen = g.seenPointFromWidget(c.widgetPoint);
        EXPECT_NEAR(seen.x, c.seen.x, 1e-9);
        EXPECT_NEAR(seen.y, c.seen.y, 1e-9);
        Point back = g.widgetPointFromSeen(seen);
        EXPECT_NEAR(back.x, c.widgetPoint.x, 1e-9);
        EXPECT_NEAR(back.y, c.widgetPoint.y, 1e-9);
    }
}

TEST(ScreenGeometry, HeldLandscapeLeftTheHomeButtonIsOnTheLeft)
{
    ScreenGeometry g(InterfaceOrientation::LandscapeLeft, Screen, {576, 348}, 1);
    // The home button sits below the portrait screen, half way along the bezel.
    Point home = g.widgetFromDevice().apply(Point {160, 480 + ScreenGeometry::EndBezel / 2});
    EXPECT_NEAR(home.x, 24, 1e-9);
    EXPECT_NEAR(home.y, 174, 1e-9);
    // The portrait screen's top left corner is the seen screen's top right: the earpiece is on the right.
    Point corner = g.widgetFromDevice().apply(Point {0, 0});
    EXPECT_NEAR(corner.x, 528, 1e-9);
    EXPECT_NEAR(corner.y, 14, 1e-9);

    ScreenGeometry portrait(InterfaceOrientation::Portrait, Screen, {348, 576}, 1);
    Point below = portrait.widgetFromDevice().apply(Point {160, 480 + ScreenGeometry::EndBezel / 2});
    EXPECT_NEAR(below.x, 174, 1e-9);
    EXPECT_NEAR(below.y, 552, 1e-9);
}

} // namespace
