/*
 * Shows the last of the bar's navigation items as a title and an optional left button. setItems
 * and an item's own changes both end in showTopItem, which replaces the left button view only when
 * the item's bar button item differs, then lays it out and asks for a redraw. An item points back
 * at the bar only while it is the top item, so only the top item's changes reach the bar; the
 * destructor and setItems clear those pointers before letting go. The title has no view of its
 * own: titleFrame places it beside the button and draw paints it over the bar's background.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/BarButton.h"
#include "platform/ui/ControlDrawing.h"

namespace ui {

namespace {
graphics::Font titleFont()
{
    return drawing::font("Helvetica-Bold", 20);
}
constexpr double TitleMargin = 8;
} // namespace

NavigationBar::NavigationBar(const graphics::Rect& frame)
    : Bar(frame, Placement::Top)
{
}

NavigationBar::~NavigationBar()
{
    // An item held here may be on top of another bar as well, so only a pointer back to this bar
    // is cleared.
    for (auto& item : m_items) {
        if (item->m_bar == this)
            item->m_bar = nullptr;
    }
}

void NavigationBar::setItems(std::vector<NavigationItemPtr> items)
{
    for (auto& item : m_items) {
        if (item->m_bar == this)
            item->m_bar = nullptr;
    }
    m_items.clear();
    // Null items are dropped, so topItem() is null only when the list is empty.
    for (auto& item : items) {
        if (item)
            m_items.push_back(std::move(item));
    }
    if (NavigationItem* top = topItem())
        top->m_bar = this;
    // Runs even when the new list is empty, so the old left button is taken away and the title is
    // no longer drawn.
    showTopItem();
}

void NavigationBar::topItemChanged(NavigationItem& item)
{
    // Changes to an item that is not on top are ignored here.
    if (&item == topItem())
        showTopItem();
}

void NavigationBar::showTopItem()
{
    NavigationItem* top = topItem();
    const BarButtonItemPtr& left = top ? top->leftBarButtonItem() : nullptr;
    auto* shown = dynamic_cast<BarButton*>(m_leftButton.get());
    // The button view is rebuilt only when none is shown or it shows a different bar button item,
    // so a title change keeps the existing button.
    if (!shown || shown->item() != left) {
        if (m_leftButton)
            m_leftButton->removeFromSuperview();
        m_leftButton = left ? BarButton::create(left, {}) : nullptr;
        if (m_leftButton)
            addSubview(m_leftButton);
    }
    layoutSubviews();
    setNeedsDisplay();
}

void NavigationBar::layoutSubviews()
{
    if (!m_leftButton)
        return;
    // The cast holds because m_leftButton is only ever set from BarButton::create.
    auto* button = static_cast<BarButton*>(m_leftButton.get());
    graphics::Rect area = bounds();
    // Example: bounds at x 0 and a button item 50 wide give a button frame at x 5, y 0, 50 wide
    // and as tall as the bar.
    m_leftButton->setFrame(
        {area.minX() + ButtonInset, area.minY(), button->item()->width(), area.size.height});
}

graphics::Rect NavigationBar::titleFrame() const
{
    NavigationItem* top = topItem();
    if (!top || top->title().empty())
        return {};
    graphics::Rect area = bounds();
    double lineHeight = titleFont().lineHeight();
    double width = titleFont().measure(top->title()).width;
    double leftLimit = area.minX() + (m_leftButton ? m_leftButton->frame().maxX() : 0) + TitleMargin;
    double rightLimit = area.maxX() - TitleMargin;
    // Centred on the bar when it fits there, else centred in the room beside the button.
    double x = area.midX() - width / 2;
    // Example on a 320-wide bar with a button ending at 55: left limit 63, right limit 312; a
    // 100-wide title sits at x 110 and fits; a 280-wide title would start at 20, so room is 249
    // and it is shortened to 249 at x 63.
    if (x < leftLimit || x + width > rightLimit) {
        // Clamped at zero so that a button reaching past the right limit yields an empty width,
        // not a negative one.
        double room = std::max(rightLimit - leftLimit, 0.0);
        width = std::min(width, room);
        x = leftLimit + (room - width) / 2;
    }
    return {x, area.midY() - lineHeight / 2, width, lineHeight};
}

void NavigationBar::draw(graphics::GraphicsContext& context, const graphics::Rect& rect)
{
    Bar::draw(context, rect);
    graphics::Rect title = titleFrame();
    // An empty frame means there is no top item or its title is empty.
    if (title.isEmpty())
        return;
    // The shadow is stronger on a dark bar than on a light one.
    graphics::Color shadow = isDark() ? graphics::Color::white(0, 0.9) : graphics::Color::white(0, 0.5);
    drawing::drawShadowedTextLine(context, topItem()->title(), title, titleFont(),
        graphics::TextAlignment::Center, graphics::Color::white(), shadow, {0, -1});
}

} // namespace ui
