// The sound-pad screen's two hot paths: composing one full frame of the screen at the desktop
// shell's scale of 2, and a touch on a pad up to the moment its sound is handed to the mixer.

#include "app/TambrelAppDelegate.h"
#include "platform/audio/SystemSounds.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Compositor.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdlib>

namespace {

std::shared_ptr<TambrelAppDelegate> launch()
{
    if (!std::getenv("TAMBREL_RESOURCES_DIR"))
        setenv("TAMBREL_RESOURCES_DIR", TAMBREL_SOURCE_RESOURCES, 1);
    // No ads: the ad network's address is unusable, so the banner's first ad fails at once.
    setenv("RAVUD_AD_SERVER", "none:", 1);
    setenv("RAVUD_STATIC_SERVER", "none:", 1);
    foundation::RunLoop::main().useClock(std::make_shared<foundation::ManualClock>());
    audio::SystemSounds::shared().useClockOutput();
    auto delegate = std::make_shared<TambrelAppDelegate>();
    ui::Application::shared().launch(delegate);
    return delegate;
}

void ComposePadScreenAtScale2(benchmark::State& state)
{
    auto delegate = launch();
    ui::Window& window = *delegate->window();
    ui::Application::shared().fingerDown(1, {213, 237}); // one pad pressed, its overlay at half opacity
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 960, 640);
    for (auto _ : state)
        ui::Compositor::renderScreen(window, frame, 2);
    cairo_surface_destroy(frame);
    ui::Application::shared().terminate();
}
BENCHMARK(ComposePadScreenAtScale2)->Unit(benchmark::kMillisecond);

void TouchToMixer(benchmark::State& state)
{
    auto delegate = launch();
    auto& mixer = audio::SystemSounds::shared().mixer();
    for (auto _ : state) {
        ui::Application::shared().fingerDown(1, {213, 237}); // through hit testing to touchesBegan and play
        benchmark::DoNotOptimize(mixer.startCount());
        state.PauseTiming();
        ui::Application::shared().fingerUp(1);
        state.ResumeTiming();
    }
    ui::Application::shared().terminate();
}
BENCHMARK(TouchToMixer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
