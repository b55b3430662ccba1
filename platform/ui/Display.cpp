/*
 * One process-wide frame flag and animation count; the observer hears only the change of the flag
 * from clear to set.
 */
#include "platform/ui/Display.h"

namespace ui {

Display& Display::shared()
{
    static Display* display = new Display; // lives for the whole process
    return *display;
}

void Display::setNeedsFrame()
{
    if (m_needsFrame)
        return;
    m_needsFrame = true;
    if (m_observer)
        m_observer();
}

void Display::animationStarted()
{
    ++m_runningAnimations;
    setNeedsFrame();
}

void Display::animationEnded()
{
    // An unmatched end never drives the count below zero.
    if (m_runningAnimations > 0)
        --m_runningAnimations;
    setNeedsFrame();
}

} // namespace ui
