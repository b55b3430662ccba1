#include "app/ApplicationMain.h"

#include "adclient/net/RaVudDeployment.h"
#include "app/MainViewController.h"
#include "platform/audio/SystemSounds.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpConnection.h"
#include "platform/ui/HeadlessScript.h"
#include "platform/ui/ScriptedWebView.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Options {
    bool headless = false;
    std::optional<double> scale;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> audioOut;
};

constexpr const char* Usage = "usage: tambrel [--scale N]\n"
                              "       tambrel --headless --script FILE [--audio-out WAV]\n";

// The window stays usable from half a pixel per point to eight.
constexpr double MinimumScale = 0.5;
constexpr double MaximumScale = 8;

std::optional<double> parseScale(const char* text)
{
    char* end = nullptr;
    double scale = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(scale >= MinimumScale && scale <= MaximumScale))
        return std::nullopt;
    return scale;
}

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        auto value = [&]() -> std::optional<std::filesystem::path> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::filesystem::path(argv[++i]);
        };
        if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--scale") {
            if (i + 1 >= argc)
                return std::nullopt;
            options.scale = parseScale(argv[++i]);
            if (!options.scale)
                return std::nullopt;
        } else if (argument == "--script") {
            options.script = value();
            if (!options.script)
                return std::nullopt;
        } else if (argument == "--audio-out") {
            options.audioOut = value();
            if (!options.audioOut)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// Real seconds that transfers under way get to end before the clock moves on.
constexpr double SettleLimit = 5;

// Before the manual clock moves, work that runs in real time gets its turn: the transfers under way
// (the ad client's requests and pictures, one leading to the next) are given real time to end, and
// whatever else is ready on the GLib main context is dispatched. So a script's `wait` is that much
// time for the application including its network, however fast the clock moves. Transfers still
// running after SettleLimit (a server that never answers) are not waited for again: they go on in the
// background and end with the manual clock's time-outs, and only transfers beyond them are waited for.
class RealTimeSettler {
public:
    void operator()()
    {
        m_stuck = std::min(m_stuck, net::HttpConnection::runningCount());
        bool settled = foundation::RunLoop::main().runUntil(
            [this] { return net::HttpConnection::runningCount() <= m_stuck; }, SettleLimit);
        if (!settled)
            m_stuck = net::HttpConnection::runningCount();
        while (g_main_context_iteration(nullptr, FALSE)) { }
    }

private:
    std::size_t m_stuck = 0;
};

// Without a window the web views are scripted and play only the pages described to them. The ad
// network's canvas container is one the canvas must recognise (it defines "ravud"); without it a
// canvas click would close at once.
void describeAdNetworkPages()
{
    ui::ScriptedPage container;
    container.title = "Canvas";
    container.globals = {"ravud"};
    ui::ScriptedWebView::setPage(
        RaVudDeployment::staticContentBaseURL() + "/static/iphone/canvas.html", container);
}

int runHeadless(
    const Options& options, const std::function<std::shared_ptr<ui::ApplicationDelegate>()>& makeDelegate)
{
    std::string error;
    auto script = ui::HeadlessScript::load(*options.script, error);
    if (!script) {
        std::fprintf(stderr, "tambrel: %s\n", error.c_str());
        return 2;
    }
    foundation::RunLoop::main().useClock(std::make_shared<foundation::ManualClock>());
    auto& sounds = audio::SystemSounds::shared();
    sounds.useClockOutput();
    if (options.audioOut)
        sounds.startCapture();

    describeAdNetworkPages();

    ui::Application& application = ui::Application::shared();
    application.launch(makeDelegate());
    script->setSettle([settler = std::make_shared<RealTimeSettler>()] { (*settler)(); });
    auto failure = script->run();
    int status = 0;
    if (failure) {
        std::fprintf(stderr, "tambrel: %s\n", failure->c_str());
        status = 1;
    }
    if (options.audioOut && !audio::writeWAV(*options.audioOut, sounds.capturedSamples())) {
        std::fprintf(stderr, "tambrel: cannot write %s\n", options.audioOut->c_str());
        status = 1;
    }
    application.terminate();
    return status;
}

WindowRequest windowRequest(const Options& options)
{
    WindowRequest request;
    if (options.scale)
        request.scale = *options.scale;
    for (std::size_t pad = 0; pad < MainViewController::PadCount; ++pad)
        request.keyTouches.emplace_back(U'1' + char32_t(pad), MainViewController::Pads[pad].frame.center());
    return request;
}

} // namespace

int applicationMain(int argc, char** argv,
    const std::function<std::shared_ptr<ui::ApplicationDelegate>()>& makeDelegate,
    const WindowRunner& runWindow)
{
    auto options = parse(argc, argv);
    if (!options || (options->headless != options->script.has_value())
        || (options->audioOut && !options->headless) || (options->scale && options->headless)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    if (options->headless)
        return runHeadless(*options, makeDelegate);
    return runWindow(windowRequest(*options), makeDelegate());
}
