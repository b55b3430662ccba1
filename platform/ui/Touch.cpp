/*
 * Keeps one finger's state for Application. update shifts the current location into the previous
 * one before storing the new location, phase and time; the location queries convert those
 * window-coordinate points into a given view.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

Touch::Touch(
    std::shared_ptr<View> view, std::shared_ptr<Window> window, graphics::Point location, double timestamp)
    : m_view(std::move(view))
    , m_window(std::move(window))
    , m_location(location)
    , m_previousLocation(location)
    , m_timestamp(timestamp)
{
}

graphics::Point Touch::locationInView(const View* view) const
{
    // With no view or no window, the stored window coordinates come back unchanged.
    if (!view || !m_window)
        return m_location;
    return view->convertPointFrom(m_location, m_window.get());
}

graphics::Point Touch::previousLocationInView(const View* view) const
{
    if (!view || !m_window)
        return m_previousLocation;
    return view->convertPointFrom(m_previousLocation, m_window.get());
}

void Touch::update(TouchPhase phase, graphics::Point location, double timestamp)
{
    m_phase = phase;
    m_previousLocation = m_location;
    m_location = location;
    m_timestamp = timestamp;
}

} // namespace ui
