// The banner's long run: the application's 60-second refresh ticks on a manual clock, over text ads
// and failures from the in-process local ad network. Each tick loads the fresh ad over loopback (or
// fails it), flips it in and composes the screen at the shell's scale of 2. BM_RefreshCycle is the
// time of one tick; BM_RefreshCyclesMemory runs a thousand ticks once and reports the heap in use
// (mallinfo2) and the resident set after 100, 500 and 1,000 of them, in kilobytes.

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Compositor.h"
#include "tests/support/LocalAdNetwork.h"
#include "tests/support/PrivateDocuments.h"
#include "tests/support/RefreshCycles.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

testing_support::PrivateDocuments privateDocuments;

// The application launched against the network, its first ad in the window.
struct RunningApp {
    testing_support::LocalAdNetwork network;
    std::shared_ptr<testing_support::RotatingPublisherApp> app
        = std::make_shared<testing_support::RotatingPublisherApp>(
            testing_support::RotatingPublisherApp::textAdsAndFailures());

    explicit RunningApp(benchmark::State& state)
    {
        if (!std::getenv("TAMBREL_RESOURCES_DIR"))
            setenv("TAMBREL_RESOURCES_DIR", TAMBREL_SOURCE_RESOURCES, 1);
        foundation::RunLoop::main().useClock(std::make_shared<foundation::ManualClock>());
        ui::Application::shared().launch(app);
        if (!foundation::RunLoop::main().runUntil([&] { return app->autoslider() != nullptr; }, 30))
            state.SkipWithError("the first ad did not come");
    }
    ~RunningApp() { ui::Application::shared().terminate(); }

    void cycle(benchmark::State& state)
    {
        if (!testing_support::runRefreshCycle(*app, network) || testing_support::adViewCount(*app) != 1)
            state.SkipWithError("a refresh cycle went wrong");
        benchmark::DoNotOptimize(ui::Compositor::renderScreen(*app->window(), 2));
    }
};

double heapInUseKB()
{
    return double(mallinfo2().uordblks) / 1024;
}

double residentKB()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024;
}

void BM_RefreshCycle(benchmark::State& state)
{
    RunningApp running(state);
    for (auto _ : state)
        running.cycle(state);
}
BENCHMARK(BM_RefreshCycle)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RefreshCyclesMemory(benchmark::State& state)
{
    for (auto _ : state) {
        RunningApp running(state);
        for (int cycle = 1; cycle <= 1000; ++cycle) {
            running.cycle(state);
            if (cycle == 100 || cycle == 500 || cycle == 1000) {
                malloc_trim(0);
                std::string suffix = "@" + std::to_string(cycle);
                state.counters["heapKB" + suffix] = heapInUseKB();
                state.counters["rssKB" + suffix] = residentKB();
            }
        }
    }
}
BENCHMARK(BM_RefreshCyclesMemory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
