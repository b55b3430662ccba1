/*
 * Tests the view layer: subview and layer order, hit testing, the rotation of a landscape-left
 * root controller's view and the point and rect conversions that follow from it, touch delivery
 * along the responder chain, autoresizing, view controllers loading and releasing views,
 * navigation layout, URL opening through the application, and the order in which modals are
 * dismissed. RecordingView and RecordingController add lines to a log vector the test owns, so the
 * order of touch calls can be compared as a whole. The application is shared, so TearDown
 * terminates it after each test.
 */
#include "platform/ui/View.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;
using graphics::Point;
using graphics::Rect;

namespace {

// Records the touch calls it receives, and passes them on when asked to.
class RecordingView : public View {
public:
    // The log is held by reference and must outlive the view; tests keep it as a local for the
    // length of the test.
    RecordingView(const Rect& frame, std::vector<std::string>& log, std::string name, bool passOn = false)
        : View(frame)
        , m_log(log)
        , m_name(std::move(name))
        , m_passOn(passOn)
    {
    }
    void touchesBegan(const TouchSet& touches, const Event& event) override
    {
        m_log.push_back(m_name + " began");
        // Passing on calls the base handler, which sends the touch to the next responder; in the
        // touch test that is how the screen's controller hears it.
        if (m_passOn)
            View::touchesBegan(touches, event);
    }
    void touchesEnded(const TouchSet& touches, const Event& event) override
    {
        m_log.push_back(m_name + " ended");
        if (m_passOn)
            View::touchesEnded(touches, event);
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_passOn;
};

class RecordingController : public ViewController {
public:
    explicit RecordingController(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    void touchesBegan(const TouchSet& touches, const Event&) override
    {
        // Logs the tag of the view the touch began in, not of the responder that passed it on.
        m_log.push_back("controller began in " + std::to_string(touches.anyObject()->view()->tag()));
    }
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override
    {
        // Accepting only landscape-left is what makes a window whose root is this controller turn
        // sideways.
        return orientation == InterfaceOrientation::LandscapeLeft;
    }

private:
    std::vector<std::string>& m_log;
};

class ViewTest : public testing::Test {
protected:
    void TearDown() override { Application::shared().terminate(); }
};

TEST_F(ViewTest, HierarchyOrderTagsAndLayers)
{
    auto root = std::make_shared<View>(Rect {0, 0, 100, 100});
    auto a = std::make_shared<View>(Rect {0, 0, 10, 10});
    auto b = std::make_shared<View>(Rect {0, 0, 10, 10});
    auto c = std::make_shared<View>(Rect {0, 0, 10, 10});
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    root->addSubview(a);
    root->addSubview(b);
    b->addSubview(c);
    EXPECT_EQ(root->viewWithTag(3), c.get());
    // The search includes the receiver itself, whose tag is still the default 0, so tag 0 finds
    // the root.
    EXPECT_EQ(root->viewWithTag(0), root.get());
    EXPECT_EQ(root->viewWithTag(7), nullptr);
    EXPECT_TRUE(c->isDescendantOfView(root.get()));

    root->bringSubviewToFront(*a);
    ASSERT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(root->subviews().back(), a);
    EXPECT_EQ(root->layer().sublayers().back(), a->layerPointer());

    // A layer of its own among the subviews' layers keeps its place when views are inserted.
    auto extra = Layer::create();
    // After bringSubviewToFront the layers are b, a; inserting extra at 1 gives b, extra, a.
    root->layer().insertSublayer(extra, 1); // b, extra, a
    // c moves from b to index 1 among root's views, and its layer goes just before a's, after
    // extra, giving b, extra, c, a.
    root->insertSubview(c, 1); // b, c, a among the views
    std::vector<LayerPtr> expected {b->layerPointer(), extra, c->layerPointer(), a->layerPointer()};
    EXPECT_EQ(root->layer().sublayers(), expected);

    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    EXPECT_EQ(c->layer().superlayer(), nullptr);
    // Both additions are refused, so root still has no superview.
    root->addSubview(root); // refused: a view cannot contain itself
    b->addSubview(root); // nor an ancestor
    EXPECT_EQ(root->superview(), nullptr);
}

TEST_F(ViewTest, HitTestingFindsTheDeepestViewThatTakesTouches)
{
    auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
    auto container = std::make_shared<View>(Rect {10, 10, 200, 200});
    auto inner = std::make_shared<View>(Rect {10, 10, 50, 50});
    auto picture = std::make_shared<ImageView>(Rect {100, 100, 50, 50});
    auto cover = std::make_shared<ImageView>(Rect {10, 10, 50, 50}); // takes no touches
    window->addSubview(container);
    container->addSubview(inner);
    container->addSubview(picture);
    container->addSubview(cover);
    // A new window is hidden, so nothing in it can be hit.
    EXPECT_EQ(window->hitTest({25, 25}, nullptr), nullptr); // a window starts hidden
    window->setHidden(false);

    EXPECT_EQ(window->hitTest({25, 25}, nullptr), inner.get()); // through the cover
    // inner spans window points 20 to 70 on each axis; 69 is inside and 70 is not, since the right
    // and bottom edges are excluded.
    EXPECT_EQ(window->hitTest({69, 69}, nullptr), inner.get()); // last point inside
    EXPECT_EQ(window->hitTest({70, 70}, nullptr), container.get()); // right and bottom edges are outside
    // picture spans 110 to 160, but as an image view it takes no touches until enabled, so the hit
    // falls to container.
    EXPECT_EQ(window->hitTest({115, 115}, nullptr), container.get()); // image views ignore touches
    picture->setUserInteractionEnabled(true);
    EXPECT_EQ(window->hitTest({115, 115}, nullptr), picture.get());
    inner->setHidden(true);
    EXPECT_EQ(window->hitTest({25, 25}, nullptr), container.get());
    container->setAlpha(0);
    // A container at alpha 0 is skipped with everything in it, so the hit lands on the window
    // itself.
    EXPECT_EQ(window->hitTest({25, 25}, nullptr), window.get());
    EXPECT_EQ(window->hitTest({400, 25}, nullptr), nullptr);
}

TEST_F(ViewTest, RootControllerViewIsTurnedForLandscapeLeft)
{
    std::vector<std::string> log;
    auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
    auto controller = std::make_shared<RecordingController>(log);
    auto navigation = std::make_shared<NavigationController>(controller);
    navigation->setNavigationBarHidden(true, false);
    window->addSubview(navigation->view());
    auto banner = std::make_shared<View>(Rect {0, 432, 320, 48});
    window->addSubview(banner);

    // Because the recording controller accepts only landscape-left, the window reports that
    // orientation and a seen size of 480 by 320.
    EXPECT_EQ(window->interfaceOrientation(), InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(window->seenSize(), (graphics::Size {480, 320}));
    View& root = *navigation->view();
    // The root's bounds are turned to 480 by 320 while its frame still covers the portrait window,
    // centred at (160, 240).
    EXPECT_EQ(root.bounds(), (Rect {0, 0, 480, 320}));
    EXPECT_EQ(root.center(), (Point {160, 240}));
    EXPECT_EQ(root.frame(), (Rect {0, 0, 320, 480}));
    EXPECT_EQ(controller->view()->frame(), (Rect {0, 0, 480, 320})); // fills the turned root

    // A landscape point (X, Y) is the window point (Y, 480 - X).
    struct Case {
        Point seen;
        Point window;
    } cases[] = {{{0, 0}, {0, 480}}, {{480, 0}, {0, 0}}, {{166, 168}, {168, 314}}, {{480, 320}, {320, 0}}};
    for (const Case& test : cases) {
        EXPECT_EQ(window->windowPointFromSeen(test.seen), test.window);
        EXPECT_EQ(root.convertPointTo(test.seen, nullptr), test.window);
        EXPECT_EQ(root.convertPointFrom(test.window, window.get()), test.seen);
    }
    // Pad 6 of the landscape screen, as the window sees it; and the banner as the landscape screen sees it.
    EXPECT_EQ(controller->view()->convertRectTo({166, 168, 95, 138}, nullptr), (Rect {168, 219, 138, 95}));
    // Going the other way, window (x, y) is seen at (480 - y, x); the banner's window rows 432 to
    // 480 become seen columns 0 to 48.
    EXPECT_EQ(root.convertRectFrom(banner->frame(), window.get()), (Rect {0, 0, 48, 320}));
    EXPECT_EQ(banner->convertRectTo(banner->bounds(), &root), (Rect {0, 0, 48, 320}));
}

TEST_F(ViewTest, TouchesFollowTheResponderChainFromTheViewTheyBeganIn)
{
    std::vector<std::string> log;
    auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
    auto controller = std::make_shared<RecordingController>(log);
    auto screen = std::make_shared<RecordingView>(Rect {0, 0, 480, 320}, log, "screen", true);
    controller->setView(screen);
    auto pad = std::make_shared<ImageView>(Rect {166, 168, 95, 138});
    pad->setTag(6);
    pad->setUserInteractionEnabled(true);
    auto greedy = std::make_shared<RecordingView>(Rect {0, 0, 50, 50}, log, "greedy");
    greedy->setTag(9);
    screen->addSubview(pad);
    screen->addSubview(greedy);
    window->addSubview(screen);
    window->makeKeyAndVisible();
    EXPECT_TRUE(window->isKeyWindow());
    ASSERT_EQ(Application::shared().keyWindow(), window.get());

    Application& app = Application::shared();
    // Seen point (200, 200) falls inside pad 6, whose seen span is 166 to 261 by 168 to 306.
    app.fingerDown(1, {200, 200}); // pad 6 → its superview → the screen's controller
    EXPECT_EQ(log, (std::vector<std::string> {"screen began", "controller began in 6"}));
    log.clear();
    // A touch stays with the view it began in, even after moving over greedy, so the end goes to
    // the pad's chain; the controller logs nothing because it only overrides touchesBegan.
    app.fingerMoved(1, {10, 10}); // still the pad's touch
    app.fingerUp(1, {10, 10});
    EXPECT_EQ(log, (std::vector<std::string> {"screen ended"}));
    log.clear();
    // greedy does not pass touches on, so only its own line appears.
    app.fingerDown(2, {10, 10}); // a view that handles touches itself ends the chain
    EXPECT_EQ(log, (std::vector<std::string> {"greedy began"}));
    EXPECT_TRUE(app.isFingerDown(2));
    // Fingers are tracked by id, and lifting needs only the id.
    app.fingerUp(2);
    EXPECT_FALSE(app.isFingerDown(2));
}

TEST_F(ViewTest, TouchRemembersItsViewAndLocations)
{
    auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
    auto view = std::make_shared<View>(Rect {100, 100, 50, 50});
    window->addSubview(view);
    window->makeKeyAndVisible();
    struct Catcher : View {
        using View::View;
        Point began;
        void touchesBegan(const TouchSet& touches, const Event& event) override
        {
            began = touches.anyObject()->locationInView(this);
            EXPECT_EQ(event.allTouches().size(), 1u);
        }
    };
    auto catcher = std::make_shared<Catcher>(Rect {10, 10, 20, 20});
    view->addSubview(catcher);
    // catcher sits at window 110 to 130, so window point (115, 117) is (5, 7) inside it.
    Application::shared().fingerDown(3, {115, 117}); // portrait window: seen = window coordinates
    EXPECT_EQ(catcher->began, (Point {5, 7}));
    // Removing the view mid-touch must not break the fingerUp that follows.
    catcher->removeFromSuperview(); // the touch keeps its view alive and reachable
    Application::shared().fingerUp(3);
}

TEST_F(ViewTest, AutoresizingSharesTheChangeAmongFlexibleParts)
{
    auto parent = std::make_shared<View>(Rect {0, 0, 100, 100});
    auto fill = std::make_shared<View>(Rect {10, 10, 80, 80});
    fill->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    auto corner = std::make_shared<View>(Rect {80, 80, 10, 10});
    corner->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleTopMargin);
    auto fixed = std::make_shared<View>(Rect {5, 5, 10, 10});
    parent->addSubview(fill);
    parent->addSubview(corner);
    parent->addSubview(fixed);
    // The parent grows by 100 in width and shrinks by 50 in height; fill takes both changes into
    // its size (80 + 100 = 180, 80 - 50 = 30), while corner takes them into its margins (x 180, y
    // 30).
    parent->setFrame({0, 0, 200, 50});
    EXPECT_EQ(fill->frame(), (Rect {10, 10, 180, 30}));
    EXPECT_EQ(corner->frame(), (Rect {180, 30, 10, 10}));
    // A view with no mask keeps its frame.
    EXPECT_EQ(fixed->frame(), (Rect {5, 5, 10, 10}));
}

TEST_F(ViewTest, ViewControllerLoadsOnceAndReleasesAViewOffScreenOnMemoryWarning)
{
    struct Counting : ViewController {
        int loads = 0;
        int unloads = 0;
        void loadView() override
        {
            ++loads;
            ViewController::loadView();
        }
        void viewDidUnload() override { ++unloads; }
    };
    auto controller = std::make_shared<Counting>();
    EXPECT_FALSE(controller->isViewLoaded());
    auto view = controller->view();
    // A second view() call returns the loaded view without loading again.
    EXPECT_EQ(controller->view(), view);
    EXPECT_EQ(controller->loads, 1);
    EXPECT_EQ(view->viewController(), controller.get());
    EXPECT_EQ(view->frame(), (Rect {0, 20, 320, 460}));

    auto window = std::make_shared<Window>(Rect {0, 0, 320, 480});
    window->addSubview(view);
    // A view still inside a window is kept on a memory warning.
    Application::shared().simulateMemoryWarning();
    EXPECT_TRUE(controller->isViewLoaded()); // on screen: kept
    view->removeFromSuperview();
    Application::shared().simulateMemoryWarning();
    // Once off screen the view is released, viewDidUnload runs once, and the view no longer points
    // back to its controller.
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_EQ(controller->unloads, 1);
    EXPECT_EQ(view->viewController(), nullptr);
}

TEST_F(ViewTest, NavigationControllerKeepsItsBarAndPlacesTheContent)
{
    auto root = std::make_shared<ViewController>();
    auto navigation = std::make_shared<NavigationController>(root);
    // A bar style set before the view exists is kept once the view is built.
    navigation->navigationBar().setBarStyle(BarStyle::Black); // before the view exists
    EXPECT_EQ(root->navigationController(), navigation.get());
    EXPECT_EQ(navigation->topViewController(), root.get());
    auto view = navigation->view();
    EXPECT_EQ(view->frame(), (Rect {0, 20, 320, 460}));
    EXPECT_EQ(root->view()->superview(), view.get());
    // The content starts under the 44-point bar and fills the rest: 460 - 44 = 416.
    EXPECT_EQ(root->view()->frame(), (Rect {0, 44, 320, 416}));
    navigation->setNavigationBarHidden(true, false);
    EXPECT_TRUE(navigation->navigationBar().isHidden());
    // With the bar hidden, the content takes the whole 460 points.
    EXPECT_EQ(root->view()->frame(), (Rect {0, 0, 320, 460}));
    EXPECT_EQ(navigation->navigationBar().barStyle(), BarStyle::Black);
    // The root controller's next responder is the navigation view that holds its view.
    EXPECT_EQ(root->nextResponder(), view.get());
}

TEST_F(ViewTest, OpenURLIsRecordedAndHandedToTheOpener)
{
    Application& app = Application::shared();
    auto url = foundation::URL::fromString("tel:5551234");
    ASSERT_TRUE(url);
    // With no opener set, openURL reports success.
    EXPECT_TRUE(app.openURL(*url));
    std::vector<std::string> opened;
    app.setURLOpener([&](const foundation::URL& u) {
        opened.push_back(u.absoluteString());
        return false;
    });
    // The opener's false becomes openURL's result, yet the URL is still recorded, making two
    // records.
    EXPECT_FALSE(app.openURL(*url));
    app.setURLOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string> {"tel:5551234"}));
    EXPECT_EQ(app.openedURLs().size(), 2u);

    // What the policy refuses goes nowhere, and the record keeps only the latest.
    opened.clear();
    // The comma operator records the URL and then returns true.
    app.setURLOpener([&](const foundation::URL& u) { return opened.push_back(u.absoluteString()), true; });
    EXPECT_FALSE(app.openURL(*foundation::URL::fromString("FILE:///etc/passwd")));
    // A tel URL that the app may open is refused when a page asks for it by itself.
    EXPECT_FALSE(app.openURL(*url, ui::Initiator::Page));
    EXPECT_TRUE(opened.empty());
    // Opening exactly MaximumRecordedURLs more pushes every earlier entry out, so the oldest left
    // is tel:0.
    for (std::size_t i = 0; i < Application::MaximumRecordedURLs; ++i)
        app.openURL(*foundation::URL::fromString("tel:" + std::to_string(i)));
    app.setURLOpener(nullptr);
    EXPECT_EQ(app.openedURLs().size(), Application::MaximumRecordedURLs);
    EXPECT_EQ(app.openedURLs().front().absoluteString(), "tel:0");
}

TEST_F(ViewTest, DismissTopmostModalAsksTheNewestRegistrationStillHeld)
{
    Application& app = Application::shared();
    std::vector<std::string> dismissed;
    // With nothing registered there is nothing to dismiss, and the call returns false.
    EXPECT_FALSE(app.dismissTopmostModal());

    auto browser = app.registerModal([&] { dismissed.push_back("browser"); });
    std::shared_ptr<Application::ModalRegistration> alert;
    // The alert goes away while it is being dismissed, as a presenter does.
    alert = app.registerModal([&] {
        dismissed.push_back("alert");
        alert = nullptr;
    });
    EXPECT_TRUE(app.dismissTopmostModal());
    EXPECT_TRUE(app.dismissTopmostModal());
    EXPECT_EQ(dismissed, (std::vector<std::string> {"alert", "browser"}));

    browser = nullptr;
    // Once the last registration is released, nothing is asked and the call returns false.
    EXPECT_FALSE(app.dismissTopmostModal());
    EXPECT_EQ(dismissed.size(), 2u);
}

} // namespace
