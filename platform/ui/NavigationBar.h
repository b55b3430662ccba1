#pragma once

#include "platform/ui/View.h"

namespace ui {

// Bar styles: 0 the default blue-grey, 1 black and opaque.
enum class BarStyle : int { Default = 0, Black = 1 };

// The bar across the top of a navigation controller's view, 44 points high. For now it shows its
// style's colour; titles and buttons come with the drawn controls.
class NavigationBar : public View {
public:
    static constexpr double Height = 44;

    explicit NavigationBar(const graphics::Rect& frame = {0, 0, 320, Height});

    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style);

private:
    BarStyle m_barStyle = BarStyle::Default;
};

} // namespace ui
