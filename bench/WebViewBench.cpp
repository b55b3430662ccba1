// The embedded browser with the real web engine in the desktop shell's window, against the local ad
// network in this process: the time from presenting the browser to its page loaded (the page's title
// in the top bar), for the first page of the process (the engine's processes start) and for later
// ones, and the peak memory of this process and of the engine's processes. Needs a display: run under
// xvfb-run (see README).

#include "adclient/ui/RaVudBrowserController.h"
#include "adnetwork/AdNetworkServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const std::string Title = "Bean There Coffee – Fresh Beans Delivered";

// A window with a banner where the host puts it.
class Host : public ui::ApplicationDelegate {
public:
    void applicationDidFinishLaunching(ui::Application&) override
    {
        window->addSubview(banner);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect {0, 0, 320, 480});
    std::shared_ptr<ui::View> banner = std::make_shared<ui::View>(graphics::Rect {0, 432, 320, 48});
};

// Kilobytes of a /proc status field ("VmHWM", "VmRSS") of a process.
long statusKilobytes(const std::string& pid, const std::string& field)
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return 0;
}

// The peak resident memory of this process's descendants, by command name.
std::map<std::string, long> descendantsPeaks()
{
    std::map<std::string, std::string> parentOf, nameOf;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state, parent;
        rest >> state >> parent;
        parentOf[pid] = parent;
        nameOf[pid] = text.substr(open + 1, close - open - 1);
    }
    std::string self = std::to_string(getpid());
    std::map<std::string, long> peaks;
    for (const auto& [pid, parent] : parentOf) {
        for (std::string up = parent; !up.empty() && up != "0" && up != "1"; up = parentOf[up]) {
            if (up == self) {
                peaks[nameOf[pid]] += statusKilobytes(pid, "VmHWM");
                break;
            }
        }
    }
    return peaks;
}

struct World {
    World()
    {
        std::string error;
        network = adnetwork::AdNetworkServer::start({}, error);
        if (!network) {
            std::fprintf(stderr, "the local ad network did not start: %s\n", error.c_str());
            std::exit(1);
        }
        setenv("RAVUD_STATIC_SERVER", network->baseURL().c_str(), 1);
        shell = shell::Shell::create({});
        if (!shell) {
            std::fprintf(stderr, "no display: run under xvfb-run\n");
            std::exit(1);
        }
        shell->launch(host);
        foundation::RunLoop::main().runUntil([] { return false; }, 0.5); // the window shows
        peakWithoutWebView = statusKilobytes("self", "VmHWM");
    }
    ~World() { ui::Application::shared().terminate(); }

    // Presents a browser on the coffee page and waits for its title in the top bar.
    std::shared_ptr<RaVudBrowserController> openBrowser()
    {
        auto browser = std::make_shared<RaVudBrowserController>();
        browser->presentBrowserFromView(
            host->banner, foundation::URL::fromString(network->baseURL() + "/landing/coffee.html"));
        foundation::RunLoop::main().runUntil(
            [&] { return browser->topNavItem() && browser->topNavItem()->title() == Title; }, 30);
        return browser;
    }

    std::unique_ptr<adnetwork::AdNetworkServer> network;
    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::unique_ptr<shell::Shell> shell;
    long peakWithoutWebView = 0;
};

World& world()
{
    static World* made = new World; // for the whole run
    return *made;
}

void reportMemory(benchmark::State& state)
{
    state.counters["self_peak_without_web_view_kB"] = double(world().peakWithoutWebView);
    state.counters["self_peak_kB"] = double(statusKilobytes("self", "VmHWM"));
    for (const auto& [name, kilobytes] : descendantsPeaks())
        state.counters[name + "_peak_kB"] = double(kilobytes);
}

// The process's first page: the engine's page and network processes start.
void FirstPageLoaded(benchmark::State& state)
{
    World& w = world();
    std::shared_ptr<RaVudBrowserController> browser;
    for (auto _ : state)
        browser = w.openBrowser();
    reportMemory(state);
}
BENCHMARK(FirstPageLoaded)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Later pages, each in a new browser.
void PageLoaded(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        auto browser = w.openBrowser();
        benchmark::DoNotOptimize(browser);
    }
    reportMemory(state);
}
BENCHMARK(PageLoaded)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
