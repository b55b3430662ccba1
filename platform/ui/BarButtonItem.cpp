/*
 * Builds items only through the factories, since the constructor is private, and sets their style
 * there: the Done system item gets Done style and every other system item gets Plain. setEnabled
 * repaints the view that shows the item through the weak link BarButton::create sets. sendAction
 * runs a copy of the action, and width sizes the item for bar layout from its title or its
 * picture.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/BarButton.h"
#include "platform/ui/ControlDrawing.h"

#include <algorithm>

namespace ui {

namespace {
constexpr double IconWidth = 24;
constexpr double IconPadding = 8;
constexpr double TitlePadding = 10;
constexpr double MinimumTitledWidth = 48;
} // namespace

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem systemItem, Action action)
{
    std::shared_ptr<BarButtonItem> item(new BarButtonItem);
    item->m_systemItem = systemItem;
    item->m_style
        = systemItem == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(
    graphics::ImagePtr image, BarButtonItemStyle style, Action action)
{
    std::shared_ptr<BarButtonItem> item(new BarButtonItem);
    item->m_image = std::move(image);
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

std::string BarButtonItem::title() const
{
    return m_systemItem == BarButtonSystemItem::Done ? "Done" : "";
}

void BarButtonItem::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (auto button = m_view.lock())
        button->setNeedsDisplay();
}

bool BarButtonItem::sendAction()
{
    if (!m_enabled || !m_action)
        return false;
    auto action = m_action; // the action may replace itself
    action();
    return true;
}

double BarButtonItem::width() const
{
    if (isFlexibleSpace())
        return 0;
    std::string text = title();
    if (!text.empty()) {
        double textWidth = drawing::font("Helvetica-Bold", 12).measure(text).width;
        // A title gets 10 points on each side and at least 48 in all, so one measuring 30 gives
        // 50. A picture gets 8 on each side around at least 24, so an icon item is at least 40
        // wide.
        return std::max(textWidth + 2 * TitlePadding, MinimumTitledWidth);
    }
    double content = m_image ? std::max(m_image->size().width, IconWidth) : IconWidth;
    return content + 2 * IconPadding;
}

std::shared_ptr<View> BarButtonItem::view() const
{
    return m_view.lock();
}

} // namespace ui
