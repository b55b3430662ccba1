#pragma once

#include "platform/ui/PopupView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class ActionSheet;
class Toolbar;

// Hears which button of an action sheet was pressed. Optional; called on the main thread, just
// before the sheet leaves the screen.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet& actionSheet, int buttonIndex)
    {
        (void)actionSheet;
        (void)buttonIndex;
    }
};

// A choice of actions that slides up from the bottom of the screen: an optional title, then large
// rounded buttons from the top down in index order: the destructive button (red) when there is one,
// the other buttons, and the cancel button (dark) last, a little apart. So without a destructive
// button the others have indexes 0, 1, ... and cancel the next one. It slides away again when
// answered (see PopupView). The delegate is held weakly. Made with std::make_shared; main thread only.
class ActionSheet : public PopupView {
public:
    static constexpr double ButtonHeight = 44;
    static constexpr double SlideDuration = 0.3;

    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
        std::vector<std::string> otherButtonTitles);

    // The action sheets on screen, oldest first.
    static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();

    // -1 when there is no destructive button.
    int destructiveButtonIndex() const { return m_destructiveButtonIndex; }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { m_delegate = std::move(delegate); }

    // Shows the sheet over the screen of the toolbar's window (the key window when the toolbar is in
    // none), rising from the bottom of the screen as the user sees it.
    void showFromToolbar(Toolbar& toolbar);

    void draw(graphics::GraphicsContext& context, const graphics::Rect& rect) override;

protected:
    void notifyDelegate(int buttonIndex) override;
    void layoutInScreen(graphics::Size screen) override;
    void animateIn() override;
    void animateOut(std::function<void()> done) override;

private:
    std::weak_ptr<ActionSheetDelegate> m_delegate;
    int m_destructiveButtonIndex = -1;
    graphics::Rect m_titleFrame;
};

} // namespace ui
