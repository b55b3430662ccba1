/*
 * Holds the drawing helpers shared by the bars and their buttons: colour shading, rounded
 * outlines, four-stop gloss fills, and text drawn twice to give a shadow. The shading functions
 * work on colour channels only and keep alpha. The text helpers save and restore the context's
 * state around their two fills.
 */
#include "platform/ui/ControlDrawing.h"

#include "platform/graphics/Gradient.h"

#include <algorithm>
#include <array>

namespace ui::drawing {

using graphics::Color;
using graphics::GraphicsContext;
using graphics::Point;
using graphics::Rect;

Color lighter(const Color& color, double amount)
{
    // Moves each channel toward 1 by the fraction `amount`, keeping alpha: lighter of 0.4 by 0.5
    // gives 0.7.
    auto mix = [amount](double c) { return c + (1 - c) * amount; };
    return {mix(color.red), mix(color.green), mix(color.blue), color.alpha};
}

Color darker(const Color& color, double amount)
{
    // Scales each channel toward 0, so darker of 0.4 by 0.25 gives 0.3, and an amount of 1 gives
    // black, as Bar's dark edges use.
    auto mix = [amount](double c) { return c * (1 - amount); };
    return {mix(color.red), mix(color.green), mix(color.blue), color.alpha};
}

void addRoundedRect(GraphicsContext& context, const Rect& rect, double radius)
{
    // The radius is clamped so the corners fit: a 30 × 29 rect caps it at 14.5, and a negative
    // radius gives square corners.
    radius = std::clamp(radius, 0.0, std::min(rect.size.width, rect.size.height) / 2);
    double left = rect.minX(), top = rect.minY(), right = rect.maxX(), bottom = rect.maxY();
    context.moveTo({left + radius, top});
    // Each arc rounds the corner at its first point toward the next side, so the path runs from
    // the top edge right, down, left, up and back to its start.
    context.addArcToPoint({right, top}, {right, bottom}, radius);
    context.addArcToPoint({right, bottom}, {left, bottom}, radius);
    context.addArcToPoint({left, bottom}, {left, top}, radius);
    context.addArcToPoint({left, top}, {right, top}, radius);
    context.closePath();
}

void fillGloss(GraphicsContext& context, const Rect& rect, const Color& top, const Color& upperMiddle,
    const Color& lowerMiddle, const Color& bottom)
{
    std::array colors {top, upperMiddle, lowerMiddle, bottom};
    // Two stops at 0.5 make a hard step at the middle: the top half fades from top to upperMiddle,
    // the bottom half from lowerMiddle to bottom. The vertical gradient extends past both ends, so
    // callers clip it.
    std::array locations {0.0, 0.5, 0.5, 1.0};
    auto gradient = graphics::Gradient::create(colors, locations);
    context.drawLinearGradient(*gradient, {rect.midX(), rect.minY()}, {rect.midX(), rect.maxY()},
        graphics::GradientDrawsBeforeStartLocation | graphics::GradientDrawsAfterEndLocation);
}

void drawShadowedTextLine(GraphicsContext& context, std::string_view text, const Rect& rect,
    const graphics::Font& font, graphics::TextAlignment alignment, const Color& color, const Color& shadow,
    Point shadowOffset)
{
    double lineHeight = font.lineHeight();
    // A line box centred vertically on rect and one point taller than the font's line height.
    Rect line {rect.origin.x, rect.midY() - lineHeight / 2, rect.size.width, lineHeight + 1};
    GraphicsContext::StateSaver saver(context);
    // The shadow copy is drawn first at the offset and the text over it; the saver restores the
    // caller's fill colour.
    context.setFillColor(shadow);
    context.drawTextLine(text,
        {line.origin.x + shadowOffset.x, line.origin.y + shadowOffset.y, line.size.width, line.size.height},
        font, alignment);
    context.setFillColor(color);
    context.drawTextLine(text, line, font, alignment);
}

void drawShadowedText(GraphicsContext& context, std::string_view text, const Rect& rect,
    const graphics::Font& font, const Color& color, const Color& shadow, Point shadowOffset)
{
    GraphicsContext::StateSaver saver(context);
    // The same shadow-then-text order as above, centred within the whole rect rather than a single
    // line box.
    context.setFillColor(shadow);
    context.drawText(text,
        {rect.origin.x + shadowOffset.x, rect.origin.y + shadowOffset.y, rect.size.width, rect.size.height},
        font, graphics::TextAlignment::Center);
    context.setFillColor(color);
    context.drawText(text, rect, font, graphics::TextAlignment::Center);
}

graphics::Font font(std::string_view name, double size)
{
    return *graphics::Font::named(name, size);
}

} // namespace ui::drawing
