#pragma once

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace ui {

class Bar;

// The view that shows one bar-button item in a toolbar or navigation bar, as high as the bar and as
// wide as the item. It follows the item's enabled flag, lights up while a finger is on it, and runs
// the item's action when a finger lifts inside it. It owns its item; bars make and drop these views
// when their items change. Made with std::make_shared; main thread only.
class BarButton : public View {
public:
    static std::shared_ptr<BarButton> create(BarButtonItemPtr item, const graphics::Rect& frame);

    explicit BarButton(BarButtonItemPtr item, const graphics::Rect& frame);

    const BarButtonItemPtr& item() const { return m_item; }
    bool isHighlighted() const { return m_highlighted; }

    void draw(graphics::GraphicsContext& context, const graphics::Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    void setHighlighted(bool highlighted);
    bool isInside(const Touch& touch) const;
    const Bar* bar() const;

    BarButtonItemPtr m_item;
    bool m_highlighted = false;
};

} // namespace ui
