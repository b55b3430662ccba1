// One ad's life against the in-process local ad network (request, reply, pictures, with the icons
// cached after the first round), the painting of a text ad's view at the shell's scale of 2, a
// frame of the click feedback's pulse, which only moves the icon layer, and clicks from the tap to
// their action (the browser asked for, the call confirmation on screen).

#include "adclient/RaVudAd.h"
#include "adclient/ui/RaVudSingleAdView.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Compositor.h"
#include "tests/support/AdEventRecorder.h"
#include "tests/support/LocalAdNetwork.h"
#include "tests/support/PrivateDocuments.h"
#include "tests/support/PublisherOnlyHost.h"

#include <benchmark/benchmark.h>

namespace {

testing_support::PrivateDocuments privateDocuments;

std::shared_ptr<RaVudAd> loadAd(RaVudDelegate& host, benchmark::State& state)
{
    auto recorder = std::make_shared<testing_support::AdEventRecorder>();
    auto ad = RaVudAd::createWithAdFormat(0);
    ad->setDelegate(&host);
    ad->setAdDelegate(recorder);
    ad->request();
    if (!recorder->waitForEvents(1, 30) || recorder->events.front() != "adDidLoad")
        state.SkipWithError("the ad did not load");
    return ad;
}

void BM_LoadTextAd(benchmark::State& state)
{
    testing_support::LocalAdNetwork network;
    testing_support::PublisherOnlyHost host(testing_support::LocalAdNetwork::publisherIdForAd("coffee"));
    loadAd(host, state); // the icons into the cache
    for (auto _ : state)
        benchmark::DoNotOptimize(loadAd(host, state));
}
BENCHMARK(BM_LoadTextAd)->UseRealTime()->Unit(benchmark::kMicrosecond);

struct ShownAd {
    testing_support::LocalAdNetwork network;
    testing_support::PublisherOnlyHost host {testing_support::LocalAdNetwork::publisherIdForAd("coffee")};
    std::shared_ptr<RaVudSingleAdView> view
        = std::make_shared<RaVudSingleAdView>(graphics::Rect {0, 0, 320, 48});

    explicit ShownAd(benchmark::State& state) { view->setAd(loadAd(host, state)); }
};

void BM_PaintTextAd(benchmark::State& state)
{
    ShownAd shown(state);
    for (auto _ : state) {
        shown.view->setNeedsDisplay();
        benchmark::DoNotOptimize(ui::Compositor::renderView(*shown.view, 2));
    }
}
BENCHMARK(BM_PaintTextAd)->Unit(benchmark::kMicrosecond);

void BM_PulseFrame(benchmark::State& state)
{
    ShownAd shown(state);
    auto clock = std::make_shared<foundation::ManualClock>();
    foundation::RunLoop::main().useClock(clock);
    ui::Compositor::renderView(*shown.view, 2);
    shown.view->animateActionIconForClick();
    foundation::RunLoop::main().advanceBy(0.2);
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::Compositor::renderView(*shown.view, 2));
    if (shown.view->layer().displayCount() != 1)
        state.SkipWithError("the pulse repainted the view");
}
BENCHMARK(BM_PulseFrame)->Unit(benchmark::kMicrosecond);

// A controller that takes the browser's requests.
class BrowserTaker : public testing_support::AdEventRecorder {
public:
    RaVudAnswer<> displayEmbeddedBrowserWithAd(RaVudAd&, const std::optional<foundation::URL>&) override
    {
        events.push_back("displayEmbeddedBrowserWithAd");
        return {};
    }
};

// From the tap to the browser being asked for: the click request over loopback and its reply.
void BM_WebClick(benchmark::State& state)
{
    testing_support::LocalAdNetwork network;
    testing_support::PublisherOnlyHost host(testing_support::LocalAdNetwork::publisherIdForAd("coffee"));
    auto ad = loadAd(host, state);
    auto taker = std::make_shared<BrowserTaker>();
    ad->setAdDelegate(taker);
    for (auto _ : state) {
        taker->clear();
        ad->click();
        if (!taker->waitForEvents(2, 30))
            state.SkipWithError("the click did not reach the browser");
    }
}
BENCHMARK(BM_WebClick)->UseRealTime()->Unit(benchmark::kMicrosecond);

// From the tap to the call confirmation on screen (its texts looked up and laid out), then cancelled.
void BM_CallClickToConfirmation(benchmark::State& state)
{
    testing_support::LocalAdNetwork network;
    testing_support::PublisherOnlyHost host(testing_support::LocalAdNetwork::publisherIdForAd("pizza"));
    auto ad = loadAd(host, state);
    for (auto _ : state) {
        ad->click();
        if (!foundation::RunLoop::main().runUntil(
                [] { return !ui::AlertView::visibleAlerts().empty(); }, 30)) {
            state.SkipWithError("no confirmation");
            break;
        }
        auto alert = ui::AlertView::visibleAlerts().front();
        alert->pressButtonAtIndex(alert->cancelButtonIndex());
    }
}
BENCHMARK(BM_CallClickToConfirmation)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
