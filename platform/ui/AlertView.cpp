/*
 * Lays out, animates and draws the alert on top of PopupView. The panel has a fixed width and is
 * centred on the screen. The title and message are cut to fit the room the buttons leave. Exactly
 * two buttons sit side by side; any other number are stacked, with cancel at the bottom.
 * layoutInScreen stores the frames and the shortened texts that draw then paints. animateIn pops
 * the panel out with a scale keyframe animation, and animateOut fades it and then calls its
 * completion.
 */
#include "platform/ui/AlertView.h"

#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ControlDrawing.h"

#include <cairo.h>

#include <array>
#include <numbers>

namespace ui {

using graphics::Color;
using graphics::Rect;

namespace {

constexpr double SideInset = 12;
constexpr double TopInset = 16;
constexpr double TextGap = 8;
constexpr double ButtonsGap = 16;
constexpr double ButtonSpacing = 7;
constexpr double BottomInset = 15;
constexpr double CornerRadius = 10;
// The most of a title or message that is laid out at all: more than its lines can show at any width
// of its characters, so a text of megabytes costs no more than one of a few lines.
constexpr std::size_t MaximumLaidOutCharacters = 1024;

graphics::Font titleFont()
{
    return drawing::font("Helvetica-Bold", 18);
}

graphics::Font messageFont()
{
    return drawing::font("Helvetica", 16);
}

// `text` as it is shown in `maximumHeight` at `width`: whole when it fits, else the longest beginning
// (of at most MaximumLaidOutCharacters characters) that fits with "…" after it; empty when not even
// that fits.
std::string fittedText(std::string_view text, const graphics::Font& font, double width, double maximumHeight)
{
    // Measures at a practically unbounded height, and allows a thousandth of a point of slack so
    // rounding does not reject a text that exactly fits.
    auto fits = [&](std::string_view candidate) {
        return font.measure(candidate, {width, 1e9}).height <= maximumHeight + 1e-3;
    };
    // Where each of the first characters begins, and where the last of them ends.
    std::vector<std::size_t> boundaries;
    // Records the byte offset where each UTF-8 character begins, skipping continuation bytes
    // (those of the form 10xxxxxx), for at most MaximumLaidOutCharacters characters. A longer text
    // therefore never gets past the next check whole.
    std::size_t end = 0;
    while (end < text.size() && boundaries.size() < MaximumLaidOutCharacters) {
        boundaries.push_back(end);
        do
            ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    }
    if (end == text.size() && fits(text))
        return std::string(text);
    // With the end offset added, boundaries[k] is the byte length of the first k characters.
    boundaries.push_back(end);
    // The longest beginning that fits with the ellipsis (a longer one never takes fewer lines).
    auto shortenedTo = [&](std::size_t characters) {
        std::string_view head = text.substr(0, boundaries[characters]);
        // Trailing spaces, tabs and newlines are dropped, so the ellipsis follows the last visible
        // character.
        while (!head.empty() && (head.back() == ' ' || head.back() == '\n' || head.back() == '\t'))
            head.remove_suffix(1);
        return std::string(head) + "\u2026";
    };
    // low and high count characters. The search keeps fits(shortenedTo(low)) true and the answer
    // at most high.
    std::size_t low = 0, high = boundaries.size() - 1;
    // When even a bare "…" does not fit, the text is not shown at all.
    if (!fits(shortenedTo(0)))
        return std::string();
    while (low < high) {
        // Rounding the middle up means that when high is low + 1 the loop still moves and then
        // ends.
        std::size_t middle = (low + high + 1) / 2;
        if (fits(shortenedTo(middle)))
            low = middle;
        else
            high = middle - 1;
    }
    return shortenedTo(low);
}

// Cancel goes first, so it is index 0 and the others follow from 1.
std::vector<std::string> buttonList(std::optional<std::string> cancel, std::vector<std::string> others)
{
    std::vector<std::string> titles;
    if (cancel)
        titles.push_back(std::move(*cancel));
    for (auto& title : others)
        titles.push_back(std::move(title));
    return titles;
}

} // namespace

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : PopupView(std::move(title), buttonList(cancelButtonTitle, std::move(otherButtonTitles)),
        cancelButtonTitle ? 0 : -1)
    , m_message(std::move(message))
    , m_delegate(std::move(delegate))
{
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts()
{
    std::vector<std::shared_ptr<AlertView>> alerts;
    for (auto& popup : visiblePopups()) {
        if (auto alert = std::dynamic_pointer_cast<AlertView>(popup))
            alerts.push_back(std::move(alert));
    }
    return alerts;
}

void AlertView::show()
{
    showPopup(nullptr);
}

void AlertView::notifyDelegate(int buttonIndex)
{
    if (auto delegate = m_delegate.lock())
        delegate->clickedButtonAtIndex(*this, buttonIndex);
}

void AlertView::layoutInScreen(graphics::Size screen)
{
    const double inner = Width - 2 * SideInset;
    auto& frames = buttonFrames();
    int count = numberOfButtons();

    // The texts take what the buttons leave of the screen, and at most their own number of lines.
    double buttons
        = count == 2 ? ButtonHeight : count * ButtonHeight + std::max(count - 1, 0) * ButtonSpacing;
    double room = screen.height - TopInset - BottomInset - buttons;
    if (!title().empty() || !m_message.empty())
        room -= ButtonsGap;
    if (!title().empty() && !m_message.empty())
        room -= TextGap;
    // Clamped so that a crowded screen gives the texts no height rather than a negative one.
    room = std::max(room, 0.0);

    double y = TopInset;
    m_titleFrame = m_messageFrame = {};
    m_shownTitle = m_shownMessage = {};
    if (!title().empty()) {
        // The title gets at most its line limit and the room. The room then shrinks by the title's
        // real height, so the message gets only what is left.
        double lines = std::min(MaximumTitleLines * titleFont().lineHeight(), room);
        m_shownTitle = fittedText(title(), titleFont(), inner, lines);
        double height = titleFont().measure(m_shownTitle, {inner, lines}).height;
        m_titleFrame = {SideInset, y, inner, height};
        y += height;
        room -= height;
    }
    if (!m_message.empty()) {
        if (!title().empty())
            y += TextGap;
        double lines = std::min(MaximumMessageLines * messageFont().lineHeight(), room);
        m_shownMessage = fittedText(m_message, messageFont(), inner, lines);
        double height = messageFont().measure(m_shownMessage, {inner, lines}).height;
        m_messageFrame = {SideInset, y, inner, height};
        y += height;
    }
    if (!title().empty() || !m_message.empty())
        y += ButtonsGap;

    // Two buttons sit side by side in index order, so a cancel button (index 0) is on the left.
    if (count == 2) {
        double width = (inner - ButtonSpacing) / 2;
        frames[0] = {SideInset, y, width, ButtonHeight};
        frames[1] = {SideInset + width + ButtonSpacing, y, width, ButtonHeight};
        y += ButtonHeight;
    } else if (count > 0) {
        // One above the other, the cancel button last.
        std::vector<int> order;
        for (int i = 0; i < count; ++i) {
            if (i != cancelButtonIndex())
                order.push_back(i);
        }
        if (cancelButtonIndex() >= 0)
            order.push_back(cancelButtonIndex());
        for (int index : order) {
            frames[std::size_t(index)] = {SideInset, y, inner, ButtonHeight};
            y += ButtonHeight + ButtonSpacing;
        }
        y -= ButtonSpacing;
    }
    double height = y + BottomInset;
    // Centred across the screen and vertically, but never above the screen's top when the panel is
    // taller than the screen.
    setFrame({(screen.width - Width) / 2, std::max((screen.height - height) / 2, 0.0), Width, height});
    setNeedsDisplay();
}

void AlertView::animateIn()
{
    // Pops out of the middle of the screen, a little too far, then settles.
    setAlpha(1); // faded out if it was shown before
    // Scales from almost nothing to 1.1 at half time, then 0.9 at three quarters, and ends at
    // identity, the layer's own transform.
    auto pop = KeyframeAnimation::create("transform");
    pop->setKeyTimes({0, 0.5, 0.75, 1});
    pop->setValues({Transform3D::makeScale(0.01, 0.01, 1), Transform3D::makeScale(1.1, 1.1, 1),
        Transform3D::makeScale(0.9, 0.9, 1), Transform3D::identity()});
    pop->setDuration(PopDuration);
    layer().addAnimation(pop, "AlertViewPop");
}

void AlertView::animateOut(std::function<void()> done)
{
    // done runs only from the fade's stop callback, after alpha has reached 0.
    View::beginAnimations("AlertViewFadeOut");
    View::setAnimationDuration(FadeOutDuration);
    View::setAnimationDidStop(
        [done = std::move(done)](const std::string&, bool, const std::any&) { done(); });
    setAlpha(0);
    View::commitAnimations();
}

void AlertView::draw(graphics::GraphicsContext& context, const Rect&)
{
    using namespace drawing;
    cairo_t* cairo = context.cairo();
    // Inset by 1.5 so the 2-point rim stroked on this box stays inside the bounds.
    Rect box {1.5, 1.5, bounds().size.width - 3, bounds().size.height - 3};

    // The panel: deep translucent blue with a sheen over its top, inside a white rim.
    {
        graphics::GraphicsContext::StateSaver saver(context);
        addRoundedRect(context, box, CornerRadius);
        context.clip();
        std::array colors {Color {0.16, 0.25, 0.47, 0.9}, Color {0.04, 0.09, 0.25, 0.9}};
        auto body = graphics::Gradient::create(colors);
        context.drawLinearGradient(*body, {0, box.minY()}, {0, box.maxY()}, 0);
        // The sheen: a wide ellipse of light whose lower edge curves across the upper part.
        cairo_save(cairo);
        // A unit circle scaled to an ellipse centred 30 points above the box, 60 high each way, so
        // its lower edge crosses at minY + 30. That is where the sheen gradient ends. The path is
        // kept after cairo_restore; only the transform is undone.
        cairo_translate(cairo, box.midX(), box.minY() - 30);
        cairo_scale(cairo, box.size.width * 0.95, 60);
        cairo_arc(cairo, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(cairo);
        std::array sheen {Color::white(1, 0.32), Color::white(1, 0.1)};
        auto shine = graphics::Gradient::create(sheen);
        // Intersects with the rounded-rectangle clip already set, so the sheen stays inside both
        // the panel and the ellipse.
        context.clip();
        context.drawLinearGradient(*shine, {0, box.minY()}, {0, box.minY() + 30}, 0);
    }
    addRoundedRect(context, box, CornerRadius);
    context.setLineWidth(2);
    context.setStrokeColor(Color::white(0.93, 0.85));
    context.strokePath();

    const Color shadow = Color::white(0, 0.6);
    if (!m_titleFrame.isEmpty())
        drawShadowedText(context, m_shownTitle, m_titleFrame, titleFont(), Color::white(), shadow, {0, -1});
    if (!m_messageFrame.isEmpty())
        drawShadowedText(
            context, m_shownMessage, m_messageFrame, messageFont(), Color::white(), shadow, {0, -1});

    for (int index = 0; index < numberOfButtons(); ++index) {
        Rect frame = buttonFrameAtIndex(index);
        Rect pill {frame.origin.x + 0.5, frame.origin.y + 0.5, frame.size.width - 1, frame.size.height - 1};
        bool highlighted = index == highlightedButtonIndex();
        // A lone cancel button is drawn like any other button; only with two or more does it get
        // the dim style.
        bool cancel = index == cancelButtonIndex() && numberOfButtons() > 1;
        {
            graphics::GraphicsContext::StateSaver saver(context);
            addRoundedRect(context, pill, 7);
            context.clip();
            if (highlighted)
                fillGloss(context, pill, {0.55, 0.7, 1, 0.95}, {0.3, 0.5, 0.95, 0.95},
                    {0.15, 0.35, 0.85, 0.95}, {0.2, 0.42, 0.92, 0.95});
            else if (cancel)
                fillGloss(context, pill, Color::white(1, 0.3), Color::white(1, 0.12), Color::white(1, 0.02),
                    Color::white(1, 0.08));
            else
                fillGloss(context, pill, Color::white(1, 0.45), Color::white(1, 0.2), Color::white(1, 0.1),
                    Color::white(1, 0.18));
        }
        // Stroked after the saved state is restored, so the outline is not clipped by the pill it
        // surrounds.
        addRoundedRect(context, pill, 7);
        context.setLineWidth(1);
        context.setStrokeColor(Color {0, 0.02, 0.1, 0.65});
        context.strokePath();
        drawShadowedTextLine(context, buttonTitleAtIndex(index), pill, drawing::font("Helvetica-Bold", 18),
            graphics::TextAlignment::Center, Color::white(), shadow, {0, -1});
    }
}

} // namespace ui
