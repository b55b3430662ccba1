/*
 * Hosts the application in one GTK window. The window holds the device widget, and key, focus and
 * close events from GTK go to the device's input router or to quit(). While a shell exists, WebKit
 * web views are the application's web view factory and the desktop's handlers are its URL opener.
 * Calls go in order: create() initialises GTK and builds the window, launch() starts the
 * application and presents the window, and run() spins the main run loop until quit(). After the
 * loop it cancels fingers, terminates the application and, when the TAMBREL_SHELL_TIMING variable
 * is set, logs render and frame timings. The destructor unsets the global hooks before it destroys
 * the window, because the window owns the device.
 */
#include "platform/shell/Shell.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/shell/DesktopURLOpener.h"
#include "platform/shell/DeviceWidget.h"
#include "platform/shell/WebKitWebView.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace shell {

namespace {

// Seconds since this process started, from the kernel's record of its start (clock ticks since boot).
double secondsSinceProcessStart()
{
    // The whole stat line is read at once. If the file cannot be read, the text is empty and the
    // search below fails.
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name sits in parentheses and may itself contain spaces or ')', so the last ')'
    // is the one that ends it. With no ')' at all the function returns 0.
    auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skipping ") " makes the first token the state, which is field 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // After the command come the state (field 3) ... and the start time (field 22).
    for (int i = 3; i < 22 && fields >> field; ++i) { }
    // The loop consumed fields 3 to 21, which is 19 tokens, so this reads field 22, the start time
    // in clock ticks. If the read fails, it stays 0 and the result becomes seconds since boot.
    unsigned long long startTicks = 0;
    fields >> startTicks;
    timespec now {};
    // The boot-time clock counts from boot, as the start time does, and includes time spent
    // suspended.
    clock_gettime(CLOCK_BOOTTIME, &now);
    // For example, with 100 ticks per second and a start at 1234 ticks, a current boot time of
    // 20.00 s gives 20.00 − 12.34 = 7.66 s.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - double(startTicks) / double(sysconf(_SC_CLK_TCK));
}

// Returning TRUE stops GTK from propagating the key any further. Ctrl+Q is checked after lowering
// the keyval, so Ctrl+Shift+Q quits too.
gboolean keyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer data)
{
    auto* shell = static_cast<Shell*>(data);
    InputRouter& input = shell->device().inputRouter();
    bool control = state & GDK_CONTROL_MASK;
    if (control && gdk_keyval_to_lower(keyval) == GDK_KEY_q) {
        shell->quit();
        return TRUE;
    }
    if (keyval == GDK_KEY_Escape) {
        input.escapePressed();
        return TRUE;
    }
    // Other Ctrl or Alt combinations go back to GTK unhandled rather than reaching the router as
    // characters.
    if (control || (state & GDK_ALT_MASK))
        return FALSE;
    return input.keyPressed(gdk_keyval_to_unicode(keyval));
}

// Releases are passed on whatever the modifiers, unlike presses, so a key held while Ctrl or Alt
// goes down still reaches the router when it is let go.
void keyReleased(GtkEventControllerKey*, guint keyval, guint, GdkModifierType, gpointer data)
{
    static_cast<Shell*>(data)->device().inputRouter().keyReleased(gdk_keyval_to_unicode(keyval));
}

void activeChanged(GObject* window, GParamSpec*, gpointer data)
{
    // Once another window is active, releases no longer arrive here, so held fingers would
    // otherwise stay down.
    if (!gtk_window_is_active(GTK_WINDOW(window)))
        static_cast<Shell*>(data)->device().inputRouter().cancelAll();
}

gboolean closeRequested(GtkWindow*, gpointer data)
{
    static_cast<Shell*>(data)->quit();
    return TRUE; // the shell destroys its window itself
}

} // namespace

std::unique_ptr<Shell> Shell::create(ShellOptions options)
{
    // Sets the program name only if none is set yet, and before GTK initialises.
    if (!g_get_prgname())
        g_set_prgname("tambrel");
    // gtk_init_check fails when no display can be opened, and create() then returns no shell.
    if (!gtk_init_check())
        return nullptr;
    return std::unique_ptr<Shell>(new Shell(std::move(options)));
}

int Shell::run(ShellOptions options, std::shared_ptr<ui::ApplicationDelegate> delegate)
{
    auto shell = create(std::move(options));
    if (!shell) {
        std::fputs(
            "tambrel: cannot open a display to show the window on (DISPLAY or WAYLAND_DISPLAY)\n", stderr);
        return NoDisplayStatus;
    }
    shell->launch(std::move(delegate));
    return shell->run();
}

Shell::Shell(ShellOptions options)
    : m_options(std::move(options))
{
    const char* timings = std::getenv("TAMBREL_SHELL_TIMING");
    // Any non-empty value other than "0" enables timing logs.
    m_logTimings = timings && *timings && std::string(timings) != "0";

    gtk_window_set_default_icon_name("tambrel");
    m_window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(m_window, m_options.title.c_str());
    // The returned device belongs to its widget, which the window holds from the next line on.
    m_device = &DeviceWidget::create(m_options.scale, m_options.keyTouches);
    gtk_window_set_child(m_window, m_device->widget());
    g_signal_connect(m_window, "close-request", G_CALLBACK(closeRequested), this);
    g_signal_connect(m_window, "notify::is-active", G_CALLBACK(activeChanged), this);
    installKeyboard();

    // The observer runs for each shown frame, and the flag limits the log line to the first one.
    m_device->setFrameShownObserver([this] {
        if (m_logTimings && !m_firstFrameLogged) {
            m_firstFrameLogged = true;
            foundation::log("shell: first frame shown "
                + std::to_string(int(secondsSinceProcessStart() * 1000)) + " ms after the process started");
        }
    });

    // Every ui::WebView created from here until the destructor is a WebKit view placed on this
    // device.
    ui::WebView::setFactory(WebKitWebView::factoryFor(*m_device));
    if (!m_options.webProxy.empty())
        WebKitWebView::setProxy(m_options.webProxy);

    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    // A new launch context is taken for each URL and released after the open.
    ui::Application::shared().setURLOpener([display](const foundation::URL& url) {
        GdkAppLaunchContext* context = gdk_display_get_app_launch_context(display);
        bool opened = DesktopURLOpener::open(url, G_APP_LAUNCH_CONTEXT(context));
        g_object_unref(context);
        return opened;
    });
}

Shell::~Shell()
{
    // The hooks are cleared first so that nothing created later reaches this shell's device or
    // display. The window goes last, because destroying it destroys the device widget.
    ui::Application::shared().setURLOpener(nullptr);
    ui::WebView::setFactory(nullptr);
    m_device->inputRouter().cancelAll();
    gtk_window_destroy(m_window);
}

void Shell::installKeyboard()
{
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(keyPressed), this);
    g_signal_connect(keys, "key-released", G_CALLBACK(keyReleased), this);
    gtk_widget_add_controller(GTK_WIDGET(m_window), keys);
}

void Shell::launch(std::shared_ptr<ui::ApplicationDelegate> delegate)
{
    ui::Application::shared().launch(std::move(delegate));
    gtk_window_present(m_window);
    gtk_widget_grab_focus(m_device->widget());
}

int Shell::run()
{
    // If quit() came before the loop started, for example during launch, the loop is skipped.
    if (!m_quit)
        foundation::RunLoop::main().run();
    m_device->inputRouter().cancelAll();
    ui::Application::shared().terminate();
    if (m_logTimings)
        logTimings();
    return 0;
}

void Shell::quit()
{
    // The flag lets a run() that has not yet entered the loop return at once.
    m_quit = true;
    foundation::RunLoop::main().quit();
}

void Shell::logTimings() const
{
    const DeviceWidget::Timings& timings = m_device->timings();
    // Gives the average in milliseconds, or 0 when the count is 0. For example, a total of 0.5 s
    // over 100 frames gives 5 ms.
    auto milliseconds
        = [](double total, std::uint64_t count) { return count ? total / double(count) * 1000 : 0.0; };
    // snprintf truncates a longer line to the buffer's 239 characters.
    char line[240];
    std::snprintf(line, sizeof line,
        "shell: %llu screen pictures rendered in %.2f ms on average (%.2f ms at most); frames with them "
        "painted %.2f ms on average (%.2f ms at most) after their drawing began",
        static_cast<unsigned long long>(m_device->framesRendered()),
        milliseconds(timings.totalRender, m_device->framesRendered()), timings.longestRender * 1000,
        milliseconds(timings.totalFrame, m_device->framesShown()), timings.longestFrame * 1000);
    foundation::log(line);
}

} // namespace shell
