/*
 * Builds the action sheet on top of PopupView. The constructor orders the button titles and works
 * out the cancel and destructive indexes. layoutInScreen stacks the title and buttons from the top
 * down and sets the panel against the screen's bottom edge. animateIn and animateOut slide it
 * between that place and just below its superview, and draw paints the panel and every button from
 * the frames the layout stored. A pressed index reaches the delegate through notifyDelegate, but
 * only while the delegate still exists.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ControlDrawing.h"
#include "platform/ui/Toolbar.h"

#include <array>

namespace ui {

using graphics::Color;
using graphics::Rect;

namespace {

constexpr double SideInset = 20;
constexpr double TopInset = 16;
constexpr double TitleGap = 12;
constexpr double ButtonSpacing = 8;
constexpr double CancelGap = 10;
constexpr double BottomInset = 16;
constexpr double ButtonRadius = 9;

graphics::Font titleFont()
{
    return drawing::font("Helvetica", 14);
}

// Fixes the index order the whole class relies on: destructive first, then the others in their
// given order, then cancel last. The optionals and strings are taken by value, so moving out of
// them leaves the caller's values alone.
std::vector<std::string> buttonList(std::optional<std::string> cancel, std::optional<std::string> destructive,
    std::vector<std::string> others)
{
    std::vector<std::string> titles;
    if (destructive)
        titles.push_back(std::move(*destructive));
    for (auto& title : others)
        titles.push_back(std::move(title));
    if (cancel)
        titles.push_back(std::move(*cancel));
    return titles;
}

} // namespace

// Cancel comes last, so its index is the number of other buttons, plus one when there is a
// destructive button. For example, a destructive button, two others and a cancel give destructive
// 0 and cancel 3. otherButtonTitles is passed to buttonList by copy, so its size is still whole
// when taken here.
ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
    std::vector<std::string> otherButtonTitles)
    : PopupView(std::move(title), buttonList(cancelButtonTitle, destructiveButtonTitle, otherButtonTitles),
        cancelButtonTitle ? int(otherButtonTitles.size() + (destructiveButtonTitle ? 1 : 0)) : -1)
    , m_delegate(std::move(delegate))
    , m_destructiveButtonIndex(destructiveButtonTitle ? 0 : -1)
{
}

// Keeps only the popups that are action sheets, in the order visiblePopups gives them.
std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets()
{
    std::vector<std::shared_ptr<ActionSheet>> sheets;
    for (auto& popup : visiblePopups()) {
        if (auto sheet = std::dynamic_pointer_cast<ActionSheet>(popup))
            sheets.push_back(std::move(sheet));
    }
    return sheets;
}

void ActionSheet::showFromToolbar(Toolbar& toolbar)
{
    showPopup(toolbar.window());
}

// A delegate that is already gone hears nothing, and the press is dropped.
void ActionSheet::notifyDelegate(int buttonIndex)
{
    if (auto delegate = m_delegate.lock())
        delegate->clickedButtonAtIndex(*this, buttonIndex);
}

// Example with no title, one other button and a cancel: the other button goes at y 16 and y
// becomes 68. Cancel gets the 10-point gap, so it goes at 78 and y becomes 130. The trailing
// spacing brings y back to 122, so the panel is 138 high and starts 138 above the screen's bottom.
void ActionSheet::layoutInScreen(graphics::Size screen)
{
    const double inner = screen.width - 2 * SideInset;
    double y = TopInset;
    m_titleFrame = {};
    if (!title().empty()) {
        // The title is measured no taller than half the screen, so a long title cannot push the
        // buttons off it.
        double height = titleFont().measure(title(), {inner, screen.height / 2}).height;
        m_titleFrame = {SideInset, y, inner, height};
        y += height + TitleGap;
    }
    auto& frames = buttonFrames();
    for (int index = 0; index < numberOfButtons(); ++index) {
        // The extra gap only separates cancel from buttons above it; a sheet whose only button is
        // cancel gets none.
        if (index == cancelButtonIndex() && index > 0)
            y += CancelGap;
        frames[std::size_t(index)] = {SideInset, y, inner, ButtonHeight};
        y += ButtonHeight + ButtonSpacing;
    }
    if (numberOfButtons() > 0)
        y -= ButtonSpacing;
    double height = y + BottomInset;
    setFrame({0, screen.height - height, screen.width, height});
    setNeedsDisplay();
}

void ActionSheet::animateIn()
{
    // From just below the screen's bottom edge up into place.
    Rect place = frame();
    // With no superview the start is y 0 rather than below the screen.
    Rect superBounds = superview() ? superview()->bounds() : Rect {};
    setFrame({place.origin.x, superBounds.maxY(), place.size.width, place.size.height});
    View::beginAnimations("ActionSheetSlideIn");
    View::setAnimationDuration(SlideDuration);
    setFrame(place);
    View::commitAnimations();
}

void ActionSheet::animateOut(std::function<void()> done)
{
    // The sheet slides back to the superview's bottom edge at its current width and height. done
    // runs from the animation's stop callback, whose arguments are ignored.
    Rect place = frame();
    Rect superBounds = superview() ? superview()->bounds() : Rect {};
    View::beginAnimations("ActionSheetSlideOut");
    View::setAnimationDuration(SlideDuration);
    View::setAnimationDidStop(
        [done = std::move(done)](const std::string&, bool, const std::any&) { done(); });
    setFrame({place.origin.x, superBounds.maxY(), place.size.width, place.size.height});
    View::commitAnimations();
}

void ActionSheet::draw(graphics::GraphicsContext& context, const Rect&)
{
    using namespace drawing;
    Rect area = bounds();

    // The panel: translucent slate, darker towards the bottom, with a dark edge and a light line on top.
    std::array colors {Color {0.36, 0.39, 0.46, 0.92}, Color {0.13, 0.15, 0.2, 0.94}};
    auto body = graphics::Gradient::create(colors);
    {
        graphics::GraphicsContext::StateSaver saver(context);
        context.clipToRect(area);
        // The clip keeps the gradient inside the sheet's own bounds.
        context.drawLinearGradient(*body, {0, area.minY()}, {0, area.maxY()}, 0);
    }
    // Two one-point lines along the top edge: a dark one, then a light one just under it.
    context.setFillColor(Color::white(0, 0.7));
    context.fillRect({area.minX(), area.minY(), area.size.width, 1});
    context.setFillColor(Color::white(1, 0.3));
    context.fillRect({area.minX(), area.minY() + 1, area.size.width, 1});

    if (!m_titleFrame.isEmpty())
        drawShadowedText(
            context, title(), m_titleFrame, titleFont(), Color::white(0.9), Color::white(0, 0.6), {0, -1});

    for (int index = 0; index < numberOfButtons(); ++index) {
        Rect frame = buttonFrameAtIndex(index);
        // Inset by half a point on each side, so the one-point outline stroked on this rectangle
        // covers whole points inside the frame.
        Rect button {frame.origin.x + 0.5, frame.origin.y + 0.5, frame.size.width - 1, frame.size.height - 1};
        bool highlighted = index == highlightedButtonIndex();
        bool cancel = index == cancelButtonIndex();
        bool destructive = index == m_destructiveButtonIndex;
        Color text = Color::white(0.1);
        Color textShadow = Color::white(1, 0.7);
        graphics::Point shadowOffset {0, 1};
        {
            graphics::GraphicsContext::StateSaver saver(context);
            addRoundedRect(context, button, ButtonRadius);
            context.clip();
            // Highlighting wins over the destructive and cancel colours while a button is pressed.
            if (highlighted) {
                fillGloss(context, button, {0.55, 0.7, 1, 1}, {0.3, 0.5, 0.95, 1}, {0.15, 0.35, 0.85, 1},
                    {0.2, 0.42, 0.92, 1});
            } else if (destructive) {
                fillGloss(context, button, {0.95, 0.55, 0.55, 1}, {0.85, 0.22, 0.22, 1},
                    {0.75, 0.05, 0.05, 1}, {0.8, 0.12, 0.12, 1});
            } else if (cancel) {
                fillGloss(context, button, Color::white(0.45), Color::white(0.25), Color::white(0.12),
                    Color::white(0.16));
            } else {
                fillGloss(context, button, Color::white(1), Color::white(0.95), Color::white(0.87),
                    Color::white(0.92));
            }
        }
        // The three dark styles get white text with a dark shadow above it. The light default
        // keeps dark text with a light shadow below it.
        if (highlighted || destructive || cancel) {
            text = Color::white();
            textShadow = Color::white(0, 0.6);
            shadowOffset = {0, -1};
        }
        // Stroked after the saved state is restored, so the outline is not clipped to the button
        // it surrounds.
        addRoundedRect(context, button, ButtonRadius);
        context.setLineWidth(1);
        context.setStrokeColor(Color::white(0, 0.75));
        context.strokePath();
        drawShadowedTextLine(context, buttonTitleAtIndex(index), button, drawing::font("Helvetica-Bold", 19),
            graphics::TextAlignment::Center, text, textShadow, shadowOffset);
    }
}

} // namespace ui
