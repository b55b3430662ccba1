#pragma once

#include "platform/ui/Bar.h"
#include "platform/ui/NavigationItem.h"

#include <vector>

namespace ui {

// The bar across the top of a screen. It shows its top (last) navigation item: the title in bold
// white in the middle (moved aside and shortened when the left button leaves no room) and the item's
// left button 5 points from the left edge. It owns its items. Made with std::make_shared; main
// thread only.
class NavigationBar : public Bar {
public:
    static constexpr double ButtonInset = 5;

    explicit NavigationBar(const graphics::Rect& frame = {0, 0, 320, Height});
    ~NavigationBar() override;

    const std::vector<NavigationItemPtr>& items() const { return m_items; }
    void setItems(std::vector<NavigationItemPtr> items);
    NavigationItem* topItem() const { return m_items.empty() ? nullptr : m_items.back().get(); }

    // Where the title is drawn, in the bar's coordinates (empty without a title).
    graphics::Rect titleFrame() const;

    void draw(graphics::GraphicsContext& context, const graphics::Rect& rect) override;
    void layoutSubviews() override;

private:
    friend class NavigationItem;
    void topItemChanged(NavigationItem& item);
    void showTopItem();

    std::vector<NavigationItemPtr> m_items;
    std::shared_ptr<View> m_leftButton;
};

} // namespace ui
