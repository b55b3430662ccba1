/*
 * Reads GLib's monotonic and real-time clocks, which count microseconds, and divides by a million
 * to give seconds.
 */
#include "platform/foundation/Clock.h"

#include <glib.h>

namespace foundation {

double SystemClock::monotonicNow() const
{
    return static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC;
}

double SystemClock::wallNow() const
{
    return static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC;
}

} // namespace foundation
