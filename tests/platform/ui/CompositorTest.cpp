/*
 * Exercises the compositor against real windows and views and reads the results back as raw cairo
 * ARGB32 pixels. Each test builds a view tree, makes the window key and visible when the screen
 * matters, then calls renderScreen, renderView, shownPlacement or renderScreenAbove and checks
 * chosen pixels or rectangles. Animations are driven by advancing the main run loop by fixed
 * seconds, so the presentation values at each check are exact. The fixture terminates the shared
 * application after every test.
 */
#include "platform/ui/Compositor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Display.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cairo.h>

using namespace ui;
using graphics::Rect;

namespace {

// Finds row y by adding y strides to the surface data, since a stride may be wider than width × 4
// bytes, then indexes x in 32-bit units. Nothing checks bounds, so callers must stay inside the
// image. Values are cairo ARGB32, premultiplied, read as 0xAARRGGBB in a native integer.
std::uint32_t pixel(const graphics::Image& image, int x, int y)
{
    cairo_surface_t* surface = image.surface();
    auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// Paints itself red and counts how often it is asked to.
class CountingView : public View {
public:
    using View::View;
    int draws = 0;
    // Fills the whole requested rectangle red so every draw shows, and counts it so a test can
    // tell a cached layer from a repaint.
    void draw(graphics::GraphicsContext& context, const Rect& rect) override
    {
        ++draws;
        context.setFillColor({1, 0, 0, 1});
        context.fillRect(rect);
    }
};

// Paints a fresh ARGB32 surface with one opaque colour. The cairo context and this function's
// surface reference are released before returning, and the image from fromSurface is what the
// caller keeps.
graphics::ImagePtr solid(int width, int height, double r, double g, double b)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, r, g, b);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    auto image = graphics::Image::fromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

class LandscapeController : public ViewController {
public:
    // Only LandscapeLeft is accepted, and the tests below expect a window showing this
    // controller's view to render as a 480 × 320 landscape screen.
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override
    {
        return orientation == InterfaceOrientation::LandscapeLeft;
    }
};

class CompositorTest : public testing::Test {
protected:
    // The application is terminated after each test, and the tests rely on this to start without
    // an earlier key window or animation.
    void TearDown() override { Application::shared().terminate(); }
};

TEST_F(CompositorTest, DrawingIsCachedWhileTheLayerMovesAndFades)
{
    auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
    auto view = std::make_shared<CountingView>(Rect {0, 0, 20, 20});
    window->addSubview(view);
    window->makeKeyAndVisible();
    // The first render draws the view once into its layer. Scale 1 means one pixel per point.
    Compositor::renderScreen(*window, 1);
    EXPECT_EQ(view->draws, 1);

    View::beginAnimations("move");
    view->setCenter({200, 200});
    view->setAlpha(0.5);
    View::commitAnimations();
    // Each frame renders at scale 2 and then at scale 1. The draw count staying at 1 afterwards
    // shows that the move, the fade and the change of scale all reuse the cached drawing.
    for (int frame = 0; frame < 5; ++frame) {
        foundation::RunLoop::main().advanceBy(0.05);
        Compositor::renderScreen(*window, 2);
        Compositor::renderScreen(*window, 1);
    }
    EXPECT_EQ(view->draws, 1);
    auto shown = Compositor::renderScreen(*window, 1);
    // After the animation the centre is 200,200, so this pixel lies inside the 20 × 20 view. Red
    // at alpha 0.5 over black gives a red byte of 0x80, and the black below keeps the pixel fully
    // opaque.
    EXPECT_EQ(pixel(*shown, 200, 200), 0xFF800000u); // half-transparent red over black

    // setNeedsDisplay asks the display for a frame. The render below uses up that request and
    // repaints exactly once.
    view->setNeedsDisplay();
    EXPECT_TRUE(Display::shared().needsFrame());
    Compositor::renderScreen(*window, 1);
    EXPECT_FALSE(Display::shared().needsFrame());
    EXPECT_EQ(view->draws, 2);
    view->setFrame({0, 0, 30, 30}); // a new size is drawn anew
    Compositor::renderScreen(*window, 1);
    EXPECT_EQ(view->draws, 3);
}

TEST_F(CompositorTest, ScreenshotsShowTheLandscapeScreenWithWindowViewsAlongTheLeftEdge)
{
    auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
    auto controller = std::make_shared<LandscapeController>();
    auto screen = std::make_shared<View>(Rect {0, 0, 320, 480});
    screen->setBackgroundColor(graphics::Color {0, 0, 1, 1});
    auto marker = std::make_shared<ImageView>(solid(10, 10, 0, 1, 0));
    marker->setFrame({0, 0, 10, 10}); // top left of the landscape screen
    screen->addSubview(marker);
    controller->setView(screen);
    window->addSubview(screen);
    auto banner = std::make_shared<View>(Rect {0, 432, 320, 48});
    banner->setBackgroundColor(graphics::Color {1, 0, 0, 1});
    banner->setAlpha(0.5);
    window->addSubview(banner);
    window->makeKeyAndVisible();

    // The screenshot takes the orientation the user sees. It is 480 × 320 because the controller
    // turns the screen to LandscapeLeft.
    auto shot = Compositor::renderScreen(*window, 1);
    ASSERT_EQ(shot->size(), (graphics::Size {480, 320}));
    // The mask keeps only red and green. Half red over green gives 0x80 red and 0x7F green,
    // because the banner also covers the marker's corner.
    EXPECT_EQ(pixel(*shot, 2, 2) & 0x00FFFF00u, 0x00807F00u); // the green marker under the half red banner
    EXPECT_EQ(pixel(*shot, 12, 100), 0xFF80007Fu); // blue under half red
    // The banner is 48 points tall in window coordinates and becomes 48 columns wide once turned.
    // Column 47 is its last column, and column 48 at the next line is plain blue.
    EXPECT_EQ(pixel(*shot, 47, 319), 0xFF80007Fu); // the banner is 48 wide along the left edge
    EXPECT_EQ(pixel(*shot, 48, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(*shot, 479, 319), 0xFF0000FFu);

    // At scale 2 every length doubles, so the banner ends at pixel column 96. Column 95 is banner
    // over blue and column 100 is plain blue.
    auto doubled = Compositor::renderScreen(*window, 2);
    EXPECT_EQ(doubled->size(), (graphics::Size {960, 640}));
    EXPECT_EQ(pixel(*doubled, 100, 20) & 0x00FFFFFFu, 0x0000FFu);
    EXPECT_EQ(pixel(*doubled, 95, 20) & 0x00FFFFFFu, 0x80007Fu);
}

TEST_F(CompositorTest, RendersAViewAloneWithTheAnimatedValues)
{
    auto parent = std::make_shared<View>(Rect {0, 0, 40, 20});
    auto child = std::make_shared<View>(Rect {0, 0, 10, 20});
    child->setBackgroundColor(graphics::Color {1, 1, 1, 1});
    parent->addSubview(child);
    View::beginAnimations("slide");
    View::setAnimationCurve(AnimationCurve::Linear);
    View::setAnimationDuration(1);
    child->setCenter({35, 10});
    View::commitAnimations();
    // The child moves linearly over 1 s with its centre going from 5 to 35. At 0.5 s the centre is
    // 20, so the child covers x 15 to 25. Pixels 4 and 25 stay transparent, and pixels 15 and 24
    // are white.
    foundation::RunLoop::main().advanceBy(0.5);
    // The parent is rendered with no window, and the picture still shows the child at its
    // presentation position.
    auto picture = Compositor::renderView(*parent, 1);
    EXPECT_EQ(pixel(*picture, 4, 10), 0u);
    EXPECT_EQ(pixel(*picture, 15, 10), 0xFFFFFFFFu); // halfway from x 0..10 to x 30..40
    EXPECT_EQ(pixel(*picture, 24, 10), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(*picture, 25, 10), 0u);
}

TEST_F(CompositorTest, AViewsShownPlacementIsWhereTheCompositorDrawsIt)
{
    auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
    auto controller = std::make_shared<LandscapeController>();
    controller->setView(std::make_shared<View>(Rect {0, 0, 320, 480}));
    window->addSubview(controller->view());
    auto panel = std::make_shared<View>(Rect {0, 20, 320, 460});
    panel->setAlpha(0.8);
    panel->setClipsToBounds(true);
    window->addSubview(panel);
    auto view = std::make_shared<View>(Rect {10, 30, 100, 50});
    view->setAlpha(0.5);
    panel->addSubview(view);

    // Outside a window, nothing is shown.
    EXPECT_FALSE(Compositor::shownPlacement(*view));
    window->makeKeyAndVisible();
    EXPECT_EQ(
        Compositor::shownPlacement(*view), (ShownPlacement {{10, 50, 100, 50}, 0.4, Rect {0, 20, 320, 460}}));
    EXPECT_EQ(Compositor::shownPlacement(*panel), (ShownPlacement {{0, 20, 320, 460}, 0.8, std::nullopt}));

    // Inside the turned landscape screen: the bounding box in the window's coordinates.
    auto turned = std::make_shared<View>(Rect {40, 10, 200, 100});
    controller->view()->addSubview(turned);
    // convertRectTo with nullptr gives window coordinates. The size is expected to swap to 100 ×
    // 200 because the landscape screen is turned.
    Rect expected = controller->view()->convertRectTo(turned->frame(), nullptr);
    auto placement = Compositor::shownPlacement(*turned);
    ASSERT_TRUE(placement);
    EXPECT_NEAR(placement->windowRect.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(placement->windowRect.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(placement->windowRect.size.width, 100, 1e-9);
    EXPECT_NEAR(placement->windowRect.size.height, 200, 1e-9);

    // Mid-animation: the presentation values of the moment.
    View::beginAnimations("slide");
    View::setAnimationDuration(1);
    View::setAnimationCurve(AnimationCurve::Linear);
    view->setFrame({10, 130, 100, 50});
    view->setAlpha(1);
    View::commitAnimations();
    foundation::RunLoop::main().advanceBy(0.25);
    placement = Compositor::shownPlacement(*view);
    ASSERT_TRUE(placement);
    // y runs linearly from 30 to 130 over 1 s, which is 55 at 0.25 s, and the panel adds 20 to
    // make 75. Alpha runs from 0.5 to 1, which is 0.625 at 0.25 s, and the panel's 0.8 multiplies
    // it.
    EXPECT_NEAR(placement->windowRect.origin.y, 75, 1e-6);
    EXPECT_NEAR(placement->opacity, 0.8 * 0.625, 1e-6);
    // The animation is run to its end so that the visibility checks below see final values.
    foundation::RunLoop::main().advanceBy(1);

    // Hidden, fully transparent or out of the window, itself or an ancestor: not shown.
    panel->setHidden(true);
    EXPECT_FALSE(Compositor::shownPlacement(*view));
    panel->setHidden(false);
    panel->setAlpha(0);
    EXPECT_FALSE(Compositor::shownPlacement(*view));
    panel->setAlpha(1);
    EXPECT_TRUE(Compositor::shownPlacement(*view));
    panel->removeFromSuperview();
    EXPECT_FALSE(Compositor::shownPlacement(*view));
}

TEST_F(CompositorTest, WhatIsDrawnAboveAViewIsRenderedAlone)
{
    auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
    window->setBackgroundColor(graphics::Color {0, 0, 1, 1});
    auto under = std::make_shared<View>(Rect {0, 0, 320, 100});
    under->setBackgroundColor(graphics::Color {0, 1, 0, 1});
    auto marked = std::make_shared<View>(Rect {0, 0, 100, 100});
    marked->setBackgroundColor(graphics::Color {1, 1, 1, 1});
    auto child = std::make_shared<View>(Rect {10, 10, 10, 10});
    child->setBackgroundColor(graphics::Color {1, 0, 0, 1});
    window->addSubview(under);
    window->addSubview(marked);
    marked->addSubview(child);
    window->makeKeyAndVisible();

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 480);
    // A new cairo image surface starts all zero, so a 0 pixel afterwards means nothing was painted
    // there. The call returns true because the marked view's child counts as above it.
    EXPECT_TRUE(Compositor::renderScreenAbove(*window, marked->layer(), surface, 1));
    auto above = graphics::Image::fromSurface(surface);
    // Only the child: the window, the view under it and the marked view itself are left out.
    EXPECT_EQ(pixel(*above, 15, 15), 0xFFFF0000u);
    EXPECT_EQ(pixel(*above, 50, 50), 0u);
    EXPECT_EQ(pixel(*above, 200, 50), 0u);
    EXPECT_EQ(pixel(*above, 200, 300), 0u);

    // A view added later is above too; with nothing above, nothing is painted.
    auto later = std::make_shared<View>(Rect {200, 200, 10, 10});
    later->setBackgroundColor(graphics::Color {1, 1, 0, 1});
    window->addSubview(later);
    cairo_surface_t* again = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 480);
    EXPECT_TRUE(Compositor::renderScreenAbove(*window, marked->layer(), again, 1));
    EXPECT_EQ(pixel(*graphics::Image::fromSurface(again), 205, 205), 0xFFFFFF00u);
    cairo_surface_t* none = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 480);
    // later is the topmost view, so nothing lies above it. The call paints nothing and reports
    // false.
    EXPECT_FALSE(Compositor::renderScreenAbove(*window, later->layer(), none, 1));
    // The three surfaces were created by this test and are released together once every check is
    // done.
    for (auto* made : {surface, again, none})
        cairo_surface_destroy(made);
}

} // namespace
