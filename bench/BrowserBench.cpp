// The embedded browser and the canvas, headless on the scripted web view: opening the browser on a
// page up to its first composed frame, one navigation with both bar refreshes and the title, and the
// canvas's hand-over script and bridge-message parsing.

#include "adclient/ui/RaVudBrowserController.h"
#include "adclient/ui/RaVudCanvasWebView.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ScriptedWebView.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

namespace {

// Each page's only link, "next", points at the other page, so repeated follows alternate between
// the two and every navigation brings a new title.
constexpr const char* PageA = "http://127.0.0.1:8077/landing/coffee.html";
constexpr const char* PageB = "http://127.0.0.1:8077/landing/shoes.html";

// The manual clock is installed before any view exists, so every animation and delay runs on the
// time that advanceBy hands out. The window is 320 by 480 points and the frame 640 by 960 pixels,
// which matches the scale of 2 passed to renderScreen.
struct Screen {
    Screen()
    {
        foundation::RunLoop::main().useClock(std::make_shared<foundation::ManualClock>());
        window->addSubview(banner);
        window->makeKeyAndVisible();
        ui::ScriptedWebView::setPage(PageA, {.title = "Bean There Coffee", .links = {{"next", PageB}}});
        ui::ScriptedWebView::setPage(PageB, {.title = "Trail Blazer Shoes", .links = {{"next", PageA}}});
    }
    ~Screen()
    {
        // The frame is a raw cairo surface owned by Screen, so it is destroyed here by hand,
        // before the application is terminated.
        cairo_surface_destroy(frame);
        ui::Application::shared().terminate();
    }
    void render() { ui::Compositor::renderScreen(*window, frame, 2); }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect {0, 0, 320, 480});
    std::shared_ptr<ui::View> banner = std::make_shared<ui::View>(graphics::Rect {0, 432, 320, 48});
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 960);
};

void OpenBrowserToFirstFrame(benchmark::State& state)
{
    Screen screen;
    for (auto _ : state) {
        // A new controller is made on each pass, so its construction is timed too; the one from
        // the previous pass is released when its shared_ptr goes out of scope.
        auto browser = std::make_shared<RaVudBrowserController>();
        browser->presentBrowserFromView(screen.banner, foundation::URL::fromString(PageA));
        foundation::RunLoop::main().advanceBy(0.7); // loaded, grown and faded in
        screen.render();
        benchmark::DoNotOptimize(browser->topNavItem());
    }
}
BENCHMARK(OpenBrowserToFirstFrame)->Unit(benchmark::kMicrosecond);

void NavigationWithBarRefreshes(benchmark::State& state)
{
    Screen screen;
    auto browser = std::make_shared<RaVudBrowserController>();
    browser->presentBrowserFromView(screen.banner, foundation::URL::fromString(PageA));
    foundation::RunLoop::main().advanceBy(0.7);
    // The cast yields null unless the browser's web view is a ScriptedWebView.
    auto webView = std::dynamic_pointer_cast<ui::ScriptedWebView>(browser->webView());
    for (auto _ : state) {
        webView->followLink("next");
        // A zero advance lets the run loop handle what the navigation queued, the two bar
        // refreshes and the title, without moving the clock, so that work falls inside the timed
        // pass.
        foundation::RunLoop::main().advanceBy(0);
    }
}
BENCHMARK(NavigationWithBarRefreshes)->Unit(benchmark::kMicrosecond);

void CanvasHandOverScript(benchmark::State& state)
{
    std::string title;
    // Each repeat is 29 bytes and holds an apostrophe, double quotes, a closing-tag sequence and a
    // newline, so 20 repeats make 580 bytes of text. Only this title is counted as bytes
    // processed; the URL is not.
    for (int i = 0; i < 20; ++i)
        title += "Skyline's \"Storm\" </Tracker>\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(
            RaVudCanvasWebView::canvasCallbackScript("http://127.0.0.1:8077/canvas/weather.html#sdk", title));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(title.size()));
}
BENCHMARK(CanvasHandOverScript);

void BridgeMessageParameters(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RaVudCanvasWebView::dictionaryWithQueryString(
            "url=http%3A%2F%2Fphotos.example.com%2Fcontest%3Fyear%3D2009&from=canvas&x=1"));
}
BENCHMARK(BridgeMessageParameters);

} // namespace

BENCHMARK_MAIN();
