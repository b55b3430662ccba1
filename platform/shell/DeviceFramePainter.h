#pragma once

#include "platform/graphics/Geometry.h"

typedef struct _cairo cairo_t;

namespace shell {

// Paints the device around its screen: a dark glass front in a metal rim with rounded corners, the
// earpiece above the screen and the home button below it, in the device's portrait coordinates (the
// screen at the origin, `screenSize` points) on `cairo`, whose transform places them in the picture.
// The screen itself is left black; the shell draws the application's frames over it.
class DeviceFramePainter {
public:
    static void paint(cairo_t* cairo, graphics::Size screenSize);
};

} // namespace shell
