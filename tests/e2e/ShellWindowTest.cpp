// The real window under an X server (xvfb-run in scripts/test), driven with real pointer and keyboard
// events from xdotool and checked from the X server's own pixels.

#include "app/MainViewController.h"
#include "app/TambrelAppDelegate.h"
#include "platform/audio/SoundData.h"
#include "platform/audio/SystemSounds.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/shell/DeviceWidget.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

#include "tests/support/AppWindow.h"

#include <gtest/gtest.h>

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using graphics::Point;
using graphics::Rect;

namespace {

// Pads are numbered from 1 but stored from index 0, so pad 6 reads Pads[5]; the result is the
// centre of that pad's frame in window points.
Point padCentre(int pad)
{
    return MainViewController::Pads[std::size_t(pad - 1)].frame.center();
}

class ShellWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The idle picture is taken before any step of a test and serves as the baseline that
        // pressed and released screens are compared against.
        idle = app.snapshot();
        ASSERT_TRUE(idle);
    }

    MainViewController& screen() { return *app.delegate().mainViewController(); }
    // An overlay counts as shown only when it exists and sits in a view tree; soundPressed may
    // hand back null, which reads as not shown.
    static bool isShown(ui::ImageView* overlay) { return overlay && overlay->superview(); }
    static bool waitUntil(const std::function<bool()>& done)
    {
        return testing_support::AppWindow::waitUntil(done);
    }

    // No banner of the application's own: its first ad fails.
    testing_support::AppWindow app {
        testing_support::LocalAdNetwork::publisherIdFor(adnetwork::FaultMode::NotFound)};
    graphics::ImagePtr idle;
};

TEST_F(ShellWindowTest, AClickOnPadSixShowsThePressedPictureAndPlaysSoundSix)
{
    // Before anything is pressed, the X server's picture of the whole 480 by 320 screen must match
    // what the application expects to draw.
    EXPECT_LT(app.difference(*idle, *app.expectedScreen(), {0, 0, 480, 320}), 2);
    // Capture starts before the press, so the captured mix begins with whatever the press starts
    // playing.
    audio::SystemSounds::shared().startCapture();

    ASSERT_TRUE(app.press(padCentre(6)));
    ASSERT_TRUE(waitUntil([&] { return isShown(screen().soundPressed(6)); }));
    ASSERT_TRUE(waitUntil([&] { return app.showsExpectedScreen(); }));
    auto pressed = app.snapshot();
    Rect pad6 = MainViewController::Pads[5].frame;
    // Pad 6 must differ clearly from idle, while every other pad must stay all but identical, so
    // the pressed picture lands only on the pad that was hit.
    EXPECT_GT(app.difference(*pressed, *idle, pad6), 10) << "pad 6 looks the same pressed";
    for (int pad : {1, 2, 3, 4, 5, 7, 8})
        EXPECT_LT(app.difference(*pressed, *idle, MainViewController::Pads[std::size_t(pad - 1)].frame), 1)
            << pad;

    // What was played is Sound6 from its first sample.
    foundation::RunLoop::main().advanceBy(0.5);
    auto path = foundation::Bundle::pathForResource("Sound6", "wav");
    ASSERT_TRUE(path);
    auto sound6 = audio::SoundData::loadWAV(*path);
    ASSERT_TRUE(sound6);
    auto& mix = audio::SystemSounds::shared().capturedSamples();
    // After half a second the capture holds SampleRate / 2 frames of Channels interleaved samples
    // each, and these are compared with the start of Sound6's own samples.
    ASSERT_EQ(mix.size(), std::size_t(audio::SampleRate / 2 * audio::Channels));
    EXPECT_TRUE(std::equal(mix.begin(), mix.end(), sound6->samples().begin()));

    ASSERT_TRUE(app.release());
    ASSERT_TRUE(waitUntil([&] { return !isShown(screen().soundPressed(6)); }));
    ASSERT_TRUE(waitUntil([&] { return app.showsExpectedScreen(); }));
    // Once released, the whole screen returns to the idle picture.
    EXPECT_LT(app.difference(*app.snapshot(), *idle, {0, 0, 480, 320}), 1);
}

TEST_F(ShellWindowTest, AResizedWindowKeepsTheDevicesShapeAndWhereClicksLand)
{
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(app.shell().window()));
    // The resize goes through the X window id so that the window manager path is exercised, not a
    // GTK call on the widget.
    ASSERT_TRUE(app.xdotool({"windowsize", std::to_string(gdk_x11_surface_get_xid(surface)), "700", "700"}));
    ASSERT_TRUE(waitUntil([&] { return gtk_widget_get_width(app.device().widget()) == 700; }));
    shell::ScreenGeometry layout = app.device().geometry();
    EXPECT_EQ(layout.textureWidth(), 583); // 700 / 576 pixels a point, letterboxed above and below
    EXPECT_EQ(layout.textureHeight(), 389);

    // After the resize, the press at pad 3's centre must still reach pad 3, so clicks are mapped
    // through the new letterboxed geometry.
    ASSERT_TRUE(app.press(padCentre(3)));
    ASSERT_TRUE(waitUntil([&] { return isShown(screen().soundPressed(3)); }));
    EXPECT_TRUE(waitUntil([&] { return app.showsExpectedScreen(); }));
    ASSERT_TRUE(app.release());
    ASSERT_TRUE(waitUntil([&] { return !isShown(screen().soundPressed(3)); }));
}

TEST_F(ShellWindowTest, DraggingOutOfTheWindowCancelsTheTouch)
{
    ui::Application& application = ui::Application::shared();
    ASSERT_TRUE(app.press(padCentre(2)));
    ASSERT_TRUE(waitUntil([&] { return application.isFingerDown(1); }));
    ASSERT_TRUE(app.moveTo({300, 160}));
    EXPECT_TRUE(application.isFingerDown(1)); // still inside
    // Beyond the window's right edge.
    int outside = gtk_widget_get_width(GTK_WIDGET(app.shell().window())) + 40;
    // rootPoint converts a window point to root-window coordinates; adding the window's width plus
    // 40 puts the pointer 40 pixels past the right edge at the same height.
    Point root = app.rootPoint({0, 160});
    ASSERT_TRUE(app.xdotool(
        {"mousemove", std::to_string(std::lround(root.x) + outside), std::to_string(std::lround(root.y))}));
    // Leaving the window ends finger 1 without any release event.
    EXPECT_TRUE(waitUntil([&] { return !application.isFingerDown(1); }));
    ASSERT_TRUE(app.release());
    // Only the press started a sound; neither the cancel nor the later release started another.
    EXPECT_EQ(audio::SystemSounds::shared().mixer().startCount(), 1u);
}

TEST_F(ShellWindowTest, DigitsPressThePadsEscapeClosesTheModalAndControlQQuits)
{
    // Keyboard input goes to the window under the pointer.
    ASSERT_TRUE(app.moveTo({10, 10}));
    // The digit key drives pad 3 just as a pointer press does.
    ASSERT_TRUE(app.xdotool({"keydown", "3"}));
    ASSERT_TRUE(waitUntil([&] { return isShown(screen().soundPressed(3)); }));
    ASSERT_TRUE(app.xdotool({"keyup", "3"}));
    ASSERT_TRUE(waitUntil([&] { return !isShown(screen().soundPressed(3)); }));
    EXPECT_EQ(audio::SystemSounds::shared().mixer().startCount(), 1u);

    int dismissed = 0;
    // The dismissal callback is kept registered through the value held in modal; Escape should
    // call it exactly once.
    auto modal = ui::Application::shared().registerModal([&] { ++dismissed; });
    ASSERT_TRUE(app.key("Escape"));
    EXPECT_TRUE(waitUntil([&] { return dismissed == 1; }));

    // Checking hasQuit beforehand shows that it is the ctrl+q key that makes it true.
    EXPECT_FALSE(app.shell().hasQuit());
    ASSERT_TRUE(app.key("ctrl+q"));
    EXPECT_TRUE(waitUntil([&] { return app.shell().hasQuit(); }));
}

TEST_F(ShellWindowTest, TheApplicationsURLsGoToTheDesktopHandlerAsOneArgument)
{
    // The URL carries &, ; and $( ) characters; the launched URL must equal absoluteString
    // exactly, so it reaches the handler as a single unchanged argument.
    auto url = foundation::URL::fromString("http://www.video.example.com/watch?v=roast&t=1;x=$(echo)");
    ASSERT_TRUE(url);
    EXPECT_TRUE(ui::Application::shared().openURL(*url));
    EXPECT_TRUE(app.waitForLaunchedURL(url->absoluteString()));

    auto nobody = foundation::URL::fromString("x-tambrel-nobody:call?n=1");
    ASSERT_TRUE(nobody);
    foundation::LogCapture log;
    EXPECT_FALSE(ui::Application::shared().openURL(*nobody));
    // Exactly two lines are logged: the application's hand-off line and a shell line checked only
    // by its prefix, since rfind at 0 matches only at the start.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "application: handing x-tambrel-nobody:call?n=1 to the desktop");
    EXPECT_EQ(log.lines()[1].rfind("shell: no application opens", 0), 0u);
    // The launched list holds only the first URL, because a URL that no application opens is never
    // recorded as launched.
    EXPECT_EQ(app.launchedURLs(), (std::vector<std::string> {url->absoluteString()}));
}

} // namespace
