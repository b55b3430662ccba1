/*
 * Maps each interface orientation to the turn, the size and the transform that relate the user's
 * view of the screen to the device's portrait coordinates.
 */
#include "platform/ui/InterfaceOrientation.h"

#include <numbers>

namespace ui {

double rotationAngle(InterfaceOrientation orientation)
{
    switch (orientation) {
    case InterfaceOrientation::Portrait:
        return 0;
    case InterfaceOrientation::PortraitUpsideDown:
        return std::numbers::pi;
    case InterfaceOrientation::LandscapeRight:
        return std::numbers::pi / 2;
    case InterfaceOrientation::LandscapeLeft:
        return -std::numbers::pi / 2;
    }
    // Reached only for a value outside the four enumerators, which then gets no turn.
    return 0;
}

graphics::Size seenSize(InterfaceOrientation orientation, graphics::Size screenSize)
{
    if (isLandscape(orientation))
        return {screenSize.height, screenSize.width};
    return screenSize;
}

graphics::AffineTransform screenFromSeen(InterfaceOrientation orientation, graphics::Size screenSize)
{
    // Upright content of the seen size, centred on the screen's centre and turned.
    graphics::Size seen = seenSize(orientation, screenSize);
    // Example: LandscapeRight on a 320×480 screen sees 480×320; its centre (240,160) goes to the
    // origin, turns a quarter, then lands on the screen centre (160,240).
    return graphics::AffineTransform::translation(-seen.width / 2, -seen.height / 2)
        .then(graphics::AffineTransform::rotation(rotationAngle(orientation)))
        .then(graphics::AffineTransform::translation(screenSize.width / 2, screenSize.height / 2));
}

} // namespace ui
