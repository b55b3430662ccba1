/*
 * Draws one bar-button item and turns touches into its action. A Plain item, other than the Done
 * system item, is an engraved white icon with a radial glow while highlighted. Every other item
 * gets a glossy rounded frame, coloured from the owning bar's base colour or blue for Done, that
 * holds its title or its icon. The touch handlers keep m_highlighted in step with whether an
 * enabled item's touch is inside a 10-point margin around the bounds. touchesEnded sends the
 * action only if the button was still highlighted, and every highlight change repaints through
 * setHighlighted.
 */
#include "platform/ui/BarButton.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Bar.h"
#include "platform/ui/ControlDrawing.h"
#include "platform/ui/Touch.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

namespace ui {

using graphics::Color;
using graphics::Rect;

namespace {

constexpr double pi = std::numbers::pi;
constexpr double BorderedHeight = 30;
constexpr Color DoneBlue {0.15, 0.37, 0.87, 1};

// The system icons, drawn with the current source into a 24 × 24 box at the origin.
void addRefreshIcon(cairo_t* cairo)
{
    // A ring running clockwise from just right of the top round to the top, where an arrowhead points
    // on into the gap.
    const double cx = 12, cy = 13, radius = 7.5;
    // The arc starts 0.75 radians clockwise of the top (cairo angles grow clockwise in y-down
    // space) and runs nearly all the way round to the top, leaving a gap between its two ends.
    const double start = -pi / 2 + 0.75;
    const double end = 3 * pi / 2;
    cairo_set_line_width(cairo, 2.6);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
    cairo_new_path(cairo);
    cairo_arc(cairo, cx, cy, radius, start, end);
    cairo_stroke(cairo);
    // (px, py) is where the arc ends, at the top of the ring. The triangle's tip lies 5 to its
    // right, inside the gap, and its base straddles the ring line.
    double px = cx, py = cy - radius;
    cairo_move_to(cairo, px + 5, py);
    cairo_line_to(cairo, px - 0.5, py - 4.8);
    cairo_line_to(cairo, px - 0.5, py + 4.8);
    cairo_close_path(cairo);
    cairo_fill(cairo);
}

void addStopIcon(cairo_t* cairo)
{
    cairo_set_line_width(cairo, 2.8);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
    cairo_new_path(cairo);
    cairo_move_to(cairo, 6, 6.5);
    cairo_line_to(cairo, 18, 18.5);
    cairo_move_to(cairo, 18, 6.5);
    cairo_line_to(cairo, 6, 18.5);
    cairo_stroke(cairo);
}

void addActionIcon(cairo_t* cairo)
{
    // An open box ...
    cairo_set_line_width(cairo, 2);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    cairo_new_path(cairo);
    cairo_move_to(cairo, 10, 9);
    cairo_line_to(cairo, 4, 9);
    cairo_line_to(cairo, 4, 21);
    cairo_line_to(cairo, 18, 21);
    cairo_line_to(cairo, 18, 17);
    cairo_stroke(cairo);
    // ... with an arrow curving up and out of it.
    cairo_set_line_width(cairo, 2.8);
    cairo_move_to(cairo, 8.5, 18.5);
    cairo_curve_to(cairo, 8.5, 12, 11.5, 8.5, 16, 8.5);
    cairo_stroke(cairo);
    cairo_move_to(cairo, 15.5, 3);
    cairo_line_to(cairo, 21.5, 8.5);
    cairo_line_to(cairo, 15.5, 14);
    cairo_close_path(cairo);
    cairo_fill(cairo);
}

void addSystemIcon(cairo_t* cairo, BarButtonSystemItem item)
{
    switch (item) {
    case BarButtonSystemItem::Refresh:
        addRefreshIcon(cairo);
        return;
    case BarButtonSystemItem::Stop:
        addStopIcon(cairo);
        return;
    case BarButtonSystemItem::Action:
        addActionIcon(cairo);
        return;
    // These have no icon; Done is drawn from its title instead.
    case BarButtonSystemItem::Done:
    case BarButtonSystemItem::FlexibleSpace:
        return;
    }
}

void setSource(cairo_t* cairo, const Color& color, double alpha)
{
    // The call's alpha multiplies the colour's own, so a disabled button (0.35) fades a 0.45
    // shadow to about 0.16.
    cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha * alpha);
}

// A white picture (a system icon or the transparency of an image) with a dark line above it, the
// engraved look of icons on the bars.
void drawEngraved(cairo_t* cairo, const Rect& box, const BarButtonItem& item, double alpha)
{
    const Color shadow = Color::white(0, 0.45);
    // Pass 0 paints a dark copy one point higher and pass 1 paints the white copy in place over
    // it, so only a one-point dark line shows above the picture.
    for (int pass = 0; pass < 2; ++pass) {
        cairo_save(cairo);
        cairo_translate(cairo, box.origin.x, box.origin.y + (pass == 0 ? -1 : 0));
        setSource(cairo, pass == 0 ? shadow : Color::white(), alpha);
        if (const auto& image = item.image()) {
            graphics::Size size = image->size();
            // The image is used only as a mask, so its transparency takes the current colour. It
            // is centred in the box: a 20 × 20 image in the 24 × 24 box is offset by 2.
            cairo_mask_surface(cairo, image->surface(), (box.size.width - size.width) / 2,
                (box.size.height - size.height) / 2);
        } else if (item.systemItem()) {
            addSystemIcon(cairo, *item.systemItem());
        }
        cairo_restore(cairo);
    }
}

void drawGlow(cairo_t* cairo, graphics::Point center)
{
    // A white radial fade of radius 17: 0.75 opaque at the centre, 0.35 halfway out and clear at
    // the rim. The pattern is released after the fill.
    cairo_pattern_t* glow = cairo_pattern_create_radial(center.x, center.y, 0, center.x, center.y, 17);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.75);
    cairo_pattern_add_color_stop_rgba(glow, 0.5, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
    cairo_set_source(cairo, glow);
    cairo_arc(cairo, center.x, center.y, 17, 0, 2 * pi);
    cairo_fill(cairo);
    cairo_pattern_destroy(glow);
}

} // namespace

std::shared_ptr<BarButton> BarButton::create(BarButtonItemPtr item, const Rect& frame)
{
    // The item keeps only a weak link back, so item and view do not own each other. A null item
    // gives a view that draws nothing.
    auto button = std::make_shared<BarButton>(item, frame);
    if (item)
        item->m_view = button;
    return button;
}

BarButton::BarButton(BarButtonItemPtr item, const Rect& frame)
    : View(frame)
    , m_item(std::move(item))
{
    setOpaque(false);
}

const Bar* BarButton::bar() const
{
    // This is null when the superview is not a Bar, and draw then falls back to Bar::DefaultColor.
    return dynamic_cast<const Bar*>(superview());
}

void BarButton::draw(graphics::GraphicsContext& context, const Rect&)
{
    if (!m_item)
        return;
    Rect area = bounds();
    // A disabled item is drawn at 0.35 opacity throughout.
    double alpha = m_item->isEnabled() ? 1 : 0.35;
    cairo_t* cairo = context.cairo();
    const Bar* owner = bar();

    // A Plain item other than Done is an icon alone in a centred 24 × 24 box, glowing while a
    // finger is on it.
    if (m_item->style() == BarButtonItemStyle::Plain && m_item->systemItem() != BarButtonSystemItem::Done) {
        if (m_highlighted)
            drawGlow(cairo, area.center());
        drawEngraved(cairo, {area.midX() - 12, area.midY() - 12, 24, 24}, *m_item, alpha);
        return;
    }

    // A rounded, glossy frame with the title (or the picture) inside.
    using namespace drawing;
    bool done
        = m_item->style() == BarButtonItemStyle::Done || m_item->systemItem() == BarButtonSystemItem::Done;
    // A Done item uses the bar's tint darkened by 0.2 when the bar has a tint, and DoneBlue
    // otherwise. Any other framed item uses the bar colour darkened by 0.12, so the default bar
    // gives about {0.376, 0.456, 0.559}.
    Color barColor = owner ? owner->baseColor() : Bar::DefaultColor;
    Color base = done ? (owner && owner->tintColor() ? darker(*owner->tintColor(), 0.2) : DoneBlue)
                      : darker(barColor, 0.12);
    // The frame is always opaque, even on a translucent bar or under a translucent tint; only the
    // enabled alpha fades it.
    base.alpha = 1;
    if (m_highlighted)
        base = darker(base, 0.3);
    // A 30-point frame centred vertically and inset by half a point all round: in a button 44
    // points high it spans y 7.5 to 36.5.
    Rect frame {
        area.minX() + 0.5, area.midY() - BorderedHeight / 2 + 0.5, area.size.width - 1, BorderedHeight - 1};
    {
        graphics::GraphicsContext::StateSaver saver(context);
        // The gloss is drawn into a group clipped to the rounded shape and then painted once with
        // the enabled alpha, so its four bands fade together.
        cairo_push_group(cairo);
        addRoundedRect(context, frame, 5);
        context.clip();
        fillGloss(context, frame, lighter(base, 0.38), lighter(base, 0.14), base, darker(base, 0.04));
        cairo_pop_group_to_source(cairo);
        cairo_paint_with_alpha(cairo, alpha);
    }
    // The clip ended with the saver, so the path is rebuilt and the border is stroked unclipped
    // along the frame's edge.
    addRoundedRect(context, frame, 5);
    context.setLineWidth(1);
    Color border = darker(base, 0.6);
    // The border is 0.9 opaque when enabled and 0.315 when disabled.
    border.alpha = 0.9 * alpha;
    context.setStrokeColor(border);
    context.strokePath();

    std::string title = m_item->title();
    // Only the Done system item has a title; any other framed item shows its engraved icon inside
    // the frame.
    if (!title.empty()) {
        drawShadowedTextLine(context, title, frame, font("Helvetica-Bold", 12),
            graphics::TextAlignment::Center, Color::white(1, alpha), Color::white(0, 0.45 * alpha), {0, -1});
    } else {
        drawEngraved(cairo, {area.midX() - 12, area.midY() - 12, 24, 24}, *m_item, alpha);
    }
}

void BarButton::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

bool BarButton::isInside(const Touch& touch) const
{
    // A finger may stray a little beyond the button and still press it.
    Rect area = bounds();
    // The hit area grows 10 points on each side, so a 40 × 44 button accepts touches in a 60 × 64
    // rectangle.
    Rect generous {area.origin.x - 10, area.origin.y - 10, area.size.width + 20, area.size.height + 20};
    return generous.contains(touch.locationInView(this));
}

void BarButton::touchesBegan(const TouchSet&, const Event&)
{
    // A disabled item never lights up, though the touch sequence goes on until it ends.
    setHighlighted(m_item && m_item->isEnabled());
}

void BarButton::touchesMoved(const TouchSet& touches, const Event&)
{
    const Touch* touch = touches.anyObject();
    // The highlight follows one touch from the set: leaving the enlarged area dims the button and
    // coming back lights it again.
    setHighlighted(m_item && m_item->isEnabled() && touch && isInside(*touch));
}

void BarButton::touchesEnded(const TouchSet& touches, const Event&)
{
    const Touch* touch = touches.anyObject();
    // The decision is taken before the highlight is cleared. A release outside the area, or on an
    // item that never lit up, sends nothing.
    bool press = m_highlighted && touch && isInside(*touch);
    setHighlighted(false);
    if (press) {
        auto keepItem = m_item; // the action may replace the bar's items and drop this view
        keepItem->sendAction();
    }
}

void BarButton::touchesCancelled(const TouchSet&, const Event&)
{
    // A cancelled touch clears the highlight without sending the action.
    setHighlighted(false);
}

} // namespace ui
