/*
 * Holds an item's title and left button; each setter stores its value and, through changed, tells
 * the bar that points back at the item so it can show it again.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/NavigationBar.h"

namespace ui {

std::shared_ptr<NavigationItem> NavigationItem::create(std::string title)
{
    return std::shared_ptr<NavigationItem>(new NavigationItem(std::move(title)));
}

NavigationItem::~NavigationItem() = default;

void NavigationItem::setTitle(std::string title)
{
    // An equal title returns early, so the bar is not redrawn.
    if (title == m_title)
        return;
    m_title = std::move(title);
    changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr item)
{
    m_leftBarButtonItem = std::move(item);
    changed();
}

void NavigationItem::changed()
{
    if (m_bar)
        m_bar->topItemChanged(*this);
}

} // namespace ui
