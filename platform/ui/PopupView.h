#pragma once

#include "platform/ui/Application.h"

#include "platform/ui/View.h"

#include <string>
#include <vector>

namespace ui {

class PopupOverlay;
class Window;

// The common part of alerts and action sheets: a panel with a title and buttons that appears above
// everything else on the screen and goes away when one of its buttons is pressed.
//
// Shown popups are held by a process-wide list (visiblePopups(), oldest first) and, when there is a
// key window, drawn in that window's popup overlay (PopupOverlay), which stands upright for the user
// in the interface orientation and swallows every touch outside the frontmost popup. Only the
// frontmost popup is shown; those under it come back when it goes. Without a key window (a headless
// test with no screen) a popup is still shown in the list and can be answered.
//
// A press (a finger lifted on a button, or pressButtonAtIndex()) tells the subclass's delegate the
// button's index and then dismisses the popup: it leaves the list at once and the screen after a
// short animation. A popup answers one press at most. Made with std::make_shared; main thread only.
class PopupView : public View {
public:
    // The popups on screen, oldest first, and the frontmost one (null when none is shown).
    static std::vector<std::shared_ptr<PopupView>> visiblePopups();
    static std::shared_ptr<PopupView> frontmostPopup();

    const std::string& title() const { return m_title; }
    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    // -1 when there is no cancel button.
    int cancelButtonIndex() const { return m_cancelButtonIndex; }
    bool isVisible() const { return m_visible; }

    // Presses the button as a finger would: the delegate hears `index`, then the popup is dismissed.
    // Nothing happens for an index out of range or a popup that is not shown or already answered.
    void pressButtonAtIndex(int index);
    // Takes the popup off the screen without telling the delegate.
    void dismissWithClickedButtonIndex(int index, bool animated);

    // The button's rectangle in the popup's coordinates (empty for an index out of range); laid out
    // when the popup is shown.
    graphics::Rect buttonFrameAtIndex(int index) const;
    // The button a finger is on, or -1.
    int highlightedButtonIndex() const { return m_highlightedIndex; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    PopupView(std::string title, std::vector<std::string> buttonTitles, int cancelButtonIndex);

    // Puts the popup on the screen of `window`, or of the key window when null (see above); does
    // nothing while it is shown or still leaving.
    void showPopup(Window* window);

    // Tells the subclass's delegate that the button was pressed.
    virtual void notifyDelegate(int buttonIndex) = 0;
    // Sets the popup's frame in an overlay of `screen` size (the screen as the user sees it) and
    // the button frames.
    virtual void layoutInScreen(graphics::Size screen) = 0;
    // The entrance, and the exit, which calls `done` when the popup may leave its overlay.
    virtual void animateIn() = 0;
    virtual void animateOut(std::function<void()> done) = 0;

    const std::vector<std::string>& buttonTitles() const { return m_buttonTitles; }
    std::vector<graphics::Rect>& buttonFrames() { return m_buttonFrames; }

private:
    friend class PopupOverlay;
    int buttonIndexAt(const Touch* touch) const;
    void setHighlightedIndex(int index);

    std::string m_title;
    std::vector<std::string> m_buttonTitles;
    int m_cancelButtonIndex = -1;
    std::vector<graphics::Rect> m_buttonFrames;
    bool m_visible = false;
    bool m_answered = false;
    int m_highlightedIndex = -1;
    std::weak_ptr<PopupOverlay> m_overlay; // the window owns the overlay
    // While shown with a cancel button: the Escape key (the topmost modal's close) presses it.
    std::shared_ptr<Application::ModalRegistration> m_modalRegistration;
};

} // namespace ui
