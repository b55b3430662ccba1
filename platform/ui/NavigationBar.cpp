#include "platform/ui/NavigationBar.h"

namespace ui {

namespace {
graphics::Color colorOf(BarStyle style)
{
    switch (style) {
    case BarStyle::Default:
        return {0.43, 0.52, 0.64, 1};
    case BarStyle::Black:
        return graphics::Color::black();
    }
    return graphics::Color::black();
}
} // namespace

NavigationBar::NavigationBar(const graphics::Rect& frame)
    : View(frame)
{
    setAutoresizingMask(AutoresizingFlexibleWidth);
    setBackgroundColor(colorOf(m_barStyle));
}

void NavigationBar::setBarStyle(BarStyle style)
{
    m_barStyle = style;
    setBackgroundColor(colorOf(style));
    setNeedsDisplay();
}

} // namespace ui
