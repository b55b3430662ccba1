#pragma once

#include "platform/ui/BarButtonItem.h"

#include <memory>
#include <string>

namespace ui {

class NavigationBar;

// What a navigation bar shows while the item is its top item: a title in the middle and a button on
// the left. Changes show at once on the bar that shows the item. The item owns its button; bars hold
// their items. Main thread only.
class NavigationItem {
public:
    static std::shared_ptr<NavigationItem> create(std::string title = {});
    ~NavigationItem();
    NavigationItem(const NavigationItem&) = delete;
    NavigationItem& operator=(const NavigationItem&) = delete;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    const BarButtonItemPtr& leftBarButtonItem() const { return m_leftBarButtonItem; }
    void setLeftBarButtonItem(BarButtonItemPtr item);

private:
    friend class NavigationBar;
    explicit NavigationItem(std::string title)
        : m_title(std::move(title))
    {
    }
    void changed();

    std::string m_title;
    BarButtonItemPtr m_leftBarButtonItem;
    NavigationBar* m_bar = nullptr; // the bar showing this item; it clears this when it lets go
};

using NavigationItemPtr = std::shared_ptr<NavigationItem>;

} // namespace ui
