/*
 * Lays the device out in a widget of any size: the body is the portrait screen plus bezels, turned
 * into the orientation the user sees, scaled as large as fits and centred. The screen's corner and
 * size are snapped to whole device pixels, and the render scale is derived from that snapped width
 * so texture pixels and device pixels coincide.
 */
#include "platform/shell/ScreenGeometry.h"

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

graphics::Rect portraitBody(graphics::Size screenSize)
{
    using G = ScreenGeometry;
    // The screen sits at (0, 0), so the body starts at minus the bezels; a 320×480 screen gives
    // (-14, -48, 348, 576).
    return {-G::SideBezel, -G::EndBezel, screenSize.width + 2 * G::SideBezel,
        screenSize.height + 2 * G::EndBezel};
}

// The device's portrait coordinates to the seen screen's (the screen as the user holds it).
graphics::AffineTransform seenFromDevice(ui::InterfaceOrientation orientation, graphics::Size screenSize)
{
    return ui::screenFromSeen(orientation, screenSize).inverted();
}

} // namespace

graphics::Size ScreenGeometry::naturalSize(
    ui::InterfaceOrientation orientation, graphics::Size screenSize, double scale)
{
    graphics::Rect body = seenFromDevice(orientation, screenSize).apply(portraitBody(screenSize));
    // Rounded up so the widget is never smaller than the body; at scale 0.5 that body asks for
    // 174×288.
    return {std::ceil(body.size.width * scale), std::ceil(body.size.height * scale)};
}

ScreenGeometry::ScreenGeometry(ui::InterfaceOrientation orientation, graphics::Size screenSize,
    graphics::Size widgetSize, int deviceScale)
    : m_screenSize(screenSize)
    , m_seenSize(ui::seenSize(orientation, screenSize))
    , m_deviceScale(std::max(deviceScale, 1))
{
    graphics::AffineTransform seenFromPortrait = seenFromDevice(orientation, screenSize);
    graphics::Rect body = seenFromPortrait.apply(portraitBody(screenSize)); // in seen points
    // The smaller ratio makes the body fit both ways; the floor keeps the scale positive for an
    // empty widget.
    m_scale
        = std::max(std::min(widgetSize.width / body.size.width, widgetSize.height / body.size.height), 1e-3);

    // The body centred in the widget; the screen's corner and size snapped to whole device pixels.
    double f = m_deviceScale;
    graphics::Point bodyOrigin {(widgetSize.width - body.size.width * m_scale) / 2,
        (widgetSize.height - body.size.height * m_scale) / 2};
    // With seen width 320, scale 1.003 and two device pixels per logical pixel, 641.92 rounds to
    // 642, giving a render scale of 2.00625; the height then uses that same scale.
    m_textureWidth = std::max(1, int(std::lround(m_seenSize.width * m_scale * f)));
    m_renderScale = m_textureWidth / m_seenSize.width;
    m_textureHeight = std::max(1, int(std::lround(m_seenSize.height * m_renderScale)));
    // The body's origin is negative, so subtracting it moves from the body's corner in to the
    // screen's.
    m_screenRect = {std::round((bodyOrigin.x - body.origin.x * m_scale) * f) / f,
        std::round((bodyOrigin.y - body.origin.y * m_scale) * f) / f, m_textureWidth / f,
        m_textureHeight / f};

    double unitsPerPoint = m_renderScale / f;
    m_widgetFromDevice
        = seenFromPortrait.then(graphics::AffineTransform::scale(unitsPerPoint, unitsPerPoint))
              .then(graphics::AffineTransform::translation(m_screenRect.origin.x, m_screenRect.origin.y));
}

graphics::Rect ScreenGeometry::deviceBody() const
{
    return portraitBody(m_screenSize);
}

graphics::Rect ScreenGeometry::bodyRect() const
{
    return m_widgetFromDevice.apply(deviceBody());
}

graphics::Point ScreenGeometry::seenPointFromWidget(graphics::Point widget) const
{
    // The inverse of widgetPointFromSeen: at render scale 2 and device scale 2, one logical pixel
    // is one point.
    double pointsPerUnit = m_deviceScale / m_renderScale;
    return {(widget.x - m_screenRect.origin.x) * pointsPerUnit,
        (widget.y - m_screenRect.origin.y) * pointsPerUnit};
}

graphics::Point ScreenGeometry::widgetPointFromSeen(graphics::Point seen) const
{
    double unitsPerPoint = m_renderScale / m_deviceScale;
    return {m_screenRect.origin.x + seen.x * unitsPerPoint, m_screenRect.origin.y + seen.y * unitsPerPoint};
}

} // namespace shell
