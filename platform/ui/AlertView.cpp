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

graphics::Font titleFont()
{
    return drawing::font("Helvetica-Bold", 18);
}

graphics::Font messageFont()
{
    return drawing::font("Helvetica", 16);
}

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
    double y = TopInset;
    m_titleFrame = m_messageFrame = {};
    if (!title().empty()) {
        double height = titleFont().measure(title(), {inner, screen.height}).height;
        m_titleFrame = {SideInset, y, inner, height};
        y += height;
    }
    if (!m_message.empty()) {
        if (!title().empty())
            y += TextGap;
        double height = messageFont().measure(m_message, {inner, screen.height}).height;
        m_messageFrame = {SideInset, y, inner, height};
        y += height;
    }
    if (!title().empty() || !m_message.empty())
        y += ButtonsGap;

    auto& frames = buttonFrames();
    int count = numberOfButtons();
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
    setFrame({(screen.width - Width) / 2, std::max((screen.height - height) / 2, 0.0), Width, height});
    setNeedsDisplay();
}

void AlertView::animateIn()
{
    // Pops out of the middle of the screen, a little too far, then settles.
    setAlpha(1); // faded out if it was shown before
    auto pop = KeyframeAnimation::create("transform");
    pop->setKeyTimes({0, 0.5, 0.75, 1});
    pop->setValues({Transform3D::makeScale(0.01, 0.01, 1), Transform3D::makeScale(1.1, 1.1, 1),
        Transform3D::makeScale(0.9, 0.9, 1), Transform3D::identity()});
    pop->setDuration(PopDuration);
    layer().addAnimation(pop, "AlertViewPop");
}

void AlertView::animateOut(std::function<void()> done)
{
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
        cairo_translate(cairo, box.midX(), box.minY() - 30);
        cairo_scale(cairo, box.size.width * 0.95, 60);
        cairo_arc(cairo, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(cairo);
        std::array sheen {Color::white(1, 0.32), Color::white(1, 0.1)};
        auto shine = graphics::Gradient::create(sheen);
        context.clip();
        context.drawLinearGradient(*shine, {0, box.minY()}, {0, box.minY() + 30}, 0);
    }
    addRoundedRect(context, box, CornerRadius);
    context.setLineWidth(2);
    context.setStrokeColor(Color::white(0.93, 0.85));
    context.strokePath();

    const Color shadow = Color::white(0, 0.6);
    if (!m_titleFrame.isEmpty())
        drawShadowedText(context, title(), m_titleFrame, titleFont(), Color::white(), shadow, {0, -1});
    if (!m_messageFrame.isEmpty())
        drawShadowedText(context, m_message, m_messageFrame, messageFont(), Color::white(), shadow, {0, -1});

    for (int index = 0; index < numberOfButtons(); ++index) {
        Rect frame = buttonFrameAtIndex(index);
        Rect pill {frame.origin.x + 0.5, frame.origin.y + 0.5, frame.size.width - 1, frame.size.height - 1};
        bool highlighted = index == highlightedButtonIndex();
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
        addRoundedRect(context, pill, 7);
        context.setLineWidth(1);
        context.setStrokeColor(Color {0, 0.02, 0.1, 0.65});
        context.strokePath();
        drawShadowedTextLine(context, buttonTitleAtIndex(index), pill, drawing::font("Helvetica-Bold", 18),
            graphics::TextAlignment::Center, Color::white(), shadow, {0, -1});
    }
}

} // namespace ui
