#pragma once

#include "platform/shell/InputRouter.h"
#include "platform/ui/Application.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace shell {

class DeviceWidget;

struct ShellOptions {
    // Logical pixels per point of the device (the window can be resized freely afterwards).
    double scale = 2;
    // Keys that press a finger at a point of the screen as the user sees it while they are held.
    std::vector<InputRouter::KeyTouch> keyTouches;
    std::string title = "Tambrel";
    // An HTTP proxy ("http://127.0.0.1:8077") that every web page loads through, except pages of
    // 127.0.0.1 and localhost; none by default. The window tests' way of keeping the pages of the
    // outside world off the network.
    std::string webProxy;
};

// The desktop program around the application: one GTK 4 window showing the device (DeviceWidget),
// with the mouse, the touch screen and the keyboard as the user's fingers, the desktop's URL handlers
// as the application's URL opener, WebKit as its web views (WebKitWebView, from creation until the
// shell goes), and GTK's main loop (the GLib main context, which the run loop rides on) as the
// application's loop.
//
// Keys: bound keys press their points (the digits 1–8 the pads), Escape closes the topmost modal view
// (ui::Application::dismissTopmostModal), Ctrl+Q quits, as does closing the window. When the window
// stops being the active one every finger is cancelled.
//
// One per process, on the main thread; it owns its window and destroys it when it goes.
class Shell {
public:
    // What run() returns when there is no display to show a window on.
    static constexpr int NoDisplayStatus = 3;

    // Opens the desktop's display and builds the window, not yet shown; no result without a display.
    static std::unique_ptr<Shell> create(ShellOptions options);
    // Everything: create, launch, run. NoDisplayStatus, with a line on standard error, without a display.
    static int run(ShellOptions options, std::shared_ptr<ui::ApplicationDelegate> delegate);

    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Launches the application (it builds its window and makes it key and visible) and shows the
    // desktop window with it.
    void launch(std::shared_ptr<ui::ApplicationDelegate> delegate);
    // Runs the main loop until quit(), then terminates the application. Returns the exit status.
    int run();
    void quit();
    bool hasQuit() const { return m_quit; }

    GtkWindow* window() const { return m_window; }
    DeviceWidget& device() const { return *m_device; }

private:
    explicit Shell(ShellOptions options);
    void installKeyboard();
    void logTimings() const;

    ShellOptions m_options;
    GtkWindow* m_window = nullptr;
    DeviceWidget* m_device = nullptr; // belongs to its widget, which m_window holds until it is destroyed
    bool m_quit = false;
    bool m_logTimings = false;
    bool m_firstFrameLogged = false;
};

} // namespace shell
