/*
 * Drives a RaVudModalController subclass through its whole life on the main run loop's manual
 * clock. At chosen instants it checks frames, opacities, ownership and host notices.
 * PanelPresenter installs a fixed panel before each presentation and counts every dismissModal
 * call that reaches it. RecordingHost records which delegate notices arrive and in what order. The
 * fixture puts a 48-point banner holding the ad view at the bottom of a 320 × 480 window, so the
 * backdrop starts and ends on the banner's frame. The timings relied on are a 0.5 s grow then a
 * 0.2 s panel fade-in, and a 0.2 s fade-out then a 0.5 s shrink, so a dismissal ends 0.7 s after
 * it starts.
 */
#include "adclient/ui/RaVudModalController.h"

#include "adclient/ui/RaVudModalBackground.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/LandscapeLeftController.h"
#include "tests/support/PublisherOnlyHost.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

using graphics::Point;
using graphics::Rect;

namespace {

// Writes down the notices it hears.
class RecordingHost : public testing_support::PublisherOnlyHost {
public:
    RaVudAnswer<> willPresentWebView() override { return note("willPresentWebView"); }
    RaVudAnswer<> didDismissWebView() override { return note("didDismissWebView"); }
    RaVudAnswer<> willPresentModalCanvas() override { return note("willPresentModalCanvas"); }
    RaVudAnswer<> didDismissModalCanvas() override { return note("didDismissModalCanvas"); }
    std::vector<std::string> notices;

private:
    // Every notice answers with an empty RaVudAnswer, so the controller sees each one succeed;
    // names are appended, which keeps duplicates and order visible to the tests.
    RaVudAnswer<> note(std::string notice)
    {
        notices.push_back(std::move(notice));
        return {};
    }
};

// A presenter like the canvas: a 320 × 295 panel in the middle of the backdrop. It counts the
// dismissal requests that reach it, as the browser's override does.
class PanelPresenter : public RaVudModalController {
public:
    // The two member pointers choose which pair of delegate notices the base controller sends; the
    // defaults are the canvas pair.
    PanelPresenter(HostNotice willPresent = &RaVudDelegate::willPresentModalCanvas,
        HostNotice didDismiss = &RaVudDelegate::didDismissModalCanvas)
        : RaVudModalController(willPresent, didDismiss)
    {
    }
    void present(std::shared_ptr<ui::View> adView)
    {
        // A fresh panel is set before each presentation, because the controller releases its modal
        // view once the fade-out ends.
        setModalView(std::make_shared<ui::View>(Rect {0, 82.5, 320, 295}));
        presentModalFromView(std::move(adView));
    }
    // Counts first, then forwards, so requests the base ignores (before presenting, while
    // shrinking, after the end) are still counted.
    void dismissModal() override
    {
        ++dismissRequests;
        RaVudModalController::dismissModal();
    }
    int dismissRequests = 0;
};

class RaVudModalControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The controller's view sits under the banner in the window, so the backdrop also covers
        // screen content when it grows.
        controller->setView(std::make_shared<ui::View>(Rect {0, 0, 320, 480}));
        window->addSubview(controller->view());
        window->addSubview(banner);
        banner->addSubview(adView);
        window->makeKeyAndVisible();
        presenter->setRaVudDelegate(&host);
    }
    void TearDown() override { ui::Application::shared().terminate(); }

    void advance(double seconds) { foundation::RunLoop::main().advanceBy(seconds); }
    // Presentation layers store a centre and a size, so the origin is the centre less half the
    // size; a backdrop centred at (160, 353) with size 320 × 254 gives the frame {0, 226, 320,
    // 254}.
    Rect shownFrame(const ui::View& view) const
    {
        auto shown = view.layer().presentation();
        return {shown.position.x - shown.bounds.size.width / 2,
            shown.position.y - shown.bounds.size.height / 2, shown.bounds.size.width,
            shown.bounds.size.height};
    }
    // A finger lifted at a window point, through the screen as the user sees it.
    void tapWindowPoint(Point point)
    {
        // The window is turned by the landscape controller, so taps are delivered at the point the
        // user sees rather than at raw window coordinates.
        Point seen = window->seenPointFromWindow(point);
        ui::Application::shared().fingerDown(1, seen);
        ui::Application::shared().fingerUp(1, seen);
    }
    // When the backdrop is expanded its top is at y 20, so the panel starts at 20 + 82.5 = 102.5;
    // y 40 hits only the backdrop.
    void tapBackdrop() { tapWindowPoint({160, 40}); } // above the panel
    static void expectFrame(const Rect& actual, const Rect& expected)
    {
        EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-6);
        EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-6);
        EXPECT_NEAR(actual.size.width, expected.size.width, 1e-6);
        EXPECT_NEAR(actual.size.height, expected.size.height, 1e-6);
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect {0, 0, 320, 480});
    std::shared_ptr<testing_support::LandscapeLeftController> controller
        = std::make_shared<testing_support::LandscapeLeftController>();
    // The banner fills the bottom 48 points of the window (432 + 48 = 480); its frame is where the
    // backdrop grows from and shrinks back to.
    std::shared_ptr<ui::View> banner = std::make_shared<ui::View>(Rect {0, 432, 320, 48});
    std::shared_ptr<ui::View> adView = std::make_shared<ui::View>(Rect {0, 0, 320, 48});
    RecordingHost host;
    std::shared_ptr<PanelPresenter> presenter = std::make_shared<PanelPresenter>();
};

TEST_F(RaVudModalControllerTest, TheBackdropGrowsOutOfTheBannerAndShrinksBackIntoIt)
{
    presenter->present(adView);
    auto backdrop = presenter->background();
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(window->subviews().back(), backdrop); // above everything
    EXPECT_EQ(backdrop->initialFrame(), (Rect {0, 432, 320, 48}));
    EXPECT_EQ(backdrop->backgroundColor(), graphics::Color::white(0.2, 0.9));
    EXPECT_TRUE(presenter->presentationAnimationInProgress());
    expectFrame(shownFrame(*backdrop), {0, 432, 320, 48});
    advance(0.25); // half way on the symmetric ease-in-ease-out curve
    // On a symmetric ease curve the midpoint is half the change: y is 432 + (20 − 432) / 2 = 226,
    // and the height is 48 + (460 − 48) / 2 = 254.
    expectFrame(shownFrame(*backdrop), {0, 226, 320, 254});
    // The panel is added to the backdrop only once the grow has finished.
    EXPECT_FALSE(presenter->modalView()->superview());

    advance(0.25); // expanded: the panel starts to fade in
    expectFrame(shownFrame(*backdrop), {0, 20, 320, 460});
    auto panel = presenter->modalView();
    EXPECT_EQ(panel->superview(), backdrop.get());
    EXPECT_EQ(panel->layer().presentation().opacity, 0);
    advance(0.1);
    EXPECT_NEAR(panel->layer().presentation().opacity, 0.5, 1e-9);
    EXPECT_TRUE(presenter->presentationAnimationInProgress());
    advance(0.1);
    EXPECT_EQ(panel->layer().presentation().opacity, 1);
    EXPECT_FALSE(presenter->presentationAnimationInProgress());

    // The test drops its own reference and watches through a weak pointer, so the expiry below
    // proves the controller let the panel go after the fade-out.
    std::weak_ptr<ui::View> watchPanel = panel;
    panel.reset();
    presenter->dismissModal();
    EXPECT_TRUE(presenter->dismissalAnimationInProgress());
    advance(0.1);
    EXPECT_NEAR(watchPanel.lock()->layer().presentation().opacity, 0.5, 1e-9);
    advance(0.1); // faded out: the panel is let go and the backdrop shrinks
    EXPECT_TRUE(watchPanel.expired());
    EXPECT_FALSE(presenter->modalView());
    advance(0.25);
    expectFrame(shownFrame(*backdrop), {0, 226, 320, 254});
    EXPECT_EQ(backdrop->superview(), window.get());
    advance(0.25);
    EXPECT_FALSE(backdrop->superview());
    EXPECT_FALSE(presenter->background());
    EXPECT_FALSE(presenter->dismissalAnimationInProgress());
    // After removal, the backdrop's model frame is back on the banner's frame.
    expectFrame(backdrop->frame(), {0, 432, 320, 48});
}

TEST_F(RaVudModalControllerTest, TapsDuringThePresentationGiveOneDismissalHalfASecondAfterTheFadeIn)
{
    presenter->present(adView);
    advance(0.1);
    // These taps land while the backdrop is still growing; they are recorded as one pending
    // request rather than starting a dismissal.
    tapBackdrop();
    tapBackdrop();
    // At 0.6 s the clock is inside the 0.2 s fade-in that began at 0.5 s.
    advance(0.5); // fading in
    tapBackdrop();
    EXPECT_EQ(presenter->dismissRequests, 3);
    EXPECT_TRUE(presenter->dismissalRequested());
    EXPECT_FALSE(presenter->dismissalAnimationInProgress());

    // The fade-in ends at 0.7 s; the extra microsecond puts the clock just past it.
    advance(0.1 + 1e-6); // the fade-in still ends in full
    EXPECT_EQ(presenter->modalView()->layer().presentation().opacity, 1);
    EXPECT_FALSE(presenter->presentationAnimationInProgress());
    // The delayed dismissal is due 0.5 s after the fade-in ends, at 1.2 s; this stops one
    // microsecond short of it.
    advance(0.5 - 2e-6);
    EXPECT_FALSE(presenter->dismissalAnimationInProgress());
    advance(2e-6);
    EXPECT_EQ(presenter->dismissRequests, 4); // the delayed one
    EXPECT_TRUE(presenter->dismissalAnimationInProgress());
    advance(0.75);
    EXPECT_FALSE(presenter->background());
    EXPECT_EQ(host.notices, (std::vector<std::string> {"willPresentModalCanvas", "didDismissModalCanvas"}));
    advance(5);
    // The pending request is consumed by its single delayed dismissal, so no further dismissal
    // fires later.
    EXPECT_EQ(presenter->dismissRequests, 4);
}

TEST_F(RaVudModalControllerTest, TapsWhileFadingOutOrShrinkingChangeNothing)
{
    presenter->present(adView);
    advance(0.75);
    presenter->dismissModal();
    advance(0.1);
    tapBackdrop(); // fading out
    // The clock is now 0.5 s into the dismissal, inside the 0.5 s shrink that began at 0.2 s.
    advance(0.4);
    tapBackdrop(); // shrinking
    presenter->dismissModal();
    EXPECT_EQ(presenter->dismissRequests, 3);
    // Requests made during a running dismissal are not queued, unlike those made during the
    // presentation.
    EXPECT_FALSE(presenter->dismissalRequested());
    advance(0.2 - 1e-6);
    EXPECT_TRUE(presenter->background());
    advance(2e-6); // ends on time, once
    EXPECT_FALSE(presenter->background());
    EXPECT_EQ(host.notices, (std::vector<std::string> {"willPresentModalCanvas", "didDismissModalCanvas"}));
    // The override still counts this call, but the base does nothing, so no third notice is sent.
    presenter->dismissModal(); // after the end: nothing
    advance(2);
    EXPECT_EQ(host.notices.size(), 2u);
}

TEST_F(RaVudModalControllerTest, ATapOnTheContentDoesNotDismiss)
{
    presenter->present(adView);
    advance(0.75);
    // Window y 250 lies within the panel's span of 102.5 to 397.5.
    tapWindowPoint({160, 250}); // inside the panel, which passes the touch on to the backdrop
    EXPECT_EQ(presenter->dismissRequests, 0);
    advance(2);
    EXPECT_FALSE(presenter->dismissalAnimationInProgress());
    EXPECT_EQ(presenter->modalView()->superview(), presenter->background().get());
    tapBackdrop();
    EXPECT_TRUE(presenter->dismissalAnimationInProgress());
}

TEST_F(RaVudModalControllerTest, TheHostHearsItsNoticesInOrderAndAHostWithoutThemHearsNothing)
{
    struct Case {
        RaVudModalController::HostNotice willPresent;
        RaVudModalController::HostNotice didDismiss;
        std::vector<std::string> heard;
    } cases[] = {
        {&RaVudDelegate::willPresentWebView, &RaVudDelegate::didDismissWebView,
            {"willPresentWebView", "didDismissWebView"}},
        {&RaVudDelegate::willPresentModalCanvas, &RaVudDelegate::didDismissModalCanvas,
            {"willPresentModalCanvas", "didDismissModalCanvas"}},
    };
    for (const Case& c : cases) {
        host.notices.clear();
        auto kind = std::make_shared<PanelPresenter>(c.willPresent, c.didDismiss);
        kind->setRaVudDelegate(&host);
        kind->present(adView);
        // willPresent is sent synchronously from presentModalFromView, before the grow starts.
        EXPECT_EQ(host.notices, std::vector<std::string> {c.heard[0]}); // before anything is shown
        advance(0.75);
        kind->dismissModal();
        // didDismiss must wait for the whole 0.2 s fade plus the 0.5 s shrink.
        advance(0.7 - 1e-6);
        EXPECT_EQ(host.notices.size(), 1u);
        advance(2e-6);
        EXPECT_EQ(host.notices, c.heard);
    }

    // The same sequence, silently, for a host that implements none of the notices, and for none.
    testing_support::PublisherOnlyHost silent;
    // Both a host lacking the notices and a null delegate must still let the animations run to
    // their end and release their views.
    for (RaVudDelegate* delegate :
        {static_cast<RaVudDelegate*>(&silent), static_cast<RaVudDelegate*>(nullptr)}) {
        auto quiet = std::make_shared<PanelPresenter>();
        quiet->setRaVudDelegate(delegate);
        quiet->present(adView);
        advance(0.75);
        EXPECT_FALSE(quiet->presentationAnimationInProgress());
        quiet->dismissModal();
        advance(0.75);
        EXPECT_FALSE(quiet->background());
        EXPECT_FALSE(quiet->adView());
    }
}

TEST_F(RaVudModalControllerTest, TheAdViewLivesUntilTheEndOfTheDismissal)
{
    // The weak pointer only observes; after the resets below, the presenter is the only owner
    // left.
    std::weak_ptr<ui::View> watch = adView;
    presenter->present(adView);
    banner->removeFromSuperview(); // its owners let go during the presentation
    banner.reset();
    adView.reset();
    advance(0.75);
    presenter->dismissModal();
    // The presenter's reference keeps the ad view alive until the shrink finishes at 0.7 s.
    advance(0.7 - 1e-6);
    EXPECT_FALSE(watch.expired());
    advance(2e-6);
    EXPECT_TRUE(watch.expired());
}

TEST_F(RaVudModalControllerTest, OnePresentationAtATimeAndNoDismissalBeforeIt)
{
    // Before any presentation, a dismissal request starts nothing.
    presenter->dismissModal(); // nothing presented yet
    EXPECT_FALSE(presenter->dismissalAnimationInProgress());
    presenter->present(adView);
    auto backdrop = presenter->background();
    // While a presentation exists, a second one is ignored entirely: same backdrop, same ad view,
    // no second willPresent.
    presenter->presentModalFromView(banner); // a second one is ignored
    EXPECT_EQ(presenter->background(), backdrop);
    EXPECT_EQ(presenter->adView(), adView);
    EXPECT_EQ(host.notices.size(), 1u);
}

TEST_F(RaVudModalControllerTest, APresenterThatGoesTakesItsBackdropAway)
{
    presenter->present(adView);
    advance(0.75);
    presenter->dismissModal();
    std::weak_ptr<RaVudModalBackground> backdrop = presenter->background();
    // The presenter goes away while its fade-out is running; its backdrop must go with it.
    presenter.reset();
    EXPECT_TRUE(backdrop.expired());
    // The scheduled animation completions fire after the presenter is gone and must neither fail
    // nor re-add anything.
    advance(2); // the animation ends reach nobody
    EXPECT_EQ(window->subviews().back(), banner);
}

// The shell's Escape key closes the topmost modal view: an alert above the presentation first,
// then the presentation, through the same override as its own close control.
TEST_F(RaVudModalControllerTest, TheTopmostModalClosesOnRequest)
{
    auto& application = ui::Application::shared();
    EXPECT_FALSE(application.dismissTopmostModal());
    presenter->present(adView);
    advance(0.75);
    auto alert = std::make_shared<ui::AlertView>("Whoops", "That page could not be loaded.",
        std::weak_ptr<ui::AlertViewDelegate> {}, "Ok", std::vector<std::string> {});
    alert->show();
    // The alert is the topmost modal, so it is closed first and the presenter sees no request.
    EXPECT_TRUE(application.dismissTopmostModal());
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(presenter->dismissRequests, 0);

    // The presentation is closed through the dismissModal override, as the count of 1 shows.
    EXPECT_TRUE(application.dismissTopmostModal());
    EXPECT_EQ(presenter->dismissRequests, 1);
    advance(0.7);
    EXPECT_EQ(host.notices.back(), "didDismissModalCanvas");
    EXPECT_FALSE(application.dismissTopmostModal());
}

TEST_F(RaVudModalControllerTest, PicturesOfThePresentation)
{
    controller->view()->setBackgroundColor(graphics::Color {0.95, 0.9, 0.75, 1});
    banner->setBackgroundColor(graphics::Color {0.443, 0.514, 0.631, 1});
    presenter->present(adView);
    presenter->modalView()->setBackgroundColor(graphics::Color {1, 1, 1, 1});
    advance(0.25);
    // Scale 2 renders two pixels per point, so the pixel positions below are point positions
    // doubled.
    auto growing = ui::Compositor::renderScreen(*window, 2);
    testing_support::savePicture(*growing, "modal-growing");
    advance(0.6);
    auto shown = ui::Compositor::renderScreen(*window, 2);
    testing_support::savePicture(*shown, "modal-shown");

    // The window's portrait application frame is the landscape screen less its right 20 points; the
    // panel stands in its middle, turned with the window.
    using testing_support::pixelAt;
    EXPECT_EQ(pixelAt(*shown, 2 * 470, 2 * 160), 0xFFF3E6BFu); // the screen beside the backdrop
    EXPECT_EQ(pixelAt(*shown, 2 * 24, 2 * 160), 0xFF393B3Eu); // the backdrop over the banner
    EXPECT_EQ(pixelAt(*shown, 2 * 60, 2 * 160), 0xFF464541u); // the backdrop over the screen
    EXPECT_EQ(pixelAt(*shown, 2 * 230, 2 * 160), 0xFFFFFFFFu); // the panel
    // During the grow the panel has not yet been added, so that spot shows the backdrop instead.
    EXPECT_NE(pixelAt(*growing, 2 * 230, 2 * 160), 0xFFFFFFFFu); // not while the backdrop grows
}

} // namespace
