/*
 * Tests alerts and action sheets: how their button indices are laid out, how showing one puts it
 * into an overlay that the window keeps in front of its other subviews, how a pressed button
 * answers the delegate once before the popup fades or slides away, and how touches are routed
 * while a popup is up. The fixture builds a 320 by 480 window whose screen is a TouchCounter,
 * optionally managed by a landscape-left controller, so positions can be checked in the
 * coordinates the user sees. Animations run only when the main run loop is advanced by hand.
 * TearDown dismisses any popup a test left showing and terminates the shared application, since
 * the popup lists and the key window are shared between tests.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/PopupOverlay.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/LandscapeLeftController.h"

#include <gtest/gtest.h>

using namespace ui;
using graphics::Point;
using graphics::Rect;

namespace {

// Records the answers it hears.
class Recorder : public AlertViewDelegate, public ActionSheetDelegate {
public:
    // Notes whether the alert was still visible when its answer arrived; the press test expects
    // true, so the delegate hears the answer before the alert is taken away.
    void clickedButtonAtIndex(AlertView& alert, int index) override
    {
        answers.push_back(index);
        answeredWhileVisible = alert.isVisible();
    }
    // Sheets add to the same answer list but leave answeredWhileVisible alone.
    void clickedButtonAtIndex(ActionSheet&, int index) override { answers.push_back(index); }
    std::vector<int> answers;
    // Overwritten by every alert answer, so it only reflects the latest one.
    bool answeredWhileVisible = false;
};

// Counts the touches that reach it.
class TouchCounter : public View {
public:
    using View::View;
    // Only touchesBegan is counted, so one tap (down then up) adds exactly one.
    void touchesBegan(const TouchSet&, const Event&) override { ++touches; }
    int touches = 0;
};

class PopupTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The visible-popup list is shared across tests, so any popup a test left showing is
        // closed here.
        for (auto& popup : PopupView::visiblePopups())
            popup->dismissWithClickedButtonIndex(0, false);
        // Terminating the shared application after each test keeps its state from carrying into
        // the next one.
        Application::shared().terminate();
    }
    // One second of run-loop time, which the tests treat as long enough for a show or dismiss
    // animation to finish.
    void settle() { foundation::RunLoop::main().advanceBy(1); }

    // In landscape the screen becomes the view of a LandscapeLeftController, so popups must turn
    // with it; making the window key and visible lets the application route fingers to it.
    std::shared_ptr<Window> makeWindow(bool landscape)
    {
        auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
        // Replaced on every call; the fixture keeps it so a test can read how many touches got
        // through.
        screen = std::make_shared<TouchCounter>(Rect {0, 0, 320, 480});
        if (landscape) {
            controller = std::make_shared<testing_support::LandscapeLeftController>();
            controller->setView(screen);
        }
        window->addSubview(screen);
        window->makeKeyAndVisible();
        return window;
    }

    // Where the user sees a point of `view`.
    static Point seen(const View& view, Point point)
    {
        // Passing nullptr converts into window coordinates, which the window then turns into the
        // seen screen; for a portrait window both are the same.
        return view.window()->seenPointFromWindow(view.convertPointTo(point, nullptr));
    }
    static void tapSeen(Point point)
    {
        // Finger 1 goes down and up at one point given in seen coordinates, so the same call works
        // in either orientation.
        Application::shared().fingerDown(1, point);
        Application::shared().fingerUp(1, point);
    }

    // One recorder serves every popup in a test, so answers pile up in the order they were given.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<TouchCounter> screen;
    // Set only for landscape windows; null otherwise.
    std::shared_ptr<ViewController> controller;
};

// The cancel button takes index 0 when there is one and the other titles follow in order; without
// it the cancel index is -1 and the others start at 0.
TEST_F(PopupTest, AlertButtonsCountFromTheCancelButton)
{
    struct Case {
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        int cancelIndex;
        std::vector<std::string> titles;
    } cases[] = {
        {"Cancel", {"Call"}, 0, {"Cancel", "Call"}},
        {"Ok", {}, 0, {"Ok"}},
        {std::nullopt, {"One", "Two"}, -1, {"One", "Two"}},
        {"Cancel", {"A", "B"}, 0, {"Cancel", "A", "B"}},
    };
    for (const Case& c : cases) {
        auto alert = std::make_shared<AlertView>("Title", "", recorder, c.cancel, c.others);
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
        ASSERT_EQ(alert->numberOfButtons(), int(c.titles.size()));
        for (int i = 0; i < alert->numberOfButtons(); ++i)
            EXPECT_EQ(alert->buttonTitleAtIndex(i), c.titles[std::size_t(i)]);
        // An index one past the end, or -1, gives an empty title instead of failing.
        EXPECT_EQ(alert->buttonTitleAtIndex(alert->numberOfButtons()), "");
        EXPECT_EQ(alert->buttonTitleAtIndex(-1), "");
    }
}

TEST_F(PopupTest, PressingAnAlertButtonAnswersOnceAndTakesTheAlertAway)
{
    auto window = makeWindow(false);
    auto alert = std::make_shared<AlertView>(
        "Call 555-0100?", "", recorder, "Cancel", std::vector<std::string> {"Call"});
    // A weak pointer lets the test see when the alert is actually released once it has left the
    // screen.
    std::weak_ptr<AlertView> watch = alert;
    alert->show();
    // The second show is ignored, which is why the visible list still holds a single alert.
    alert->show(); // already shown: nothing more
    EXPECT_TRUE(alert->isVisible());
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(PopupView::frontmostPopup(), alert);
    // The overlay is the window's last subview and the alert's superview.
    auto overlay = window->keptInFront();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(alert->superview(), overlay.get());
    EXPECT_EQ(window->subviews().back(), overlay);
    // After the test drops its own reference, only the screen keeps the alert alive, which the
    // watch.lock() calls below rely on.
    alert.reset(); // the screen holds it while it is shown

    // The first press answers with 1; the second is ignored because the alert has already
    // answered, so the recorder holds only 1.
    watch.lock()->pressButtonAtIndex(1);
    watch.lock()->pressButtonAtIndex(0); // answered already
    EXPECT_EQ(recorder->answers, std::vector<int> {1});
    EXPECT_TRUE(recorder->answeredWhileVisible);
    // The popup leaves the visible list at once, before its fade-out has run.
    EXPECT_TRUE(PopupView::visiblePopups().empty());
    settle(); // the fade-out
    // Once the fade has finished the alert is removed, and with nothing else holding it, it is
    // destroyed.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(window->keptInFront()); // the overlay went with the last popup
    // Only the screen is left among the window's subviews.
    EXPECT_EQ(window->subviews().size(), 1u);
}

TEST_F(PopupTest, AnAnsweredAlertCanBeShownAgain)
{
    auto window = makeWindow(false);
    auto alert = std::make_shared<AlertView>("Whoops", "", recorder, "Ok", std::vector<std::string> {});
    // Answering and settling lets the first showing finish its fade-out before the second show
    // starts.
    alert->show();
    alert->pressButtonAtIndex(0);
    settle();
    alert->show();
    settle();
    EXPECT_TRUE(alert->isVisible());
    // The presentation layer is back at full opacity, so the second showing faded in again rather
    // than staying faded out.
    EXPECT_EQ(alert->layer().presentation().opacity, 1);
    alert->pressButtonAtIndex(0);
    EXPECT_EQ(recorder->answers, (std::vector<int> {0, 0}));
}

TEST_F(PopupTest, FingersPressButtonsAndEveryOtherTouchIsSwallowed)
{
    // The same taps run in portrait and in landscape; in landscape the seen screen is 480 by 320,
    // so its middle is (240, 160) instead of (160, 240).
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape);
        auto window = makeWindow(landscape);
        // The recorder lives across both runs of the loop, so it is cleared for each.
        recorder->answers.clear();
        auto alert = std::make_shared<AlertView>("Add Harbour Bakery to your Address Book?", "", recorder,
            "Cancel", std::vector<std::string> {"Add"});
        alert->show();
        settle();

        // The alert stands upright in the middle of the screen the user sees.
        Point middle = seen(*alert, alert->bounds().center());
        EXPECT_NEAR(middle.x, landscape ? 240 : 160, 0.5);
        EXPECT_NEAR(middle.y, landscape ? 160 : 240, 0.5);
        // The top-left corner lying up and to the left of the middle on the seen screen shows the
        // alert stands upright and is not turned with the window.
        Point topLeft = seen(*alert, {0, 0});
        EXPECT_LT(topLeft.x, middle.x);
        EXPECT_LT(topLeft.y, middle.y);

        // A tap outside the alert lands on the overlay, which swallows it: the screen counts
        // nothing and the alert stays.
        tapSeen({5, 5}); // outside the alert
        EXPECT_EQ(screen->touches, 0);
        EXPECT_TRUE(alert->isVisible());

        // Down on Cancel, slid onto Add, lifted there.
        Point cancel = seen(*alert, alert->buttonFrameAtIndex(0).center());
        Point add = seen(*alert, alert->buttonFrameAtIndex(1).center());
        Application::shared().fingerDown(1, cancel);
        EXPECT_EQ(alert->highlightedButtonIndex(), 0);
        // The highlight follows the finger, and the answer is the button under the finger when it
        // lifts, not where it went down.
        Application::shared().fingerMoved(1, add);
        EXPECT_EQ(alert->highlightedButtonIndex(), 1);
        Application::shared().fingerUp(1, add);
        EXPECT_EQ(recorder->answers, std::vector<int> {1});
        settle();
        tapSeen({5, 5});
        EXPECT_EQ(screen->touches, 1); // with the alert gone, touches reach the screen again
        // Terminating between runs makes the landscape run start on a fresh application, as
        // TearDown does after the test.
        Application::shared().terminate();
    }
}

TEST_F(PopupTest, TheOverlayStaysInFrontOfViewsAddedLater)
{
    auto window = makeWindow(false);
    auto alert = std::make_shared<AlertView>(
        "Whoops", "Couldn't connect to that page.", recorder, "Ok", std::vector<std::string> {});
    alert->show();
    auto backdrop = std::make_shared<View>(Rect {0, 20, 320, 460});
    window->addSubview(backdrop);
    // Adding a view after the alert is shown still leaves the overlay as the window's last
    // subview, so the window puts it back in front on each addition.
    EXPECT_EQ(window->subviews().back(), window->keptInFront());
}

TEST_F(PopupTest, AlertsStackAndTheOneBelowComesBack)
{
    auto window = makeWindow(false);
    auto first = std::make_shared<AlertView>("First", "", recorder, "Ok", std::vector<std::string> {});
    auto second = std::make_shared<AlertView>("Second", "", recorder, "Ok", std::vector<std::string> {});
    first->show();
    second->show();
    EXPECT_EQ(PopupView::frontmostPopup(), second);
    // Showing a second alert hides the first without answering it.
    EXPECT_TRUE(first->isHidden());
    second->pressButtonAtIndex(0);
    // Answering the top alert brings the one below back at once, not after the fade-out.
    EXPECT_EQ(PopupView::frontmostPopup(), first);
    EXPECT_FALSE(first->isHidden());
    settle();
    // After the fade the overlay still holds the first alert, so it was not taken down along with
    // the second.
    EXPECT_EQ(first->superview(), window->keptInFront().get());
}

TEST_F(PopupTest, WithoutAWindowAnAlertCanStillBeAnswered)
{
    // An alert that is its own delegate and keeps itself alive until it has been answered.
    class SelfKeepingAlert : public AlertView, public AlertViewDelegate {
    public:
        // A delegate that is the object itself can only be set once a shared_ptr to it exists, so
        // the constructor passes none and setDelegate follows after make_shared.
        SelfKeepingAlert()
            : AlertView("Call 555-0100?", "", {}, "Cancel", {"Call"})
        {
        }
        void clickedButtonAtIndex(AlertView&, int index) override
        {
            answer = index;
            // Dropping the self-reference lets the alert be destroyed once the popup code has let
            // go of it.
            m_self.reset();
        }
        void keepAlive(std::shared_ptr<SelfKeepingAlert> self) { m_self = std::move(self); }
        // Starts at -2, a value no button index can take, -1 included.
        int answer = -2;

    private:
        std::shared_ptr<SelfKeepingAlert> m_self;
    };
    auto alert = std::make_shared<SelfKeepingAlert>();
    alert->setDelegate(alert);
    alert->keepAlive(alert);
    // No window exists here; the alert still lays out its buttons, as the non-empty frame shows.
    alert->show();
    EXPECT_FALSE(alert->buttonFrameAtIndex(1).isEmpty());
    std::weak_ptr<SelfKeepingAlert> watch = alert;
    alert.reset();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    // With no window there is no fade to wait for: the weak pointer expires right after the press,
    // without advancing the run loop.
    AlertView::visibleAlerts()[0]->pressButtonAtIndex(AlertView::visibleAlerts()[0]->cancelButtonIndex());
    EXPECT_TRUE(watch.expired());
}

// A destructive button comes first at index 0, the other titles follow, and cancel comes last; a
// missing one reports -1.
TEST_F(PopupTest, ActionSheetButtonsRunFromTheDestructiveOneToCancel)
{
    struct Case {
        std::optional<std::string> cancel;
        std::optional<std::string> destructive;
        int cancelIndex;
        int destructiveIndex;
        std::vector<std::string> titles;
    } cases[] = {
        {"Cancel", std::nullopt, 2, -1, {"Launch Safari", "Email link", "Cancel"}},
        {"Cancel", "Delete", 3, 0, {"Delete", "Launch Safari", "Email link", "Cancel"}},
        {std::nullopt, std::nullopt, -1, -1, {"Launch Safari", "Email link"}},
    };
    for (const Case& c : cases) {
        ActionSheet sheet("", recorder, c.cancel, c.destructive, {"Launch Safari", "Email link"});
        EXPECT_EQ(sheet.cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(sheet.destructiveButtonIndex(), c.destructiveIndex);
        ASSERT_EQ(sheet.numberOfButtons(), int(c.titles.size()));
        for (int i = 0; i < sheet.numberOfButtons(); ++i)
            EXPECT_EQ(sheet.buttonTitleAtIndex(i), c.titles[std::size_t(i)]);
    }
}

TEST_F(PopupTest, ActionSheetRisesFromTheBottomOfTheScreenTheUserSees)
{
    auto window = makeWindow(true);
    auto toolbar = std::make_shared<Toolbar>(Rect {0, 436, 320, 44});
    window->addSubview(toolbar);
    auto sheet = std::make_shared<ActionSheet>(
        "", recorder, "Cancel", std::nullopt, std::vector<std::string> {"Launch Safari", "Email link"});
    sheet->showFromToolbar(*toolbar);
    EXPECT_EQ(ActionSheet::visibleSheets().size(), 1u);
    settle();
    Rect bounds = sheet->bounds();
    // In landscape the seen screen is 480 by 320, so the sheet's bottom edge lands at seen y 320
    // and its far edge at seen x 480.
    EXPECT_NEAR(seen(*sheet, {0, bounds.size.height}).y, 320, 1e-6); // its bottom on the bottom edge
    EXPECT_NEAR(seen(*sheet, {bounds.size.width, 0}).x, 480, 1e-6); // across the whole width
    // The cancel button stands apart, below the others.
    EXPECT_GT(sheet->buttonFrameAtIndex(2).minY() - sheet->buttonFrameAtIndex(1).maxY(),
        sheet->buttonFrameAtIndex(1).minY() - sheet->buttonFrameAtIndex(0).maxY());

    // Index 1 is the second ordinary button in this cancel-only layout; cancel is index 2.
    tapSeen(seen(*sheet, sheet->buttonFrameAtIndex(1).center()));
    EXPECT_EQ(recorder->answers, std::vector<int> {1});
    // The sheet leaves the visible list at once, but stays in its superview until the slide-out
    // finishes.
    EXPECT_TRUE(ActionSheet::visibleSheets().empty());
    foundation::RunLoop::main().advanceBy(ActionSheet::SlideDuration / 2);
    EXPECT_TRUE(sheet->superview()); // still sliding away
    settle();
    EXPECT_FALSE(sheet->superview());
}

} // namespace
