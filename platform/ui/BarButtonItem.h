#pragma once

#include "platform/graphics/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class BarButton;
class View;

// The buttons the system draws itself; FlexibleSpace is no button but a gap that shares the free
// width of a toolbar with the other flexible spaces.
enum class BarButtonSystemItem { Done, Refresh, Stop, Action, FlexibleSpace };

// Plain: a white picture straight on the bar. Bordered: in a rounded frame of the bar's colour.
// Done: in a blue rounded frame.
enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

// One button of a toolbar or a navigation bar: what it shows (a system item, or a picture whose
// transparency is drawn in white, like the system's own icons), whether it is enabled, and the action
// a tap runs (a callable bound to its target; it captures weakly what it does not own).
//
// The bar that shows the item makes a view for it (view()); the item does not own that view. Items
// are shared: the bar, a navigation item or its owner may hold them. Main thread only.
class BarButtonItem {
public:
    using Action = std::function<void()>;

    static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item, Action action = {});
    // A null picture gives a working button that shows nothing.
    static std::shared_ptr<BarButtonItem> withImage(
        graphics::ImagePtr image, BarButtonItemStyle style, Action action = {});

    BarButtonItem(const BarButtonItem&) = delete;
    BarButtonItem& operator=(const BarButtonItem&) = delete;

    const std::optional<BarButtonSystemItem>& systemItem() const { return m_systemItem; }
    bool isFlexibleSpace() const { return m_systemItem == BarButtonSystemItem::FlexibleSpace; }
    const graphics::ImagePtr& image() const { return m_image; }
    BarButtonItemStyle style() const { return m_style; }
    // The text of a titled system item ("Done"), else empty.
    std::string title() const;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    const Action& action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }

    // What a tap does: runs the action when the item is enabled. Returns whether it ran.
    bool sendAction();

    // The width the item takes in a bar; 0 for a flexible space.
    double width() const;
    // The view showing the item in a bar (its frame is in the bar's coordinates), or null while no
    // bar shows it.
    std::shared_ptr<View> view() const;

private:
    friend class BarButton;
    BarButtonItem() = default;

    std::optional<BarButtonSystemItem> m_systemItem;
    graphics::ImagePtr m_image;
    BarButtonItemStyle m_style = BarButtonItemStyle::Plain;
    bool m_enabled = true;
    Action m_action;
    std::weak_ptr<BarButton> m_view; // the bar owns the view
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

} // namespace ui
