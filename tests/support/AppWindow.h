#pragma once

#include "app/TambrelAppDelegate.h"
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

namespace shell {
class DeviceWidget;
class Shell;
} // namespace shell

namespace ui {
class View;
class WebView;
class Window;
} // namespace ui

namespace testing_support {

// The application's own delegate as the window tests run it: it may send another publisher id, and
// it counts the host notices of the browser and the canvas (the application itself leaves them out,
// which changes nothing of what the ad client does).
class TestAppDelegate : public TambrelAppDelegate {
public:
    explicit TestAppDelegate(std::optional<std::string> publisherId)
        : m_publisherId(std::move(publisherId))
    {
    }

    std::optional<std::string> publisherId() override
    {
        return m_publisherId ? m_publisherId : TambrelAppDelegate::publisherId();
    }
    RaVudAnswer<> willPresentWebView() override { return ++willPresentWebViews, RaVudAnswer<> {}; }
    RaVudAnswer<> didDismissWebView() override { return ++didDismissWebViews, RaVudAnswer<> {}; }
    RaVudAnswer<> willPresentModalCanvas() override { return ++willPresentCanvases, RaVudAnswer<> {}; }
    RaVudAnswer<> didDismissModalCanvas() override { return ++didDismissCanvases, RaVudAnswer<> {}; }

    int willPresentWebViews = 0;
    int didDismissWebViews = 0;
    int willPresentCanvases = 0;
    int didDismissCanvases = 0;

private:
    std::optional<std::string> m_publisherId;
};

// The real application in its real window, for end-to-end tests: the desktop shell with the
// application's own delegate (as the `tambrel` executable runs it, keys 1 to 8 on the pads), under the
// X server that scripts/test starts (xvfb-run), with the local ad network in this process (the
// client's deployment values point at it) and the desktop's handlers of the URL schemes the
// application opens replaced by a recorder in this test's own XDG folders, so nothing real is
// launched, and the web engine's pages of other hosts fetched through the network as its proxy (it
// answers them with stand-ins), so nothing leaves the machine. Sounds are mixed on the test's manual clock
// (no sound device).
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
    // The modal presentations' timings: the backdrop grows in 0.5 s and the content fades in in
    // 0.2 s; the same back. A little more, so that the last animation surely ends.
    static constexpr double PresentationTime = 0.7 + 0.05;

    // `publisherId` is the one the application sends in place of its own: an ad of the network's
    // choosing ("ad-<id>", see LocalAdNetwork::publisherIdForAd) or a fault ("fault-404" keeps the
    // banner away for the whole run). Without it the application asks as it does in real use.
    explicit AppWindow(std::optional<std::string> publisherId = std::nullopt);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    shell::Shell& shell() { return *m_shell; }
    shell::DeviceWidget& device();
    TestAppDelegate& delegate() { return *m_delegate; }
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
    // Advances the clock frame by frame until `done` answers true; false when `clockSeconds` passed
    // first.
    bool advanceUntil(const std::function<bool()>& done, double clockSeconds = 5);

    // Coordinates: a window point as seen, the centre of a view as seen, a seen point on the X
    // server's root window (its pixels).
    graphics::Point seenPoint(graphics::Point windowPoint);
    graphics::Point seenCentre(const ui::View& view);
    graphics::Point rootPoint(graphics::Point seen);
    // A window rectangle as seen.
    graphics::Rect seenRect(const graphics::Rect& windowRect);

    // Runs a script in a web view's page and waits for its answer.
    std::optional<std::string> evaluate(ui::WebView& view, const std::string& script);
    // Where the element of that id of a web view's page is seen, brought into the view first.
    std::optional<graphics::Point> seenCentreOfElement(ui::WebView& view, const std::string& id);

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
    std::shared_ptr<TestAppDelegate> m_delegate;
    std::unique_ptr<shell::Shell> m_shell;
    bool m_xdotoolRan = false;
};

} // namespace testing_support
