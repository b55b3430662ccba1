// The real window under an X server (xvfb-run in scripts/test), driven with real pointer and keyboard
// events from xdotool and checked from the X server's own pixels.

#include "app/MainViewController.h"
#include "app/TambrelAppDelegate.h"
#include "platform/audio/SoundData.h"
#include "platform/audio/SystemSounds.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/shell/DeviceWidget.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Compositor.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using graphics::Point;
using graphics::Rect;
using testing_support::waitUntil;

namespace {

constexpr double Patience = 20; // real seconds for anything the X server or xdotool has to do

Point padCentre(int pad)
{
    return MainViewController::Pads[std::size_t(pad - 1)].frame.center();
}

// Mean difference per colour channel (0 to 255) of two pictures of the screen over `seen` (points).
double difference(const graphics::Image& a, const graphics::Image& b, Rect seen, double scale)
{
    int left = int(seen.minX() * scale), top = int(seen.minY() * scale);
    int right = std::min({int(seen.maxX() * scale), a.pixelWidth(), b.pixelWidth()});
    int bottom = std::min({int(seen.maxY() * scale), a.pixelHeight(), b.pixelHeight()});
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    double sum = 0;
    long count = 0;
    for (int y = top; y < bottom; ++y) {
        auto* rowA = reinterpret_cast<const std::uint32_t*>(
            cairo_image_surface_get_data(a.surface()) + y * cairo_image_surface_get_stride(a.surface()));
        auto* rowB = reinterpret_cast<const std::uint32_t*>(
            cairo_image_surface_get_data(b.surface()) + y * cairo_image_surface_get_stride(b.surface()));
        for (int x = left; x < right; ++x) {
            for (int shift : {0, 8, 16})
                sum += std::abs(int((rowA[x] >> shift) & 0xff) - int((rowB[x] >> shift) & 0xff));
            count += 3;
        }
    }
    return count ? sum / double(count) : 255;
}

std::uint32_t pixel(const graphics::Image& image, Point seen, double scale)
{
    cairo_surface_flush(image.surface());
    auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image.surface())
        + int(seen.y * scale) * cairo_image_surface_get_stride(image.surface()));
    return row[int(seen.x * scale)] & 0xffffff;
}

class ShellWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("TAMBREL_RESOURCES_DIR", TAMBREL_SOURCE_RESOURCES, 1);
        setenv("GTK_A11Y", "none", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        // No ads in these tests: the ad network's address is unusable, so the first ad fails at once
        // and the banner never shows.
        setenv("RAVUD_AD_SERVER", "none:", 1);
        setenv("RAVUD_STATIC_SERVER", "none:", 1);
        // The sound is mixed on the test's manual clock and kept, so that it can be compared.
        auto& sounds = audio::SystemSounds::shared();
        sounds.useClockOutput();
        sounds.startCapture();

        shell::ShellOptions options;
        for (int pad = 1; pad <= MainViewController::PadCount; ++pad)
            options.keyTouches.push_back({char32_t(U'0' + pad), padCentre(pad)});
        shell = shell::Shell::create(options);
        ASSERT_TRUE(shell) << "no display to open: run the window tests under xvfb-run";
        delegate = std::make_shared<TambrelAppDelegate>();
        shell->launch(delegate);
        ASSERT_TRUE(waitUntil([&] { return device().framesShown() > 0; }, Patience));
        idle = screenSnapshot();
    }

    void TearDown() override
    {
        if (xdotoolRan)
            xdotool({"mouseup", "1"}); // never leave the X server's button pressed for the next test
        shell = nullptr;
        delegate = nullptr;
        ui::Application::shared().terminate();
        audio::SystemSounds::shared().reset();
    }

    shell::DeviceWidget& device() { return shell->device(); }
    MainViewController& screen() { return *delegate->mainViewController(); }
    double renderScale() { return device().geometry().renderScale(); }

    GdkSurface* surface() { return gtk_native_get_surface(GTK_NATIVE(shell->window())); }
    ::Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface())); }

    // A point of the seen screen on the X server's root window, in its pixels.
    Point rootPoint(Point seen)
    {
        Point inWidget = device().geometry().widgetPointFromSeen(seen);
        GtkWidget* top = GTK_WIDGET(shell->window());
        graphene_point_t from = GRAPHENE_POINT_INIT(float(inWidget.x), float(inWidget.y));
        graphene_point_t inWindow;
        EXPECT_TRUE(gtk_widget_compute_point(device().widget(), top, &from, &inWindow));
        double offsetX = 0, offsetY = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(shell->window()), &offsetX, &offsetY);
        int rootX = 0, rootY = 0;
        ::Window child;
        XTranslateCoordinates(xDisplay(), gdk_x11_surface_get_xid(surface()), DefaultRootWindow(xDisplay()),
            0, 0, &rootX, &rootY, &child);
        int f = gdk_surface_get_scale_factor(surface());
        return {rootX + (inWindow.x + offsetX) * f, rootY + (inWindow.y + offsetY) * f};
    }

    // What the X server shows of the device's screen, one pixel per device pixel.
    graphics::ImagePtr screenSnapshot()
    {
        shell::ScreenGeometry layout = device().geometry();
        Point origin = rootPoint({0, 0});
        XImage* image = XGetImage(xDisplay(), DefaultRootWindow(xDisplay()), int(std::lround(origin.x)),
            int(std::lround(origin.y)), unsigned(layout.textureWidth()), unsigned(layout.textureHeight()),
            AllPlanes, ZPixmap);
        if (!image)
            return nullptr;
        cairo_surface_t* surface
            = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layout.textureWidth(), layout.textureHeight());
        unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < layout.textureHeight(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            for (int x = 0; x < layout.textureWidth(); ++x)
                row[x] = std::uint32_t(XGetPixel(image, x, y)) | 0xff000000u;
        }
        cairo_surface_mark_dirty(surface);
        XDestroyImage(image);
        auto picture = graphics::Image::fromSurface(surface);
        cairo_surface_destroy(surface);
        return picture;
    }

    // The screen as the application draws it now, at the window's scale.
    graphics::ImagePtr expectedScreen()
    {
        return ui::Compositor::renderView(*screen().mainView(), renderScale());
    }

    bool showsExpectedScreen()
    {
        auto shown = screenSnapshot();
        return shown && difference(*shown, *expectedScreen(), {0, 0, 480, 320}, renderScale()) < 2;
    }

    // Runs xdotool with `arguments` and waits for it to finish; true when it succeeded.
    bool xdotool(std::vector<std::string> arguments)
    {
        xdotoolRan = true;
        arguments.insert(arguments.begin(), "xdotool");
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        struct Outcome {
            bool done = false;
            int status = -1;
        };
        // Shared with the child watch, which may outlive a wait that gave up.
        auto outcome = std::make_shared<Outcome>();
        GPid pid;
        GError* error = nullptr;
        if (!g_spawn_async(nullptr, argv.data(), nullptr,
                GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid,
                &error)) {
            ADD_FAILURE() << "xdotool: " << error->message;
            g_error_free(error);
            return false;
        }
        g_child_watch_add_full(
            G_PRIORITY_DEFAULT, pid,
            [](GPid child, gint status, gpointer data) {
                g_spawn_close_pid(child);
                auto& finished = **static_cast<std::shared_ptr<Outcome>*>(data);
                finished.status = status;
                finished.done = true;
            },
            new std::shared_ptr<Outcome>(outcome),
            [](gpointer data) { delete static_cast<std::shared_ptr<Outcome>*>(data); });
        return waitUntil([&] { return outcome->done; }, Patience)
            && g_spawn_check_wait_status(outcome->status, nullptr);
    }

    std::vector<std::string> at(Point seen)
    {
        Point root = rootPoint(seen);
        return {std::to_string(std::lround(root.x)), std::to_string(std::lround(root.y))};
    }
    std::vector<std::string> command(std::vector<std::string> first, const std::vector<std::string>& more)
    {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    }

    bool isShown(ui::ImageView* overlay) { return overlay && overlay->superview(); }

    std::unique_ptr<shell::Shell> shell;
    std::shared_ptr<TambrelAppDelegate> delegate;
    graphics::ImagePtr idle;
    bool xdotoolRan = false;
};

TEST_F(ShellWindowTest, AClickOnPadSixShowsThePressedPictureAndPlaysSoundSix)
{
    ASSERT_TRUE(idle);
    EXPECT_LT(difference(*idle, *expectedScreen(), {0, 0, 480, 320}, renderScale()), 2);

    ASSERT_TRUE(xdotool(command(command({"mousemove"}, at(padCentre(6))), {"mousedown", "1"})));
    ASSERT_TRUE(waitUntil([&] { return isShown(screen().soundPressed(6)); }, Patience));
    ASSERT_TRUE(waitUntil([&] { return showsExpectedScreen(); }, Patience));
    auto pressed = screenSnapshot();
    Rect pad6 = MainViewController::Pads[5].frame;
    EXPECT_GT(difference(*pressed, *idle, pad6, renderScale()), 10) << "pad 6 looks the same pressed";
    for (int pad : {1, 2, 3, 4, 5, 7, 8})
        EXPECT_LT(
            difference(*pressed, *idle, MainViewController::Pads[std::size_t(pad - 1)].frame, renderScale()),
            1)
            << pad;

    // What was played is Sound6 from its first sample.
    foundation::RunLoop::main().advanceBy(0.5);
    auto path = foundation::Bundle::pathForResource("Sound6", "wav");
    ASSERT_TRUE(path);
    auto sound6 = audio::SoundData::loadWAV(*path);
    ASSERT_TRUE(sound6);
    auto& mix = audio::SystemSounds::shared().capturedSamples();
    ASSERT_EQ(mix.size(), std::size_t(audio::SampleRate / 2 * audio::Channels));
    EXPECT_TRUE(std::equal(mix.begin(), mix.end(), sound6->samples().begin()));

    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(waitUntil([&] { return !isShown(screen().soundPressed(6)); }, Patience));
    ASSERT_TRUE(waitUntil([&] { return showsExpectedScreen(); }, Patience));
    EXPECT_LT(difference(*screenSnapshot(), *idle, {0, 0, 480, 320}, renderScale()), 1);
}

TEST_F(ShellWindowTest, AResizedWindowKeepsTheDevicesShapeAndWhereClicksLand)
{
    Window xid = gdk_x11_surface_get_xid(surface());
    ASSERT_TRUE(xdotool({"windowsize", std::to_string(xid), "700", "700"}));
    ASSERT_TRUE(waitUntil([&] { return gtk_widget_get_width(device().widget()) == 700; }, Patience));
    shell::ScreenGeometry layout = device().geometry();
    EXPECT_EQ(layout.textureWidth(), 583); // 700 / 576 pixels a point, letterboxed above and below
    EXPECT_EQ(layout.textureHeight(), 389);

    ASSERT_TRUE(xdotool(command(command({"mousemove"}, at(padCentre(3))), {"mousedown", "1"})));
    ASSERT_TRUE(waitUntil([&] { return isShown(screen().soundPressed(3)); }, Patience));
    EXPECT_TRUE(waitUntil([&] { return showsExpectedScreen(); }, Patience));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(waitUntil([&] { return !isShown(screen().soundPressed(3)); }, Patience));
}

TEST_F(ShellWindowTest, DraggingOutOfTheWindowCancelsTheTouch)
{
    ui::Application& app = ui::Application::shared();
    ASSERT_TRUE(xdotool(command(command({"mousemove"}, at(padCentre(2))), {"mousedown", "1"})));
    ASSERT_TRUE(waitUntil([&] { return app.isFingerDown(1); }, Patience));
    ASSERT_TRUE(xdotool(command({"mousemove"}, at({300, 160}))));
    EXPECT_TRUE(app.isFingerDown(1)); // still inside
    // Beyond the window's right edge.
    int outside = gtk_widget_get_width(GTK_WIDGET(shell->window())) + 40;
    Point root = rootPoint({0, 160});
    ASSERT_TRUE(xdotool(
        {"mousemove", std::to_string(std::lround(root.x) + outside), std::to_string(std::lround(root.y))}));
    EXPECT_TRUE(waitUntil([&] { return !app.isFingerDown(1); }, Patience));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_EQ(audio::SystemSounds::shared().mixer().startCount(), 1u);
}

TEST_F(ShellWindowTest, DigitsPressThePadsEscapeClosesTheModalAndControlQQuits)
{
    // Keyboard input goes to the window under the pointer.
    ASSERT_TRUE(xdotool(command({"mousemove"}, at({10, 10}))));
    ASSERT_TRUE(xdotool({"keydown", "3"}));
    ASSERT_TRUE(waitUntil([&] { return isShown(screen().soundPressed(3)); }, Patience));
    ASSERT_TRUE(xdotool({"keyup", "3"}));
    ASSERT_TRUE(waitUntil([&] { return !isShown(screen().soundPressed(3)); }, Patience));
    EXPECT_EQ(audio::SystemSounds::shared().mixer().startCount(), 1u);

    int dismissed = 0;
    auto modal = ui::Application::shared().registerModal([&] { ++dismissed; });
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitUntil([&] { return dismissed == 1; }, Patience));

    EXPECT_FALSE(shell->hasQuit());
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    EXPECT_TRUE(waitUntil([&] { return shell->hasQuit(); }, Patience));
}

TEST_F(ShellWindowTest, OverlaysStandAtTheirViewsPlaceTurnedFadedAndClipped)
{
    GtkWidget* red = gtk_drawing_area_new();
    gtk_drawing_area_set_draw_func(
        GTK_DRAWING_AREA(red),
        [](GtkDrawingArea*, cairo_t* cairo, int, int, gpointer) {
            cairo_set_source_rgb(cairo, 1, 0, 0);
            cairo_paint(cairo);
        },
        nullptr, nullptr);
    // The banner's place along the bottom of the portrait window is the left edge of the landscape screen.
    device().addOverlay(red, {{0, 432, 320, 48}, 1, std::nullopt});
    auto isRed = [](std::uint32_t rgb) { return rgb == 0xff0000; };
    ASSERT_TRUE(waitUntil(
        [&] {
            auto shown = screenSnapshot();
            return isRed(pixel(*shown, {24, 160}, renderScale()))
                && isRed(pixel(*shown, {2, 2}, renderScale()))
                && isRed(pixel(*shown, {46, 318}, renderScale()));
        },
        Patience));
    auto shown = screenSnapshot();
    EXPECT_EQ(pixel(*shown, {50, 160}, renderScale()), pixel(*idle, {50, 160}, renderScale()));

    // Half transparent, and only the part of the window below y 456 (the left 24 points seen).
    device().placeOverlay(red, {{0, 432, 320, 48}, 0.5, Rect {0, 456, 320, 24}});
    Point inside {12, 160}, clipped {36, 160};
    ASSERT_TRUE(waitUntil(
        [&] {
            auto now = screenSnapshot();
            return pixel(*now, clipped, renderScale()) == pixel(*idle, clipped, renderScale())
                && !isRed(pixel(*now, inside, renderScale()));
        },
        Patience));
    std::uint32_t blended = pixel(*screenSnapshot(), inside, renderScale());
    std::uint32_t under = pixel(*idle, inside, renderScale());
    EXPECT_NEAR(int(blended >> 16), (255 + int(under >> 16)) / 2, 3);
    EXPECT_NEAR(int(blended & 0xff), int(under & 0xff) / 2, 3);

    device().removeOverlay(red);
    EXPECT_TRUE(
        waitUntil([&] { return pixel(*screenSnapshot(), inside, renderScale()) == under; }, Patience));
}

TEST_F(ShellWindowTest, TheApplicationsURLsGoToTheDesktop)
{
    auto url = foundation::URL::fromString("x-tambrel-nobody:call?n=1");
    ASSERT_TRUE(url);
    foundation::LogCapture log;
    EXPECT_FALSE(ui::Application::shared().openURL(*url));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("shell: no application opens", 0), 0u);
}

} // namespace
