/*
 * Sets the wall start from GLib's real time and moves the monotonic reading only forwards.
 */
#include "platform/foundation/ManualClock.h"

#include <glib.h>

namespace foundation {

ManualClock::ManualClock()
    : m_wallStart(static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC)
{
}

void ManualClock::setMonotonicNow(double monotonic)
{
    if (monotonic > m_now)
        m_now = monotonic;
}

} // namespace foundation
