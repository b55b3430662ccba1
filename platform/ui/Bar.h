#pragma once

#include "platform/ui/View.h"

#include <optional>

namespace ui {

// Bar styles: 0 the default blue-grey, 1 black and opaque, 2 black and translucent. Other values
// (a host may hand any integer) are drawn in the default style.
enum class BarStyle : int { Default = 0, Black = 1, BlackTranslucent = 2 };

// The common part of the toolbar and the navigation bar: a strip 44 points high with a glossy
// background in its style's colours, or in shades of its tint colour when one is set (the tint wins
// over the style). Its buttons take their colours from it. Made with std::make_shared; main thread
// only.
class Bar : public View {
public:
    static constexpr double Height = 44;
    // The blue-grey of the default style.
    static constexpr graphics::Color DefaultColor {0.427, 0.518, 0.635, 1};

    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style);
    // Absent: the style's own colours.
    const std::optional<graphics::Color>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<graphics::Color> color);

    // The colour the bar's shine is made from.
    graphics::Color baseColor() const;
    bool isDark() const;

    void draw(graphics::GraphicsContext& context, const graphics::Rect& rect) override;

protected:
    // Where the bar stands: a bar at the top of its content has its dark edge at its bottom, a bar at
    // the bottom at its top.
    enum class Placement { Top, Bottom };
    Bar(const graphics::Rect& frame, Placement placement);

private:
    // The bar's look changed: its buttons repaint too.
    void appearanceChanged();

    Placement m_placement;
    BarStyle m_barStyle = BarStyle::Default;
    std::optional<graphics::Color> m_tintColor;
};

} // namespace ui
