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
    guint poll = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool reached = foundation::RunLoop::main().runUntil(done, realSeconds);
    g_source_remove(poll);
    return reached;
}

} // namespace testing_support
