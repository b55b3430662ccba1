#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "tests/support/LocalAdNetwork.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TambrelAppDelegate;

namespace shell {
class DeviceWidget;
class Shell;
} // namespace shell

namespace ui {
class View;
class Window;
} // namespace ui

namespace testing_support {

// The real application in its real window, for end-to-end tests: the desktop shell with the
// application's own delegate (as the `tambrel` executable runs it, keys 1 to 8 on the pads), under the
// X server that scripts/test starts (xvfb-run), with the local ad network in this process (the
// client's deployment values point at it) and the desktop's handlers of the URL schemes the
// application opens replaced by a recorder in this test's own XDG folders, so nothing real is
// launched. Sounds are mixed on the test's manual clock (no sound device).
//
// The test drives it as a user would, with real pointer and keyboard events (xdotool, through the X
// server), and checks it from the X server's pixels, the network's request record and the recorded
// URL launches. Points are those of the screen as the user sees it (the landscape 480 × 320 points
// the pads live in); window points (the window's portrait coordinates, where the banner and the modal
// presentations live) convert with seenPoint().
//
// The clock is the test's manual clock: animations and timers move only with advance(); network and
// window events arrive while the test waits (waitUntil and the wait functions). Everything waits at
// most Patience real seconds. One per test, on the test's thread; construction fails the test (and
// stops it) when the window cannot open.
//
//     testing_support::AppWindow app;
//     ASSERT_TRUE(app.click(padCentre(6)));
//     ASSERT_TRUE(app.waitUntil([&] { return app.showsExpectedScreen(); }));
//     ASSERT_TRUE(app.network().waitForRequest("/ad_source.php"));
class AppWindow {
public:
    static constexpr double Patience = 20;

    // `publisherId` is the one the application sends in place of its own: an ad of the network's
    // choosing ("ad-<id>", see LocalAdNetwork::publisherIdForAd) or a fault ("fault-404" keeps the
    // banner away for the whole run). Without it the application asks as it does in real use.
    explicit AppWindow(std::optional<std::string> publisherId = std::nullopt);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    shell::Shell& shell() { return *m_shell; }
    shell::DeviceWidget& device();
    TambrelAppDelegate& delegate() { return *m_delegate; }
    // The application's key window.
    ui::Window& window();
    LocalAdNetwork& network() { return m_network; }
    // Pixels of the screen's picture per point.
    double renderScale();

    // Spins the main loop (the clock does not move) until `done` answers true, asking at least every
    // 20 ms of real time; false when Patience (or `realSeconds`) passed first.
    static bool waitUntil(const std::function<bool()>& done, double realSeconds = Patience);
    // Moves the manual clock `seconds` forward in steps of a display frame (1/60 s), letting the window
    // draw each step: animations play as the user would see them.
    void advance(double seconds);

    // Coordinates: a window point as seen, the centre of a view as seen, a seen point on the X
    // server's root window (its pixels).
    graphics::Point seenPoint(graphics::Point windowPoint);
    graphics::Point seenCentre(const ui::View& view);
    graphics::Point rootPoint(graphics::Point seen);

    // Real input through the X server. Each waits for xdotool to finish and says whether it succeeded;
    // what the application makes of the event arrives while the test waits afterwards.
    bool click(graphics::Point seen);
    bool press(graphics::Point seen);
    bool moveTo(graphics::Point seen);
    bool release();
    // Keys as xdotool names them ("3", "Escape", "ctrl+q"), pressed and released, with the pointer over
    // the window (keys go to the window under the pointer).
    bool key(const std::string& keys);
    bool xdotool(std::vector<std::string> arguments);

    // What the X server shows of the device's screen, one pixel per device pixel; null when it cannot
    // be read.
    graphics::ImagePtr snapshot();
    // The screen as the application draws it now (the compositor's picture of the key window).
    graphics::ImagePtr expectedScreen();
    // Whether the X server shows what the application draws, over `seen` (everything by default).
    bool showsExpectedScreen(graphics::Rect seen = {0, 0, 480, 320});
    // Mean difference per colour channel (0 to 255) of two screen pictures over `seen`.
    double difference(const graphics::Image& a, const graphics::Image& b, graphics::Rect seen);
    // The colour (0xRRGGBB) of a picture of the screen at a seen point.
    std::uint32_t pixel(const graphics::Image& picture, graphics::Point seen);

    // URLs handed to the desktop (Application::openURL through GIO) and received by the recording
    // handler, one entry per launch, each the handler's single argument; in no particular order.
    std::vector<std::string> launchedURLs() const;
    bool waitForLaunchedURL(const std::string& url);

private:
    void registerRecordingHandlers();

    std::filesystem::path m_launches;
    LocalAdNetwork m_network;
    std::shared_ptr<TambrelAppDelegate> m_delegate;
    std::unique_ptr<shell::Shell> m_shell;
    bool m_xdotoolRan = false;
};

} // namespace testing_support
