// The drawn controls on a landscape screen at the desktop shell's scale of 2: a frame with an alert
// on screen (its drawing cached), showing an alert until its first frame is drawn, and a frame of the
// browser's bars with a spinner turning.

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

namespace {

// Only LandscapeLeft is accepted, and the frame below is sized 960 by 640: the 480 by 320
// landscape screen at scale 2.
class LandscapeScreen : public ui::ViewController {
public:
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override
    {
        return orientation == ui::InterfaceOrientation::LandscapeLeft;
    }
};

struct Screen {
    Screen()
    {
        // The clock goes in first, so the alert's animations and the spinner's steps started later
        // run only when a benchmark advances it.
        foundation::RunLoop::main().useClock(std::make_shared<foundation::ManualClock>());
        controller->setView(std::make_shared<ui::View>(graphics::Rect {0, 0, 320, 480}));
        controller->view()->setBackgroundColor(graphics::Color {0.3, 0.3, 0.6, 1});
        window->addSubview(controller->view());
        window->makeKeyAndVisible();
    }
    ~Screen()
    {
        cairo_surface_destroy(frame);
        ui::Application::shared().terminate();
    }
    void render() { ui::Compositor::renderScreen(*window, frame, 2); }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect {0, 0, 320, 480});
    std::shared_ptr<LandscapeScreen> controller = std::make_shared<LandscapeScreen>();
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 960, 640);
};

// The alert has an empty message and an empty weak_ptr delegate, so no delegate is told of the
// clicks. Its buttons are "Cancel" and one other, "Add"; the benchmarks dismiss it with index 0.
std::shared_ptr<ui::AlertView> makeAlert()
{
    return std::make_shared<ui::AlertView>("Add Harbour Bakery to your Address Book?", "",
        std::weak_ptr<ui::AlertViewDelegate>(), "Cancel", std::vector<std::string> {"Add"});
}

void ComposeFrameWithAlert(benchmark::State& state)
{
    Screen screen;
    auto alert = makeAlert();
    alert->show();
    // One second of manual time lets the alert finish appearing before timing starts, so the loop
    // measures only the steady frame.
    foundation::RunLoop::main().advanceBy(1);
    for (auto _ : state)
        screen.render();
    // The alert is dismissed without animation while the screen still exists, before Screen's
    // destructor terminates the application.
    alert->dismissWithClickedButtonIndex(0, false);
}
BENCHMARK(ComposeFrameWithAlert)->Unit(benchmark::kMillisecond);

void ShowAlertToFirstFrame(benchmark::State& state)
{
    Screen screen;
    for (auto _ : state) {
        auto alert = makeAlert();
        alert->show(); // layout, then drawn with the frame
        screen.render();
        // Dismissal and the one-second advance are left out of the timing. They clear the previous
        // alert, so each timed pass starts from a screen without one.
        state.PauseTiming();
        alert->dismissWithClickedButtonIndex(0, false);
        foundation::RunLoop::main().advanceBy(1);
        state.ResumeTiming();
    }
}
BENCHMARK(ShowAlertToFirstFrame)->Unit(benchmark::kMillisecond);

void ComposeBrowserBarsWithSpinner(benchmark::State& state)
{
    Screen screen;
    // The bar is 320 by 44 points and starts 20 points from the window's top.
    auto top = std::make_shared<ui::NavigationBar>(graphics::Rect {0, 20, 320, 44});
    auto item = ui::NavigationItem::create("");
    item->setLeftBarButtonItem(ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Done));
    top->setItems({item});
    auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
    // The spinner is a subview of the bar, so its centre is in the bar's coordinates: x 160 is
    // half of its 320 width and y 22 half of its 44 height.
    spinner->setCenter({160, 22});
    spinner->startAnimating();
    top->addSubview(spinner);
    // y 436 is 480 minus the toolbar's 44-point height, so the toolbar sits on the bottom edge.
    auto bottom = std::make_shared<ui::Toolbar>(graphics::Rect {0, 436, 320, 44});
    auto flex = [] { return ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::FlexibleSpace); };
    // Seven items: two image buttons with a null image, then Stop and Action, with three flexible
    // spaces between them.
    bottom->setItems({ui::BarButtonItem::withImage(nullptr, ui::BarButtonItemStyle::Plain), flex(),
        ui::BarButtonItem::withImage(nullptr, ui::BarButtonItemStyle::Plain), flex(),
        ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Stop), flex(),
        ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Action)});
    screen.window->addSubview(top);
    screen.window->addSubview(bottom);
    for (auto _ : state) {
        // Each frame first moves the clock by one spinner step, so every rendered frame shows the
        // spinner one step further round.
        foundation::RunLoop::main().advanceBy(ui::ActivityIndicatorView::StepInterval); // the spinner turns
        screen.render();
    }
}
BENCHMARK(ComposeBrowserBarsWithSpinner)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
