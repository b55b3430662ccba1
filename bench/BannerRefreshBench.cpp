// The banner's long run: the application's 60-second refresh ticks on a manual clock, over text ads
// and failures from the local ad network. Each tick loads the fresh ad over loopback (or fails it),
// flips it in and composes the screen at the shell's scale of 2. BM_RefreshCycle is the time of one
// tick; BM_RefreshCyclesMemory runs a thousand ticks once and reports the application's heap in use
// (mallinfo2) and resident set after 100, 500 and 1,000 of them, in kilobytes. The network runs as a
// process of its own (the adnetwork executable), so that the figures are the application's alone.

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Compositor.h"
#include "tests/support/PrivateDocuments.h"
#include "tests/support/RefreshCycles.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

testing_support::PrivateDocuments privateDocuments;

// The adnetwork executable on a free port, with the client's two addresses pointed at it.
class AdNetworkProcess {
public:
    AdNetworkProcess()
    {
        int output[2];
        if (pipe(output) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            close(output[1]);
            execl(
                TAMBREL_ADNETWORK, TAMBREL_ADNETWORK, "--port", "0", "--quiet", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        // Its first line is the URL it listens on.
        std::string line;
        pollfd readable {output[0], POLLIN, 0};
        char c = 0;
        while (m_pid > 0 && poll(&readable, 1, 10000) == 1 && read(output[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(output[0]);
        if (line.starts_with("http://")) {
            m_url = line;
            setenv("RAVUD_AD_SERVER", line.c_str(), 1);
            setenv("RAVUD_STATIC_SERVER", line.c_str(), 1);
        }
    }
    ~AdNetworkProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    AdNetworkProcess(const AdNetworkProcess&) = delete;
    AdNetworkProcess& operator=(const AdNetworkProcess&) = delete;

    bool isRunning() const { return m_url.has_value(); }

private:
    pid_t m_pid = -1;
    std::optional<std::string> m_url;
};

// The application launched against the network, its first ad in the window.
struct RunningApp {
    AdNetworkProcess network;
    std::shared_ptr<testing_support::RotatingPublisherApp> app
        = std::make_shared<testing_support::RotatingPublisherApp>(
            testing_support::RotatingPublisherApp::textAdsAndFailures());

    explicit RunningApp(benchmark::State& state)
    {
        if (!network.isRunning()) {
            state.SkipWithError("the local ad network did not start");
            return;
        }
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
        if (!testing_support::runRefreshCycle(*app) || testing_support::adViewCount(*app) != 1)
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
    struct Mark {
        int cycle;
        const char* heap;
        const char* resident;
    };
    constexpr Mark Marks[] = {{100, "heapKB@100", "rssKB@100"}, {500, "heapKB@500", "rssKB@500"},
        {1000, "heapKB@1000", "rssKB@1000"}};
    for (auto _ : state) {
        RunningApp running(state);
        int cycle = 0;
        for (const Mark& mark : Marks) {
            while (cycle < mark.cycle) {
                running.cycle(state);
                ++cycle;
            }
            malloc_trim(0);
            state.counters[mark.heap] = heapInUseKB();
            state.counters[mark.resident] = residentKB();
        }
    }
}
BENCHMARK(BM_RefreshCyclesMemory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
