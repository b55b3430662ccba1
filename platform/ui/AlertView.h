#pragma once

#include "platform/ui/PopupView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class AlertView;

// Hears which button of an alert was pressed. Optional; called on the main thread, just before the
// alert leaves the screen.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView& alertView, int buttonIndex)
    {
        (void)alertView;
        (void)buttonIndex;
    }
};

// A message box in the middle of the screen: a title, an optional message and its buttons on a
// translucent dark-blue panel with rounded corners. The cancel button, when there is one, has index
// 0 and the other buttons follow in order. Two buttons stand side by side (cancel on the left), any
// other number one above the other with cancel at the bottom. It pops up when shown and fades away
// when answered (see PopupView).
//
// Title and message may come from anywhere (an ad server's text, say), so what is laid out is
// bounded: at most MaximumTitleLines lines of the title and MaximumMessageLines of the message, and
// no more than the screen leaves beside the buttons, a longer text shortened with "…". The buttons
// are therefore always on the screen, and a text of any length is cut before it is laid out.
// title() and message() stay as given.
//
// The delegate is held weakly; an alert may be its own delegate (a subclass that also implements
// AlertViewDelegate, set with setDelegate once made). While shown, the alert is held by the list of
// shown popups and the screen; a subclass that has more to do after the answer keeps itself alive.
// Made with std::make_shared; main thread only.
class AlertView : public PopupView {
public:
    static constexpr double Width = 284;
    static constexpr double ButtonHeight = 43;
    static constexpr double PopDuration = 0.4;
    static constexpr double FadeOutDuration = 0.2;
    static constexpr int MaximumTitleLines = 4;
    static constexpr int MaximumMessageLines = 6;

    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);

    // The alerts on screen, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

    const std::string& message() const { return m_message; }
    std::shared_ptr<AlertViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Shows the alert above everything in the key window.
    void show();

    void draw(graphics::GraphicsContext& context, const graphics::Rect& rect) override;

protected:
    void notifyDelegate(int buttonIndex) override;
    void layoutInScreen(graphics::Size screen) override;
    void animateIn() override;
    void animateOut(std::function<void()> done) override;

private:
    std::string m_message;
    std::weak_ptr<AlertViewDelegate> m_delegate;
    // What the last layout shows of the title and the message, and where.
    std::string m_shownTitle;
    std::string m_shownMessage;
    graphics::Rect m_titleFrame;
    graphics::Rect m_messageFrame;
};

} // namespace ui
