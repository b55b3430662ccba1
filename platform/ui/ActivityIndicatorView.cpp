/*
 * Runs the spinner. The spokes are drawn once into a sublayer by SpokesPainter, and a repeating
 * timer calls advance, which moves the step on and turns the sublayer by that many twelfths of a
 * turn. updateTimer is the only place the timer is made or dropped. Start, stop and window moves
 * call it, so the timer exists exactly while the view animates and has a window.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include "platform/foundation/Timer.h"
#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

namespace ui {

namespace {
// The large style is 37 points square; White and Gray are both 20.
graphics::Rect frameFor(ActivityIndicatorViewStyle style)
{
    double side = style == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
    return {0, 0, side, side};
}
} // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(frameFor(style))
    , m_style(style)
    , m_painter(style)
    , m_spokes(Layer::create())
{
    // A new indicator is not animating, so it starts hidden.
    setOpaque(false);
    setUserInteractionEnabled(false);
    setHidden(true);
    m_spokes->setDrawingDelegate(&m_painter);
    m_spokes->setFrame(bounds());
    layer().addSublayer(m_spokes);
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    // Detached first, so the layer no longer points at the painter, which goes with this view.
    m_spokes->setDrawingDelegate(nullptr);
    // Without this the run loop's repeating timer would keep firing after the view is gone.
    if (m_timer)
        m_timer->invalidate();
}

void ActivityIndicatorView::startAnimating()
{
    if (m_animating)
        return;
    m_animating = true;
    setHidden(false);
    updateTimer();
}

void ActivityIndicatorView::stopAnimating()
{
    if (!m_animating)
        return;
    m_animating = false;
    if (m_hidesWhenStopped)
        setHidden(true);
    updateTimer();
}

// While animating the view stays shown either way; the setting only takes effect on the next stop.
void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    if (!m_animating)
        setHidden(hides);
}

void ActivityIndicatorView::layoutSubviews()
{
    // The rotation is cleared before the frame is set, so the frame applies to the unturned layer.
    // showStep then puts the current step's turn back.
    m_spokes->setTransform({});
    m_spokes->setFrame(bounds());
    showStep();
}

void ActivityIndicatorView::didMoveToWindow()
{
    updateTimer();
}

void ActivityIndicatorView::updateTimer()
{
    // Returns early when the timer's existence already matches the wanted state, so repeated calls
    // never make a second timer.
    bool wanted = m_animating && window();
    if (wanted == (m_timer != nullptr))
        return;
    if (!wanted) {
        m_timer->invalidate();
        m_timer = nullptr;
        return;
    }
    // The timer holds the view only weakly, so it does not keep the view alive; a tick after the
    // view is gone does nothing.
    std::weak_ptr<View> weakSelf = weak_from_this();
    m_timer = foundation::Timer::scheduled(
        StepInterval, foundation::Repeats::Yes, [weakSelf](foundation::Timer&) {
            if (auto self = weakSelf.lock())
                static_cast<ActivityIndicatorView&>(*self).advance();
        });
}

void ActivityIndicatorView::advance()
{
    // Wraps from 11 back to 0, so the step stays in 0 to 11.
    m_step = (m_step + 1) % Spokes;
    showStep();
}

void ActivityIndicatorView::showStep()
{
    // For example, step 3 turns the layer by 2π·3/12 = π/2, a quarter turn.
    m_spokes->setTransform(
        Transform3D::makeAffine(graphics::AffineTransform::rotation(2 * std::numbers::pi * m_step / Spokes)));
}

// Twelve rounded spokes around the centre, the one pointing up brightest and the others fading
// anticlockwise behind it, so that turning the layer clockwise looks like a light running round.
void ActivityIndicatorView::SpokesPainter::drawLayer(
    graphics::GraphicsContext& context, const graphics::Rect& bounds)
{
    // For the 20-point styles: outer is 10, inner 4.2 and the line width 2. Each spoke is stroked
    // from radius 5.2 to 9, so the round caps, which reach half the width past each end, stay
    // between 4.2 and 10.
    bool large = m_style == ActivityIndicatorViewStyle::WhiteLarge;
    graphics::Color color = m_style == ActivityIndicatorViewStyle::Gray ? graphics::Color::white(0.42)
                                                                        : graphics::Color::white(1);
    double side = std::min(bounds.size.width, bounds.size.height);
    double outer = side / 2;
    double inner = outer * (large ? 0.45 : 0.42);
    double width = side * (large ? 0.105 : 0.1);
    graphics::Point center = bounds.center();
    context.setLineWidth(width);
    cairo_set_line_cap(context.cairo(), CAIRO_LINE_CAP_ROUND);
    for (int spoke = 0; spoke < Spokes; ++spoke) {
        // Spoke 0 points up at −π/2, and the angle grows with the spoke number.
        double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * spoke / Spokes;
        // spoke 0 is the head; the tail grows fainter going backwards round the wheel
        int behind = (Spokes - spoke) % Spokes;
        // Spoke 11 (one behind) gets alpha 0.91 and spoke 4 (eight behind) gets 0.28. From nine
        // behind, which is spokes 1 to 3, 1 − 0.09·behind drops below the 0.25 floor, so those
        // spokes sit at 0.25.
        double alpha = behind == 0 ? 1 : std::max(0.25, 1 - behind * 0.09);
        graphics::Point dir {std::cos(angle), std::sin(angle)};
        double radiusIn = inner + width / 2, radiusOut = outer - width / 2;
        context.setStrokeColor(color.withAlpha(alpha));
        context.moveTo({center.x + dir.x * radiusIn, center.y + dir.y * radiusIn});
        context.addLineTo({center.x + dir.x * radiusOut, center.y + dir.y * radiusOut});
        context.strokePath();
    }
}

} // namespace ui
