#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>
#include <vector>

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen, from touching down to lifting. It remembers the view it began in (owned
// until the touch is over, so the view stays reachable even if it leaves its window) and its
// locations in window coordinates. Created by Application for each finger; main thread only.
class Touch {
public:
    Touch(std::shared_ptr<View> view, std::shared_ptr<Window> window, graphics::Point location,
        double timestamp);

    // The view the touch began in.
    View* view() const { return m_view.get(); }
    Window* window() const { return m_window.get(); }
    TouchPhase phase() const { return m_phase; }
    double timestamp() const { return m_timestamp; }
    int tapCount() const { return 1; }

    // The location in `view`'s coordinates; null means the window's.
    graphics::Point locationInView(const View* view) const;
    graphics::Point previousLocationInView(const View* view) const;

    // For Application.
    void update(TouchPhase phase, graphics::Point location, double timestamp);

private:
    std::shared_ptr<View> m_view;
    std::shared_ptr<Window> m_window;
    graphics::Point m_location;
    graphics::Point m_previousLocation;
    TouchPhase m_phase = TouchPhase::Began;
    double m_timestamp = 0;
};

using TouchPtr = std::shared_ptr<Touch>;

// The touches of one call of a responder's touch methods.
class TouchSet {
public:
    TouchSet() = default;
    explicit TouchSet(std::vector<TouchPtr> touches)
        : m_touches(std::move(touches))
    {
    }
    // Any one of the touches (the first); null when empty.
    Touch* anyObject() const { return m_touches.empty() ? nullptr : m_touches.front().get(); }
    std::size_t size() const { return m_touches.size(); }
    bool empty() const { return m_touches.empty(); }
    auto begin() const { return m_touches.begin(); }
    auto end() const { return m_touches.end(); }

private:
    std::vector<TouchPtr> m_touches;
};

// The event a touch call belongs to: its time and every finger on the screen at that moment.
class Event {
public:
    Event(double timestamp, TouchSet allTouches)
        : m_timestamp(timestamp)
        , m_allTouches(std::move(allTouches))
    {
    }
    double timestamp() const { return m_timestamp; }
    const TouchSet& allTouches() const { return m_allTouches; }

private:
    double m_timestamp;
    TouchSet m_allTouches;
};

} // namespace ui
