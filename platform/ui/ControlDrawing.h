#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/GraphicsContext.h"

#include <string_view>

// The drawing shared by the platform's controls (bars, bar buttons, alerts, action sheets): colour
// shades, rounded shapes, glossy fills and text with a one-point shadow, in the look of the phone's
// own controls. Plain functions on a GraphicsContext; main thread only.
namespace ui::drawing {

// `color` moved towards white (lighter) or black (darker) by `amount` (0 to 1); alpha unchanged.
graphics::Color lighter(const graphics::Color& color, double amount);
graphics::Color darker(const graphics::Color& color, double amount);

// Adds a closed rectangle with corners of `radius` (clamped to half the shorter side) to the path.
void addRoundedRect(graphics::GraphicsContext& context, const graphics::Rect& rect, double radius);

// Fills the current clip over `rect` with a glass-like shine: the upper half runs from `top` to
// `upperMiddle`, then a sharp step to `lowerMiddle` running to `bottom`.
void fillGloss(graphics::GraphicsContext& context, const graphics::Rect& rect, const graphics::Color& top,
    const graphics::Color& upperMiddle, const graphics::Color& lowerMiddle, const graphics::Color& bottom);

// Draws one line of text (shortened with an ellipsis when too wide), vertically centred in `rect`,
// first its shadow moved by `shadowOffset`, then the text itself.
void drawShadowedTextLine(graphics::GraphicsContext& context, std::string_view text,
    const graphics::Rect& rect, const graphics::Font& font, graphics::TextAlignment alignment,
    const graphics::Color& color, const graphics::Color& shadow, graphics::Point shadowOffset);

// Word-wrapped text centred across `rect`, from its top (the lines that fit), with a shadow.
void drawShadowedText(graphics::GraphicsContext& context, std::string_view text, const graphics::Rect& rect,
    const graphics::Font& font, const graphics::Color& color, const graphics::Color& shadow,
    graphics::Point shadowOffset);

// A font the controls use; the fonts are fixed, so a missing one is a broken installation.
graphics::Font font(std::string_view name, double size);

} // namespace ui::drawing
