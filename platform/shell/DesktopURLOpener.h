#pragma once

#include "platform/foundation/URL.h"

typedef struct _GAppLaunchContext GAppLaunchContext;

namespace shell {

// Hands URLs to the desktop's handler for their scheme (the browser for "http", the mail program for
// "mailto", ...) through GIO, as one argument of the handler's command, never through a shell. The
// launch is asynchronous; a failure to start the handler is logged when it is known. The shell
// installs open() as the application's URL opener. Main thread only.
class DesktopURLOpener {
public:
    // False, with one log line, when no application handles the URL's scheme; otherwise the handler is
    // being started. `context` (the display's launch context, for startup notification) may be null.
    static bool open(const foundation::URL& url, GAppLaunchContext* context = nullptr);
};

} // namespace shell
