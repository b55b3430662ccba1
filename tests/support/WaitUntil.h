#pragma once

#include "platform/foundation/RunLoop.h"

#include <glib.h>

#include <functional>

namespace testing_support {

// Spins the main loop until `done` answers true or `realSeconds` have passed, asking again at least
// every 20 ms of real time: for conditions that no event of this process announces (another process's
// output, the X server's pixels). The run loop's clock does not move.
inline bool waitUntil(const std::function<bool()>& done, double realSeconds)
{
    // At the lowest priority: when asking takes longer than the period (reading the X server's pixels
    // on a loaded machine), the poll is always due, and at a higher priority it would starve GTK's
    // redraws, so the pixels asked about would never come.
    guint poll = g_timeout_add_full(
        G_PRIORITY_LOW, 20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    bool reached = foundation::RunLoop::main().runUntil(done, realSeconds);
    g_source_remove(poll);
    return reached;
}

} // namespace testing_support
