#pragma once

#include "platform/ui/Bar.h"
#include "platform/ui/BarButtonItem.h"

#include <vector>

namespace ui {

// A bar of buttons, usually along the bottom of a screen. The items are laid out from left to right
// 6 points in from the edges, each as wide as it needs (BarButtonItem::width()); the width left over
// is shared equally by the flexible spaces, and without any the items stand together on the left.
// The toolbar owns its items and the views it makes for them. Made with std::make_shared; main thread
// only.
class Toolbar : public Bar {
public:
    static constexpr double EdgeInset = 6;

    explicit Toolbar(const graphics::Rect& frame = {0, 0, 320, Height});

    const std::vector<BarButtonItemPtr>& items() const { return m_items; }
    // Replaces every item; their views are made at once.
    void setItems(std::vector<BarButtonItemPtr> items);

    void layoutSubviews() override;

private:
    std::vector<BarButtonItemPtr> m_items;
    std::vector<std::shared_ptr<View>> m_buttons;
};

} // namespace ui
