/*
 * Tests the layout of toolbars and navigation bars, the taps on their buttons, and how they are
 * coloured. The fixture makes a 320×480 window key and visible before each test and terminates the
 * application after it. tap sends a finger down and then up through the application in window
 * coordinates, so each test goes through hit testing and button tracking rather than calling
 * actions directly. A bar builds views for the items it shows and removes them when those items
 * are replaced.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButton.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace ui;
using graphics::Rect;

namespace {

// Each call returns a new item, so every flexible slot in an item list is its own item.
BarButtonItemPtr flexibleSpace()
{
    return BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace);
}

class BarTest : public testing::Test {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }
    void TearDown() override { Application::shared().terminate(); }

    // A finger down and up at `point` of `view` (the window is in portrait: seen = window coordinates).
    void tap(const View& view, graphics::Point point, graphics::Point liftAt)
    {
        // Converting to a null view gives window coordinates, which is the space the application's
        // finger events use.
        Application::shared().fingerDown(1, view.convertPointTo(point, nullptr));
        Application::shared().fingerUp(1, view.convertPointTo(liftAt, nullptr));
    }
    void tap(const View& view) { tap(view, view.bounds().center(), view.bounds().center()); }

    std::shared_ptr<Window> window = std::make_shared<Window>(Rect {0, 0, 320, 480});
};

TEST_F(BarTest, FlexibleSpacesShareTheFreeWidthOfAToolbar)
{
    auto toolbar = std::make_shared<Toolbar>(Rect {0, 436, 320, 44});
    auto back = BarButtonItem::withImage(nullptr, BarButtonItemStyle::Plain);
    auto forward = BarButtonItem::withImage(nullptr, BarButtonItemStyle::Plain);
    auto refresh = BarButtonItem::withSystemItem(BarButtonSystemItem::Refresh);
    auto action = BarButtonItem::withSystemItem(BarButtonSystemItem::Action);
    // Three flexible spaces lie between the four fixed items.
    toolbar->setItems({back, flexibleSpace(), forward, flexibleSpace(), refresh, flexibleSpace(), action});

    std::vector<Rect> frames;
    for (const auto& item : {back, forward, refresh, action}) {
        ASSERT_TRUE(item->view());
        EXPECT_EQ(item->view()->superview(), toolbar.get());
        frames.push_back(item->view()->frame());
        // Each item's view is as wide as the item and as tall as the 44-point bar.
        EXPECT_EQ(frames.back().size, (graphics::Size {item->width(), 44}));
    }
    EXPECT_EQ(frames.front().minX(), Toolbar::EdgeInset);
    EXPECT_DOUBLE_EQ(frames.back().maxX(), 320 - Toolbar::EdgeInset);
    // The flexible spaces split the width left over between the insets evenly, so all three gaps
    // match the first one.
    double gap = frames[1].minX() - frames[0].maxX();
    EXPECT_GT(gap, 0);
    EXPECT_DOUBLE_EQ(frames[2].minX() - frames[1].maxX(), gap);
    EXPECT_DOUBLE_EQ(frames[3].minX() - frames[2].maxX(), gap);

    // A wider bar widens the gaps; without flexible spaces the items stand together on the left.
    toolbar->setFrame({0, 0, 480, 44});
    EXPECT_DOUBLE_EQ(action->view()->frame().maxX(), 480 - Toolbar::EdgeInset);
    toolbar->setItems({back, forward});
    EXPECT_EQ(back->view()->frame().minX(), Toolbar::EdgeInset);
    EXPECT_EQ(forward->view()->frame().minX(), back->view()->frame().maxX());
    // The other items lose their views, so the toolbar keeps only the two new subviews.
    EXPECT_FALSE(refresh->view()); // its view went with the old items
    EXPECT_EQ(toolbar->subviews().size(), 2u);
}

TEST_F(BarTest, ItemsRunTheirActionsOnlyWhenEnabledAndTappedInside)
{
    auto toolbar = std::make_shared<Toolbar>(Rect {0, 436, 320, 44});
    window->addSubview(toolbar);
    int taps = 0;
    auto stop = BarButtonItem::withSystemItem(BarButtonSystemItem::Stop, [&] { ++taps; });
    auto pictureless = BarButtonItem::withImage(nullptr, BarButtonItemStyle::Plain, [&] { taps += 10; });
    toolbar->setItems({stop, flexibleSpace(), pictureless});

    tap(*stop->view());
    EXPECT_EQ(taps, 1);
    tap(*pictureless->view()); // a button without a picture still works
    EXPECT_EQ(taps, 11);
    // sendAction returns whether the action ran, which is false while the item is disabled.
    EXPECT_TRUE(stop->sendAction());
    EXPECT_EQ(taps, 12);

    stop->setEnabled(false);
    tap(*stop->view());
    EXPECT_FALSE(stop->sendAction());
    EXPECT_EQ(taps, 12);
    stop->setEnabled(true);

    // Lifted far from the button: no action; the highlight follows the finger.
    auto& button = static_cast<BarButton&>(*stop->view());
    Application::shared().fingerDown(1, button.convertPointTo(button.bounds().center(), nullptr));
    EXPECT_TRUE(button.isHighlighted());
    // The point (200, 300) lies far above the toolbar, which starts at y 436, so the button leaves
    // its highlighted state.
    Application::shared().fingerMoved(1, {200, 300});
    EXPECT_FALSE(button.isHighlighted());
    Application::shared().fingerUp(1, {200, 300});
    EXPECT_EQ(taps, 12);
}

TEST_F(BarTest, AnActionMayReplaceTheItemsOfItsOwnBar)
{
    auto toolbar = std::make_shared<Toolbar>(Rect {0, 436, 320, 44});
    window->addSubview(toolbar);
    int refreshes = 0;
    // The closure captures itself by reference, so each new Refresh item carries the same action.
    // Each tap replaces the items, including the one being tapped.
    std::function<void()> refresh = [&] {
        ++refreshes;
        toolbar->setItems({BarButtonItem::withSystemItem(BarButtonSystemItem::Refresh, refresh)});
    };
    refresh();
    tap(*toolbar->items()[0]->view());
    tap(*toolbar->items()[0]->view());
    // The count is one direct call plus two taps; the second tap finds the new item's view through
    // items().
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(toolbar->subviews().size(), 1u);
}

TEST_F(BarTest, NavigationBarShowsTheTopItemsTitleAndLeftButton)
{
    auto bar = std::make_shared<NavigationBar>(Rect {0, 0, 320, 44});
    window->addSubview(bar);
    auto item = NavigationItem::create("");
    bar->setItems({item});
    EXPECT_EQ(bar->topItem(), item.get());
    // An empty title gives an empty title frame.
    EXPECT_TRUE(bar->titleFrame().isEmpty());

    int dismissals = 0;
    item->setLeftBarButtonItem(
        BarButtonItem::withSystemItem(BarButtonSystemItem::Done, [&] { ++dismissals; }));
    auto done = item->leftBarButtonItem()->view();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->frame().minX(), NavigationBar::ButtonInset);
    EXPECT_EQ(done->frame().size.height, 44);
    tap(*done);
    EXPECT_EQ(dismissals, 1);

    item->setTitle("Harbour Bakery");
    Rect title = bar->titleFrame();
    // The point 160, 22 is the center of the 320×44 bar.
    EXPECT_NEAR(title.midX(), 160, 0.5); // a short title stands in the middle of the bar
    EXPECT_NEAR(title.midY(), 22, 0.5);
    item->setTitle("A title far too long to stand in the middle of the bar beside its button");
    title = bar->titleFrame();
    // A title too long to center is kept to the right of the button and inside the bar.
    EXPECT_GE(title.minX(), done->frame().maxX());
    EXPECT_LE(title.maxX(), 320);

    // A new button replaces the old one's view; the bar lets go of items it no longer shows.
    item->setLeftBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Done));
    // The old Done view is removed from the bar, and the subview count stays at one.
    EXPECT_EQ(done->superview(), nullptr);
    EXPECT_EQ(bar->subviews().size(), 1u);
    bar->setItems({});
    EXPECT_EQ(bar->subviews().size(), 0u);
    // A title change on an item the bar no longer holds does not give the bar a title frame.
    item->setTitle("not shown anywhere");
    EXPECT_TRUE(bar->titleFrame().isEmpty());
}

TEST_F(BarTest, StyleAndTintRepaintTheBarAndItsButtons)
{
    auto toolbar = std::make_shared<Toolbar>(Rect {0, 0, 320, 44});
    auto action = BarButtonItem::withSystemItem(BarButtonSystemItem::Action);
    toolbar->setItems({action});
    EXPECT_EQ(toolbar->baseColor(), Bar::DefaultColor);
    // Pending displays are cleared first, so the needsDisplay checks below show that setBarStyle
    // itself asked for a repaint.
    toolbar->layer().displayIfNeeded();
    action->view()->layer().displayIfNeeded();

    toolbar->setBarStyle(BarStyle::Black);
    EXPECT_TRUE(toolbar->isDark());
    EXPECT_TRUE(toolbar->layer().needsDisplay());
    EXPECT_TRUE(action->view()->layer().needsDisplay());

    graphics::Color tint {0.6, 0.1, 0.1, 1};
    toolbar->setTintColor(tint);
    // The tint takes precedence over the style; clearing it to nullopt brings the style back into
    // effect.
    EXPECT_EQ(toolbar->baseColor(), tint); // the tint wins over the style
    toolbar->setTintColor(std::nullopt);
    // A style number the code does not know falls back to the default colour.
    toolbar->setBarStyle(BarStyle(7)); // a host may hand any number: drawn in the default style
    EXPECT_EQ(toolbar->baseColor(), Bar::DefaultColor);
}

} // namespace
