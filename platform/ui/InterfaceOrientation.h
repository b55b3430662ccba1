#pragma once

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Geometry.h"

namespace ui {

// How the user holds the device, as the interface sees it. LandscapeLeft has the home button on the
// left: the device's bottom edge is at the user's left.
enum class InterfaceOrientation : int {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

inline bool isLandscape(InterfaceOrientation orientation)
{
    return orientation == InterfaceOrientation::LandscapeLeft
        || orientation == InterfaceOrientation::LandscapeRight;
}

// The turn (y down, positive clockwise on screen) that makes content upright for the user.
double rotationAngle(InterfaceOrientation orientation);

// Where the screen as the user sees it (`seen`: X to the right, Y down, over `seenSize`) lies in the
// device's portrait coordinates of `screenSize`, and back.
graphics::AffineTransform screenFromSeen(InterfaceOrientation orientation, graphics::Size screenSize);
graphics::Size seenSize(InterfaceOrientation orientation, graphics::Size screenSize);

} // namespace ui
