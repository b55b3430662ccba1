/*
 * Turns the item list into button views and places them along the bar. setItems makes one button
 * for each item that is neither null nor a flexible space, in item order, and lays them out at
 * once. layoutSubviews walks the items again in the same order, so the n-th such item gets the
 * n-th button.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/BarButton.h"

namespace ui {

Toolbar::Toolbar(const graphics::Rect& frame)
    : Bar(frame, Placement::Bottom)
{
}

void Toolbar::setItems(std::vector<BarButtonItemPtr> items)
{
    for (auto& button : m_buttons)
        button->removeFromSuperview();
    m_buttons.clear();
    m_items = std::move(items);
    for (const auto& item : m_items) {
        if (item && !item->isFlexibleSpace()) {
            auto button = BarButton::create(item, {0, 0, item->width(), bounds().size.height});
            m_buttons.push_back(button);
            addSubview(button);
        }
    }
    layoutSubviews();
}

void Toolbar::layoutSubviews()
{
    graphics::Rect area = bounds();
    double fixedWidth = 0;
    int flexibleSpaces = 0;
    for (const auto& item : m_items) {
        if (!item)
            continue;
        if (item->isFlexibleSpace())
            ++flexibleSpaces;
        else
            fixedWidth += item->width();
    }
    // Example: a bar 320 wide with items of widths 40 and 60 and two spaces leaves 320 − 12 − 100
    // = 208, so each space adds 104. Too little room clamps this to zero.
    double free = std::max(area.size.width - 2 * EdgeInset - fixedWidth, 0.0);
    double x = area.minX() + EdgeInset;
    auto button = m_buttons.begin();
    for (const auto& item : m_items) {
        if (!item)
            continue;
        if (item->isFlexibleSpace()) {
            // The division is reached only when there is a flexible space, so flexibleSpaces is
            // not zero here.
            x += free / flexibleSpaces;
            continue;
        }
        double width = item->width();
        (*button++)->setFrame({x, area.minY(), width, area.size.height});
        x += width;
    }
}

} // namespace ui
