/*
 * Renders the toolkit's bars, spinners, alerts and action sheets into named pictures with
 * savePicture for looking over, and adds a few pixel checks on colours and on where alert buttons
 * land. A test builds views, inside a window when the screen matters, and lets animations finish
 * by advancing the main run loop. It then renders with Compositor at scale 2, so pixel coordinates
 * are twice the point coordinates. The shared application is terminated after each test. The
 * long-alert test also terminates it inside its loop so that each case starts fresh.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/LandscapeLeftController.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <cairo.h>

using namespace ui;
using graphics::Rect;
using testing_support::pixelAt;
using testing_support::savePicture;

namespace {

// A 24 × 24 arrow in white on transparency, like the browser's icons.
graphics::ImagePtr arrow(bool pointsLeft, double alpha)
{
    // Fills a triangle on a 24 × 24 surface. With pointsLeft the tip is at x 4, otherwise it is at
    // x 20. alpha sets how faint the white is, and the toolbar uses 0.5 for its disabled forward
    // arrow.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 24);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgba(cairo, 1, 1, 1, alpha);
    if (pointsLeft) {
        cairo_move_to(cairo, 4, 12);
        cairo_line_to(cairo, 19, 3);
        cairo_line_to(cairo, 19, 21);
    } else {
        cairo_move_to(cairo, 20, 12);
        cairo_line_to(cairo, 5, 3);
        cairo_line_to(cairo, 5, 21);
    }
    cairo_close_path(cairo);
    cairo_fill(cairo);
    cairo_destroy(cairo);
    auto image = graphics::Image::fromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

class ControlPictures : public testing::Test {
protected:
    void TearDown() override { Application::shared().terminate(); }
    // The tests treat one second of run loop time as enough for the show and dismiss animations to
    // end.
    void settle() { foundation::RunLoop::main().advanceBy(1); }
};

// Lays out back, forward, refresh and action items with flexible spaces between them so they
// spread across 320 points. The flex lambda builds a new space item on each call, so no single
// item appears more than once in the list. The forward item is disabled and drawn at half alpha.
std::shared_ptr<Toolbar> browserToolbar(BarStyle style, std::optional<graphics::Color> tint)
{
    auto toolbar = std::make_shared<Toolbar>(Rect {0, 0, 320, 44});
    toolbar->setBarStyle(style);
    toolbar->setTintColor(tint);
    auto back = BarButtonItem::withImage(arrow(true, 1), BarButtonItemStyle::Plain, [] {});
    auto forward = BarButtonItem::withImage(arrow(false, 0.5), BarButtonItemStyle::Plain, [] {});
    forward->setEnabled(false);
    auto flex = [] { return BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace); };
    toolbar->setItems(
        {back, flex(), forward, flex(), BarButtonItem::withSystemItem(BarButtonSystemItem::Refresh), flex(),
            BarButtonItem::withSystemItem(BarButtonSystemItem::Action)});
    return toolbar;
}

} // namespace

TEST_F(ControlPictures, Bars)
{
    // Rows are 50 points apart. Navigation bars sit at y 0, 50 and 100, browser toolbars at 150
    // and 200, and the stop bar at 250. The height 44 × 6 + 50 = 314 leaves room below the last
    // 44-point bar.
    auto sheet = std::make_shared<View>(Rect {0, 0, 320, 44 * 6 + 50});
    sheet->setBackgroundColor(graphics::Color::white(1));
    double y = 0;
    for (auto style : {BarStyle::Default, BarStyle::Black}) {
        auto bar = std::make_shared<NavigationBar>(Rect {0, y, 320, 44});
        bar->setBarStyle(style);
        auto item = NavigationItem::create("Harbour Bakery");
        item->setLeftBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Done));
        bar->setItems({item});
        sheet->addSubview(bar);
        y += 50;
    }
    auto tinted = std::make_shared<NavigationBar>(Rect {0, y, 320, 44});
    tinted->setTintColor(graphics::Color {0.6, 0.1, 0.1, 1});
    // The title is far too wide for the bar, so the picture shows how the bar shortens it. Nothing
    // asserts on it.
    auto item = NavigationItem::create("A very long title that will not fit in the bar at all");
    item->setLeftBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Done));
    tinted->setItems({item});
    sheet->addSubview(tinted);
    y += 50;
    for (auto style : {BarStyle::Default, BarStyle::Black}) {
        auto toolbar = browserToolbar(style, std::nullopt);
        toolbar->setFrame({0, y, 320, 44});
        sheet->addSubview(toolbar);
        y += 50;
    }
    auto stopBar = std::make_shared<Toolbar>(Rect {0, y, 320, 44});
    stopBar->setTintColor(graphics::Color {0.6, 0.1, 0.1, 1});
    stopBar->setItems({BarButtonItem::withSystemItem(BarButtonSystemItem::Stop),
        BarButtonItem::withImage(nullptr, BarButtonItemStyle::Plain, [] {})});
    sheet->addSubview(stopBar);
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::White);
    // The three spinners are centred in the stop bar's row at y 250 + 22, at x 200, 250 and 300.
    spinner->setCenter({200, y + 22});
    spinner->startAnimating();
    sheet->addSubview(spinner);
    auto large = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge);
    large->setCenter({250, y + 22});
    large->startAnimating();
    sheet->addSubview(large);
    auto gray = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    gray->setCenter({300, y + 22});
    gray->startAnimating();
    sheet->addSubview(gray);
    auto picture = Compositor::renderView(*sheet, 2);
    savePicture(*picture, "bars");
    // The Done button is blue on either style; the black bar is dark under its title.
    for (int bar = 0; bar < 2; ++bar) {
        // Point (16, 50 × bar + 30), doubled for scale 2, lies on the Done button of the first or
        // second bar. The check compares the low byte (blue) with bits 16 to 23 (red).
        std::uint32_t done = pixelAt(*picture, 2 * 16, 2 * (50 * bar + 30));
        EXPECT_GT(done & 0xFF, (done >> 16) & 0xFF) << std::hex << done;
    }
    // Point (300, 75) lies inside the black bar, which spans y 50 to 94. Its green byte must stay
    // under 0x40.
    EXPECT_LT((pixelAt(*picture, 2 * 300, 2 * 75) >> 8) & 0xFF, 0x40u);
}

TEST_F(ControlPictures, AlertsAndSheets)
{
    auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
    auto content = std::make_shared<View>(Rect {0, 0, 320, 480});
    content->setBackgroundColor(graphics::Color {0.9, 0.85, 0.7, 1});
    window->addSubview(content);
    window->makeKeyAndVisible();
    auto alert = std::make_shared<AlertView>("Call 555-0100?", "", std::weak_ptr<AlertViewDelegate>(),
        "Cancel", std::vector<std::string> {"Call"});
    alert->show();
    settle();
    // The alert has settled and is fully shown before the screen is captured.
    auto shot = Compositor::renderScreen(*window, 2);
    savePicture(*shot, "alert-two-buttons");
    std::uint32_t panel = pixelAt(*shot, 2 * 160, 2 * 200); // above the buttons
    // Blue must exceed red by more than 0x30 for the panel to count as deep blue.
    EXPECT_GT(panel & 0xFF, ((panel >> 16) & 0xFF) + 0x30) << std::hex << panel; // deep blue
    // The page colour is dimmed to 0.6 of itself. For example, red 0.9 is about 230, which becomes
    // 138 or 0x8A. Green 0.85 gives 0x82 and blue 0.7 gives 0x6B the same way.
    EXPECT_EQ(pixelAt(*shot, 10, 10), 0xFF8A826Bu); // the page, 40 % darker
    // The button at index 0 is pressed and the alert is given time to leave before the next one
    // shows.
    alert->pressButtonAtIndex(0);
    settle();

    auto whoops = std::make_shared<AlertView>("Whoops", "Couldn't connect to that page.",
        std::weak_ptr<AlertViewDelegate>(), "Ok", std::vector<std::string> {});
    whoops->show();
    // Capturing 0.1 s after show catches the alert partway through appearing.
    foundation::RunLoop::main().advanceBy(0.1);
    savePicture(*Compositor::renderScreen(*window, 2), "alert-popping");
    settle();
    savePicture(*Compositor::renderScreen(*window, 2), "alert-one-button");
    whoops->pressButtonAtIndex(0);
    settle();

    auto toolbar = browserToolbar(BarStyle::Default, std::nullopt);
    toolbar->setFrame({0, 436, 320, 44});
    window->addSubview(toolbar);
    // The sheet has an empty title, no destructive button and two other buttons, and it is shown
    // from the toolbar along the window's bottom 44 points.
    auto sheet = std::make_shared<ActionSheet>("", std::weak_ptr<ActionSheetDelegate>(), "Cancel",
        std::nullopt, std::vector<std::string> {"Launch Safari", "Email link"});
    sheet->showFromToolbar(*toolbar);
    settle();
    savePicture(*Compositor::renderScreen(*window, 2), "sheet-portrait");
}

// However long an alert's texts (an ad server chooses some of them), what is laid out of them is a
// few lines, shortened, and the buttons stay on the screen the user sees, drawn there.
TEST_F(ControlPictures, LongAlertTextsLeaveTheButtonsOnTheScreen)
{
    // The title carries 5000 'H' characters. The loop repeats one sentence until the message is at
    // least 5000 characters long.
    const std::string longTitle = "Add " + std::string(5000, 'H') + " to your Address Book?";
    std::string longMessage;
    while (longMessage.size() < 5000)
        longMessage += "Couldn't connect to that page. ";
    struct Case {
        const char* name;
        std::string title;
        std::string message;
    } cases[] = {
        {"title", longTitle, ""},
        {"message", "Whoops", longMessage},
        {"both", longTitle, longMessage},
    };
    // Every case runs twice: in portrait, and with the landscape controller owning the screen.
    for (bool landscape : {false, true}) {
        for (const auto& test : cases) {
            std::string name = std::string("alert-long-") + test.name + (landscape ? "-landscape" : "");
            SCOPED_TRACE(name);
            auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
            auto screen = std::make_shared<View>(Rect {0, 0, 320, 480});
            screen->setBackgroundColor(graphics::Color {0.9, 0.85, 0.7, 1});
            auto controller = std::make_shared<testing_support::LandscapeLeftController>();
            // Only the landscape run gives the controller the screen view, so the portrait run has
            // no turning controller at all.
            if (landscape)
                controller->setView(screen);
            window->addSubview(screen);
            window->makeKeyAndVisible();
            auto alert = std::make_shared<AlertView>(test.title, test.message,
                std::weak_ptr<AlertViewDelegate>(), "Cancel", std::vector<std::string> {"Add"});
            alert->show();
            settle();
            auto shot = Compositor::renderScreen(*window, 2);
            savePicture(*shot, name);

            // A rectangle of the alert where the user sees it.
            auto seen = [&](Rect rect) {
                double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
                for (auto corner : {rect.origin, graphics::Point {rect.maxX(), rect.maxY()}}) {
                    auto point = window->seenPointFromWindow(alert->convertPointTo(corner, nullptr));
                    minX = std::min(minX, point.x);
                    minY = std::min(minY, point.y);
                    maxX = std::max(maxX, point.x);
                    maxY = std::max(maxY, point.y);
                }
                return Rect {minX, minY, maxX - minX, maxY - minY};
            };
            // The visible area is 480 × 320 in landscape and 320 × 480 in portrait. The 1e-6 slack
            // absorbs rounding in the conversions.
            const Rect visible {0, 0, landscape ? 480.0 : 320.0, landscape ? 320.0 : 480.0};
            auto expectInside = [&](Rect rect, const char* what) {
                EXPECT_GE(rect.minX(), visible.minX() - 1e-6) << what;
                EXPECT_GE(rect.minY(), visible.minY() - 1e-6) << what;
                EXPECT_LE(rect.maxX(), visible.maxX() + 1e-6) << what;
                EXPECT_LE(rect.maxY(), visible.maxY() + 1e-6) << what;
            };
            expectInside(seen(alert->bounds()), "the alert");
            for (int index = 0; index < alert->numberOfButtons(); ++index) {
                Rect button = seen(alert->buttonFrameAtIndex(index));
                expectInside(button, "a button");
                // Its white title is drawn there.
                int white = 0;
                // Scans the button's seen rectangle at scale 2, clamped to the picture, and counts
                // pixels whose red, green and blue each have the high nibble set. More than 20
                // such near-white pixels means some of the title was drawn there.
                for (int y = std::max(int(2 * button.minY()), 0);
                     y < std::min(int(2 * button.maxY()), shot->pixelHeight()); ++y) {
                    for (int x = std::max(int(2 * button.minX()), 0);
                         x < std::min(int(2 * button.maxX()), shot->pixelWidth()); ++x)
                        white += (pixelAt(*shot, x, y) & 0xF0F0F0) == 0xF0F0F0;
                }
                EXPECT_GT(white, 20) << "button " << index;
            }
            alert->pressButtonAtIndex(0);
            settle();
            // Terminating between cases ensures the next window and alert do not meet this one's
            // leftovers.
            Application::shared().terminate();
        }
    }
}

TEST_F(ControlPictures, LandscapePopups)
{
    auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
    auto controller = std::make_shared<testing_support::LandscapeLeftController>();
    auto screen = std::make_shared<View>(Rect {0, 0, 320, 480});
    screen->setBackgroundColor(graphics::Color {0.3, 0.3, 0.6, 1});
    controller->setView(screen);
    window->addSubview(screen);
    window->makeKeyAndVisible();
    auto alert = std::make_shared<AlertView>("Add Harbour Bakery to your Address Book?", "",
        std::weak_ptr<AlertViewDelegate>(), "Cancel", std::vector<std::string> {"Add"});
    alert->show();
    settle();
    // The alert's title is short enough to fit, so the picture shows the usual alert laid out on a
    // turned screen.
    savePicture(*Compositor::renderScreen(*window, 2), "alert-landscape");
    // The alert is answered with the button at index 1 and given a second to leave before the
    // toolbar and sheet are added.
    alert->pressButtonAtIndex(1);
    settle();
    auto toolbar = std::make_shared<Toolbar>(Rect {0, 436, 320, 44});
    window->addSubview(toolbar);
    // This sheet has a title, a Cancel button, a destructive Delete button and two more buttons,
    // all shown over the landscape screen.
    auto sheet = std::make_shared<ActionSheet>("Choose what to do with this page",
        std::weak_ptr<ActionSheetDelegate>(), "Cancel", "Delete",
        std::vector<std::string> {"Launch Safari", "Email link"});
    sheet->showFromToolbar(*toolbar);
    settle();
    savePicture(*Compositor::renderScreen(*window, 2), "sheet-landscape");
}
