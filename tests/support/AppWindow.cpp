/*
 * Runs the real application in a GTK window under an X server for end-to-end tests, fed real input
 * and checked by its pixels and by the URLs it hands to the desktop. The constructor prepares the
 * environment and makes a shell script the desktop's handler for the recorded URL schemes, then
 * opens the shell and waits for a first frame. Input runs xdotool as a child process, with seen
 * points converted through the device widget and the top-level window to X root-window pixels.
 * Checks compare the root window's pixels with the compositor's own rendering. The manual clock
 * moves only in 1/60 s steps through advance.
 */
#include "tests/support/AppWindow.h"

#include "app/MainViewController.h"
#include "app/TambrelAppDelegate.h"
#include "platform/audio/SystemSounds.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/shell/DeviceWidget.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Display.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tests/support/OpenDisplay.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace testing_support {

namespace fs = std::filesystem;
using graphics::Point;
using graphics::Rect;

namespace {
// The schemes the application hands to the desktop: web pages, calls, mail, maps, the media store.
constexpr const char* RecordedSchemes[] = {"http", "https", "tel", "mailto", "itms", "itms-apps", "sms"};

// The GDK surface of the shell's top-level window, which the X11 calls below need.
GdkSurface* surfaceOf(shell::Shell& shell)
{
    return gtk_native_get_surface(GTK_NATIVE(shell.window()));
}

::Display* xDisplayOf(shell::Shell& shell)
{
    // The Xlib display behind that surface; this only works with the X11 GDK backend.
    return gdk_x11_display_get_xdisplay(gdk_surface_get_display(surfaceOf(shell)));
}

} // namespace

// m_launches is the first member, so it exists before the body writes a launch script that points
// into it.
AppWindow::AppWindow(std::optional<std::string> publisherId)
    : m_launches(makeTemporaryDirectory("launches"))
{
    setenv("TAMBREL_RESOURCES_DIR", TAMBREL_SOURCE_RESOURCES, 1);
    // No accessibility bus under the test's X server.
    setenv("GTK_A11Y", "none", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    // Registered before the shell is created, so URLs the application opens are recorded rather
    // than launched.
    registerRecordingHandlers();
    audio::SystemSounds::shared().useClockOutput();

    shell::ShellOptions options;
    // Pages of the outside world are the network's stand-ins.
    options.webProxy = m_network.baseURL();
    // Pad n gets key '0' + n at the centre of Pads[n - 1], so pad 3 is key '3' at the centre of
    // Pads[2].frame.
    for (int pad = 1; pad <= MainViewController::PadCount; ++pad)
        options.keyTouches.push_back(
            {char32_t(U'0' + pad), MainViewController::Pads[std::size_t(pad - 1)].frame.center()});
    // Without a display m_shell stays null, and the check below stops the test.
    if (openDisplay())
        m_shell = shell::Shell::create(options);
    if (!m_shell) {
        ADD_FAILURE() << "no display to open the window on: run the window tests under xvfb-run";
        std::abort();
    }
    m_delegate = std::make_shared<TestAppDelegate>(std::move(publisherId));
    m_shell->launch(m_delegate);
    // This waits up to Patience real seconds.
    if (!waitUntil([&] { return device().framesShown() > 0; })) {
        ADD_FAILURE() << "the window showed no frame";
        std::abort();
    }
}

// The shell goes before the delegate it runs. The application is then terminated and the sounds
// reset, so the next test starts fresh.
AppWindow::~AppWindow()
{
    if (m_xdotoolRan)
        xdotool({"mouseup", "1"}); // never leave the X server's button pressed for the next test
    m_shell = nullptr;
    m_delegate = nullptr;
    ui::Application::shared().terminate();
    audio::SystemSounds::shared().reset();
}

// Each launch writes its arguments to a .part file and then renames it to .txt, so launchedURLs
// never reads a file that is only half written. The mktemp placeholder is then removed. A failed
// ASSERT_TRUE returns from this function early and leaves the handlers incomplete.
void AppWindow::registerRecordingHandlers()
{
    fs::path data = std::getenv("XDG_DATA_HOME");
    fs::path config = std::getenv("XDG_CONFIG_HOME");
    fs::path script = temporaryRoot() / "record-launch";
    // One file per launch holding the arguments, one a line; written aside, then moved in whole.
    std::string body = "#!/bin/sh\nf=$(mktemp '" + m_launches.string() + "/launch-XXXXXX')\n"
        + "printf '%s\\n' \"$@\" > \"$f.part\"\nmv \"$f.part\" \"$f.txt\"\nrm -f \"$f\"\n";
    ASSERT_TRUE(foundation::files::writeAtomically(script, foundation::dataFromString(body)));
    // The script needs execute permission so the desktop entry's Exec line can run it.
    fs::permissions(script, fs::perms::owner_all);
    // For "tel" this adds "x-scheme-handler/tel;" to MimeType and
    // "x-scheme-handler/tel=tambrel-test-launches.desktop" to the defaults.
    std::string mimeTypes, defaults = "[Default Applications]\n";
    for (const char* scheme : RecordedSchemes) {
        mimeTypes += std::string("x-scheme-handler/") + scheme + ";";
        defaults += std::string("x-scheme-handler/") + scheme + "=tambrel-test-launches.desktop\n";
    }
    fs::create_directories(data / "applications");
    ASSERT_TRUE(foundation::files::writeAtomically(data / "applications" / "tambrel-test-launches.desktop",
        foundation::dataFromString("[Desktop Entry]\nType=Application\nName=Recorded launches\nExec="
            + script.string() + " %u\nMimeType=" + mimeTypes + "\nNoDisplay=true\n")));
    ASSERT_TRUE(
        foundation::files::writeAtomically(config / "mimeapps.list", foundation::dataFromString(defaults)));
}

shell::DeviceWidget& AppWindow::device()
{
    return m_shell->device();
}

// With no key window, this records a test failure and falls back to the delegate's window.
ui::Window& AppWindow::window()
{
    ui::Window* key = ui::Application::shared().keyWindow();
    EXPECT_TRUE(key);
    return key ? *key : *m_delegate->window();
}

double AppWindow::renderScale()
{
    return device().geometry().renderScale();
}

bool AppWindow::waitUntil(const std::function<bool()>& done, double realSeconds)
{
    return testing_support::waitUntil(done, realSeconds);
}

// Steps of one frame, with the last step shortened: advance(0.025) moves 1/60 s and then about
// 0.0083 s. The 1e-9 margin absorbs rounding, so no tiny extra step follows.
void AppWindow::advance(double seconds)
{
    constexpr double Frame = 1.0 / 60;
    auto& loop = foundation::RunLoop::main();
    for (double left = seconds; left > 1e-9; left -= Frame) {
        loop.advanceBy(std::min(Frame, left));
        auto shown = device().framesShown();
        // A frame is drawn when something changed; wait for it (briefly when nothing did).
        waitUntil([&] { return device().framesShown() > shown; }, 0.05);
    }
}

// done is checked before each frame. With clockSeconds = 5, the function gives up once more than 5
// s of frames have passed without done answering true.
bool AppWindow::advanceUntil(const std::function<bool()>& done, double clockSeconds)
{
    constexpr double Frame = 1.0 / 60;
    for (double passed = 0; !done(); passed += Frame) {
        if (passed > clockSeconds)
            return false;
        advance(Frame);
    }
    return true;
}

Point AppWindow::seenPoint(Point windowPoint)
{
    return window().seenPointFromWindow(windowPoint);
}

Point AppWindow::seenCentre(const ui::View& view)
{
    Rect inWindow = view.convertRectTo(view.bounds(), nullptr);
    return seenPoint(inWindow.center());
}

// Converting the corners can swap or mirror them between the portrait window and the landscape
// view. min and abs rebuild a rectangle with a top-left origin and positive size.
Rect AppWindow::seenRect(const Rect& windowRect)
{
    Point a = seenPoint(windowRect.origin);
    Point b = seenPoint({windowRect.maxX(), windowRect.maxY()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

// Returns nullopt when the script gives no result or the wait runs out before the callback.
std::optional<std::string> AppWindow::evaluate(ui::WebView& view, const std::string& script)
{
    bool done = false;
    std::optional<std::string> answer;
    view.evaluateJavaScript(script, [&](std::optional<std::string> result) {
        answer = std::move(result);
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; })) << script;
    return answer;
}

// The script centres the element in view and answers "x y" in viewport CSS pixels. These are added
// to the web view's origin in window points before the conversion to seen points.
std::optional<Point> AppWindow::seenCentreOfElement(ui::WebView& view, const std::string& id)
{
    auto answer = evaluate(view,
        "(function () { var e = document.getElementById('" + id
            + "'); e.scrollIntoView({block: 'center'}); var r = e.getBoundingClientRect(); "
              "return (r.left + r.width / 2) + ' ' + (r.top + r.height / 2); })()");
    if (!answer)
        return std::nullopt;
    std::istringstream numbers(*answer);
    double x = 0, y = 0;
    numbers >> x >> y;
    // A page's CSS pixel is a point of the device.
    Rect inWindow = view.convertRectTo(view.bounds(), nullptr);
    return seenPoint({inWindow.origin.x + x, inWindow.origin.y + y});
}

// The seen point goes to a device-widget point, then into the top-level widget, and is offset by
// the surface transform. It is multiplied by the surface scale factor and added to the window's
// origin on the root window, found with XTranslateCoordinates.
Point AppWindow::rootPoint(Point seen)
{
    Point inWidget = device().geometry().widgetPointFromSeen(seen);
    GtkWidget* top = GTK_WIDGET(m_shell->window());
    graphene_point_t from = GRAPHENE_POINT_INIT(float(inWidget.x), float(inWidget.y));
    graphene_point_t inWindow;
    EXPECT_TRUE(gtk_widget_compute_point(device().widget(), top, &from, &inWindow));
    double offsetX = 0, offsetY = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(m_shell->window()), &offsetX, &offsetY);
    int rootX = 0, rootY = 0;
    ::Window child;
    ::Display* display = xDisplayOf(*m_shell);
    XTranslateCoordinates(display, gdk_x11_surface_get_xid(surfaceOf(*m_shell)), DefaultRootWindow(display),
        0, 0, &rootX, &rootY, &child);
    int f = gdk_surface_get_scale_factor(surfaceOf(*m_shell));
    return {rootX + (inWindow.x + offsetX) * f, rootY + (inWindow.y + offsetY) * f};
}

// argv points into `arguments`, which outlives the spawn. G_SPAWN_DO_NOT_REAP_CHILD leaves the
// exit status to the child watch. The watch holds its own heap shared_ptr, deleted by the destroy
// callback once the watch ends. True only when xdotool finishes within Patience and exits
// successfully.
bool AppWindow::xdotool(std::vector<std::string> arguments)
{
    m_xdotoolRan = true;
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
            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid, &error)) {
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
    return waitUntil([&] { return outcome->done; }) && g_spawn_check_wait_status(outcome->status, nullptr);
}

namespace {
// Rounds to whole root pixels, so 120.6 becomes "121".
std::vector<std::string> at(Point root)
{
    return {std::to_string(std::lround(root.x)), std::to_string(std::lround(root.y))};
}
} // namespace

bool AppWindow::moveTo(Point seen)
{
    auto arguments = at(rootPoint(seen));
    arguments.insert(arguments.begin(), "mousemove");
    return xdotool(arguments);
}

// A single xdotool run moves the pointer and holds button 1 down. release() or the destructor lets
// it go.
bool AppWindow::press(Point seen)
{
    auto arguments = at(rootPoint(seen));
    arguments.insert(arguments.begin(), "mousemove");
    arguments.insert(arguments.end(), {"mousedown", "1"});
    return xdotool(arguments);
}

bool AppWindow::release()
{
    return xdotool({"mouseup", "1"});
}

bool AppWindow::click(Point seen)
{
    auto arguments = at(rootPoint(seen));
    arguments.insert(arguments.begin(), "mousemove");
    arguments.insert(arguments.end(), {"click", "1"});
    return xdotool(arguments);
}

// The pointer is first moved to seen point (1, 1), so the keys reach this window.
bool AppWindow::key(const std::string& keys)
{
    return moveTo({1, 1}) && xdotool({"key", keys});
}

// Reads a texture-sized rectangle of the root window from the root point of seen (0, 0). Alpha is
// forced opaque because the X pixels carry none.
graphics::ImagePtr AppWindow::snapshot()
{
    shell::ScreenGeometry layout = device().geometry();
    Point origin = rootPoint({0, 0});
    ::Display* display = xDisplayOf(*m_shell);
    XImage* image = XGetImage(display, DefaultRootWindow(display), int(std::lround(origin.x)),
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

// Rendering for the test may clear the display's pending frame, so the flag is restored and the
// window still draws what it owes.
graphics::ImagePtr AppWindow::expectedScreen()
{
    // A look for the test is not a frame shown: what the window still has to draw stays to be drawn.
    bool pending = ui::Display::shared().needsFrame();
    auto picture = ui::Compositor::renderScreen(window(), renderScale());
    if (pending)
        ui::Display::shared().setNeedsFrame();
    return picture;
}

// Passes when the mean channel difference is below 2.
bool AppWindow::showsExpectedScreen(Rect seen)
{
    auto shown = snapshot();
    return shown && difference(*shown, *expectedScreen(), seen) < 2;
}

// The seen rectangle is scaled to pixels and clipped to both pictures. The three low bytes of each
// pixel are compared and alpha is ignored. An empty region gives 255, so it never passes. For one
// pixel with one channel off by 6, the result is 6 / 3 = 2.
double AppWindow::difference(const graphics::Image& a, const graphics::Image& b, Rect seen)
{
    double scale = renderScale();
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

// Reads the pixel at the seen point scaled to pixels and masks off alpha.
std::uint32_t AppWindow::pixel(const graphics::Image& picture, Point seen)
{
    double scale = renderScale();
    cairo_surface_flush(picture.surface());
    auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(picture.surface())
        + int(seen.y * scale) * cairo_image_surface_get_stride(picture.surface()));
    return row[int(seen.x * scale)] & 0xffffff;
}

// Only .txt files count: they appear only after the script's rename, so a launch still being
// written is skipped. The trailing newline is dropped.
std::vector<std::string> AppWindow::launchedURLs() const
{
    std::vector<std::string> urls;
    for (const auto& entry : fs::directory_iterator(m_launches)) {
        if (entry.path().extension() != ".txt")
            continue;
        auto written = foundation::files::read(entry.path());
        if (!written)
            continue;
        std::string text(foundation::stringView(*written));
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        urls.push_back(text); // several lines would mean several arguments
    }
    return urls;
}

// The launch folder is scanned again at each poll until the URL appears or Patience runs out.
bool AppWindow::waitForLaunchedURL(const std::string& url)
{
    return waitUntil([&] {
        auto urls = launchedURLs();
        return std::find(urls.begin(), urls.end(), url) != urls.end();
    });
}

} // namespace testing_support
