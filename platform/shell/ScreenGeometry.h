#pragma once

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/InterfaceOrientation.h"

namespace shell {

// Where the device and its screen lie in the shell's widget, and how widget points map to the screen
// as the user sees it. The device body is the portrait screen with thin bezels beside it and deeper
// ones at its ends (the earpiece above, the home button below), turned as the user holds it: held
// landscape-left, the home button is on the left.
//
// The device is drawn as large as the widget allows (whole or fractional scale), centred, so it keeps
// its aspect ratio whatever the widget's size. The screen is aligned to device pixels and rendered at
// one texture pixel per device pixel (`renderScale` pixels per point), so it stays crisp at every size
// and on high-density displays. Widget coordinates are GTK's logical pixels; `deviceScale` is the
// display's device pixels per logical pixel. A plain value; any thread.
class ScreenGeometry {
public:
    // In points of the device's portrait screen.
    static constexpr double SideBezel = 14;
    static constexpr double EndBezel = 48;
    static constexpr double HomeButtonRadius = 17;
    static constexpr double CornerRadius = 40;

    ScreenGeometry(ui::InterfaceOrientation orientation, graphics::Size screenSize, graphics::Size widgetSize,
        int deviceScale);

    // The widget size that shows the device at `scale` logical pixels per point.
    static graphics::Size naturalSize(
        ui::InterfaceOrientation orientation, graphics::Size screenSize, double scale);

    // Logical pixels per point of the device's body.
    double scale() const { return m_scale; }
    graphics::Size seenSize() const { return m_seenSize; }
    // The screen as the user sees it, in widget coordinates; its size is textureSize / deviceScale.
    const graphics::Rect& screenRect() const { return m_screenRect; }
    // The size of the screen's picture in device pixels, and its pixels per point.
    int textureWidth() const { return m_textureWidth; }
    int textureHeight() const { return m_textureHeight; }
    double renderScale() const { return m_renderScale; }
    int deviceScale() const { return m_deviceScale; }

    // The device's portrait coordinates (the screen at (0, 0), points) to widget coordinates: the
    // body, the home button and the earpiece are drawn through this.
    const graphics::AffineTransform& widgetFromDevice() const { return m_widgetFromDevice; }
    // The body's rectangle in the device's portrait coordinates, and its bounds in the widget.
    graphics::Rect deviceBody() const;
    graphics::Rect bodyRect() const;

    graphics::Point seenPointFromWidget(graphics::Point widget) const;
    graphics::Point widgetPointFromSeen(graphics::Point seen) const;

    bool operator==(const ScreenGeometry&) const = default;

private:
    graphics::Size m_screenSize;
    graphics::Size m_seenSize;
    int m_deviceScale = 1;
    double m_scale = 1;
    graphics::Rect m_screenRect;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    double m_renderScale = 1;
    graphics::AffineTransform m_widgetFromDevice;
};

} // namespace shell
