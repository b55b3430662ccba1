/*
 * Keeps a process-wide list of shown popups and runs each popup's life. showPopup adds it to the
 * list, registers a cancel press for the topmost modal's close when there is a cancel button, and
 * hands it to the window's overlay; a press tells the delegate once and then dismisses. Dismissal
 * takes the popup off the list at once, lets the overlay bring back the one below, and removes it
 * from the overlay after the exit animation. m_visible and m_answered stop repeated shows and
 * presses, and touch tracking highlights the button under the finger.
 */
#include "platform/ui/PopupView.h"

#include "platform/ui/Application.h"
#include "platform/ui/PopupOverlay.h"
#include "platform/ui/Screen.h"

#include <algorithm>

namespace ui {

namespace {
std::vector<std::shared_ptr<PopupView>>& shownPopups()
{
    static auto* popups = new std::vector<std::shared_ptr<PopupView>>; // lives for the whole process
    return *popups;
}
} // namespace

std::vector<std::shared_ptr<PopupView>> PopupView::visiblePopups()
{
    // Returns a copy, so callers may dismiss popups while walking it.
    return shownPopups();
}

std::shared_ptr<PopupView> PopupView::frontmostPopup()
{
    auto& popups = shownPopups();
    return popups.empty() ? nullptr : popups.back();
}

PopupView::PopupView(std::string title, std::vector<std::string> buttonTitles, int cancelButtonIndex)
    : m_title(std::move(title))
    , m_buttonTitles(std::move(buttonTitles))
    , m_cancelButtonIndex(cancelButtonIndex)
    , m_buttonFrames(m_buttonTitles.size())
{
    setOpaque(false);
}

std::string PopupView::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return m_buttonTitles[std::size_t(index)];
}

graphics::Rect PopupView::buttonFrameAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return m_buttonFrames[std::size_t(index)];
}

void PopupView::showPopup(Window* window)
{
    // A popup that still has a superview is in its exit animation and cannot be shown again yet.
    if (m_visible || superview())
        return;
    m_visible = true;
    m_answered = false;
    // Requires the popup to be owned by a shared_ptr.
    auto self = std::static_pointer_cast<PopupView>(shared_from_this());
    shownPopups().push_back(self);
    if (m_cancelButtonIndex >= 0) {
        m_modalRegistration
            = Application::shared().registerModal([weakSelf = std::weak_ptr<PopupView>(self)] {
                  if (auto popup = weakSelf.lock())
                      popup->pressButtonAtIndex(popup->cancelButtonIndex());
              });
    }
    if (!window)
        window = Application::shared().keyWindow();
    // With no window the popup is only listed, but its frame and button frames are still laid out
    // for the screen.
    if (!window) {
        layoutInScreen(Screen::main().bounds().size);
        return;
    }
    auto overlay = PopupOverlay::of(*window);
    m_overlay = overlay;
    overlay->addPopup(self);
}

void PopupView::pressButtonAtIndex(int index)
{
    // m_answered turns a second press, such as a close after a tap, into nothing.
    if (!m_visible || m_answered || index < 0 || index >= numberOfButtons())
        return;
    m_answered = true;
    // The delegate may drop its last reference to the popup; this keeps it alive through the
    // dismissal.
    auto keepAlive = shared_from_this();
    notifyDelegate(index);
    dismissWithClickedButtonIndex(index, true);
}

void PopupView::dismissWithClickedButtonIndex(int, bool animated)
{
    if (!m_visible)
        return;
    auto keepAlive = shared_from_this();
    m_visible = false;
    // Dropping the registration before anything else means a close during the exit animation has
    // nothing to press.
    m_modalRegistration = nullptr;
    setHighlightedIndex(-1);
    std::erase(shownPopups(), keepAlive);
    auto overlay = m_overlay.lock();
    // Without an overlay, leaving the list is the whole dismissal.
    if (!overlay || superview() != overlay.get())
        return;
    // Called before the exit animation so the popup below comes back at once.
    overlay->popupWillLeave(*this);
    std::weak_ptr<View> weakSelf = keepAlive;
    // Holds only a weak pointer, so the exit animation does not keep a dropped popup alive.
    auto leave = [weakSelf] {
        auto self = std::static_pointer_cast<PopupView>(weakSelf.lock());
        if (!self)
            return;
        if (auto overlay = self->m_overlay.lock())
            overlay->removePopup(*self);
        self->m_overlay.reset();
    };
    if (animated)
        animateOut(leave);
    else
        leave();
}

int PopupView::buttonIndexAt(const Touch* touch) const
{
    if (!touch)
        return -1;
    graphics::Point point = touch->locationInView(this);
    // The first frame holding the point wins; -1 when the finger is on no button.
    for (std::size_t i = 0; i < m_buttonFrames.size(); ++i) {
        if (m_buttonFrames[i].contains(point))
            return int(i);
    }
    return -1;
}

void PopupView::setHighlightedIndex(int index)
{
    if (index == m_highlightedIndex)
        return;
    m_highlightedIndex = index;
    setNeedsDisplay();
}

void PopupView::touchesBegan(const TouchSet& touches, const Event&)
{
    if (m_visible)
        setHighlightedIndex(buttonIndexAt(touches.anyObject()));
}

void PopupView::touchesMoved(const TouchSet& touches, const Event&)
{
    if (m_visible)
        setHighlightedIndex(buttonIndexAt(touches.anyObject()));
}

void PopupView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (!m_visible)
        return;
    int index = buttonIndexAt(touches.anyObject());
    // The highlight is cleared in any case; a lift off every button presses nothing.
    setHighlightedIndex(-1);
    if (index >= 0)
        pressButtonAtIndex(index);
}

void PopupView::touchesCancelled(const TouchSet&, const Event&)
{
    setHighlightedIndex(-1);
}

} // namespace ui
