/*
 * Implements the shared bar strip. The style and tint setters store a new value and, only when it
 * differs, repaint the bar and each BarButton subview through appearanceChanged. baseColor picks
 * the colour that all drawing starts from, the tint first and then the style, and isDark classes
 * that colour by weighted brightness. draw uses both to choose the gloss shades and the edge
 * lines, and BarButton reads baseColor too, so buttons must repaint whenever it changes.
 */
#include "platform/ui/Bar.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/BarButton.h"
#include "platform/ui/ControlDrawing.h"

namespace ui {

using graphics::Color;

Bar::Bar(const graphics::Rect& frame, Placement placement)
    : View(frame)
    , m_placement(placement)
{
    // Only the width follows the superview when it resizes.
    setAutoresizingMask(AutoresizingFlexibleWidth);
}

void Bar::setBarStyle(BarStyle style)
{
    if (style == m_barStyle)
        return;
    m_barStyle = style;
    appearanceChanged();
}

void Bar::setTintColor(std::optional<Color> color)
{
    if (color == m_tintColor)
        return;
    m_tintColor = color;
    appearanceChanged();
}

void Bar::appearanceChanged()
{
    setNeedsDisplay();
    for (const auto& subview : subviews()) {
        if (dynamic_cast<BarButton*>(subview.get()))
            subview->setNeedsDisplay(); // buttons take their colours from the bar
    }
}

Color Bar::baseColor() const
{
    if (m_tintColor)
        return *m_tintColor;
    // An integer cast to BarStyle that matches no case falls through to DefaultColor, the same as
    // Default.
    switch (m_barStyle) {
    case BarStyle::Default:
        break;
    case BarStyle::Black:
        return Color::white(0.1);
    case BarStyle::BlackTranslucent:
        return Color::white(0.05, 0.6);
    }
    return DefaultColor;
}

bool Bar::isDark() const
{
    Color base = baseColor();
    // Weighted brightness, alpha ignored: Black's white(0.1) scores 0.1 and is dark, while
    // DefaultColor scores 0.3*0.427 + 0.59*0.518 + 0.11*0.635 ≈ 0.504 and is light.
    return 0.3 * base.red + 0.59 * base.green + 0.11 * base.blue < 0.2;
}

void Bar::draw(graphics::GraphicsContext& context, const graphics::Rect&)
{
    using namespace drawing;
    graphics::Rect area = bounds();
    Color base = baseColor();
    bool dark = isDark();
    {
        graphics::GraphicsContext::StateSaver saver(context);
        context.clipToRect(area);
        // A dark base needs stronger lightening at the top and a much deeper bottom for a shine to
        // show. The clip keeps the gradient, which extends past both ends, inside the bounds.
        if (dark)
            fillGloss(context, area, lighter(base, 0.26), lighter(base, 0.11), darker(base, 0.2),
                darker(base, 0.6));
        else
            fillGloss(context, area, lighter(base, 0.46), lighter(base, 0.2), base, darker(base, 0.06));
    }
    Color highlight = lighter(base, dark ? 0.3 : 0.62);
    Color edge = darker(base, dark ? 1 : 0.6);
    // The edge line keeps at least 0.8 opacity, so on BlackTranslucent the alpha of 0.6 that
    // darker keeps becomes 0.8.
    edge.alpha = std::max(edge.alpha, 0.8);
    double top = area.minY(), bottom = area.maxY(), width = area.size.width;
    // A top bar has its highlight on its first row and its edge on its last. A bottom bar puts the
    // edge on its first row and the highlight just below it.
    if (m_placement == Placement::Top) {
        context.setFillColor(highlight);
        context.fillRect({area.minX(), top, width, 1});
        context.setFillColor(edge);
        context.fillRect({area.minX(), bottom - 1, width, 1});
    } else {
        context.setFillColor(edge);
        context.fillRect({area.minX(), top, width, 1});
        context.setFillColor(highlight);
        context.fillRect({area.minX(), top + 1, width, 1});
    }
}

} // namespace ui
