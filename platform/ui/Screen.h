#pragma once

#include "platform/graphics/Geometry.h"

namespace ui {

// The device's screen: 320 × 480 points in its portrait coordinates, with a status bar of 20 points
// at the top that the application frame leaves out.
class Screen {
public:
    static const Screen& main();

    graphics::Rect bounds() const { return {0, 0, 320, 480}; }
    graphics::Rect applicationFrame() const { return {0, 20, 320, 460}; }

private:
    Screen() = default;
};

} // namespace ui
