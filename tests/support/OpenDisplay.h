#pragma once

#include "tests/support/WaitUntil.h"

#include <gtk/gtk.h>

namespace testing_support {

// Initialises GTK on the test's X server (xvfb-run in scripts/test); false when there is none. Under a
// loaded parallel test run, opening the display now and then fails once; it is tried again for a few
// seconds before the test gives up.
inline bool openDisplay()
{
    if (gtk_init_check())
        return true;
    // GTK is set up even when the display did not open; only the display is asked for again.
    auto opened = [] { return gdk_display_get_default() || gdk_display_open(nullptr); };
    return waitUntil(opened, 5);
}

} // namespace testing_support
