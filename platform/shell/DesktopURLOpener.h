#pragma once

#include "platform/foundation/URL.h"

typedef struct _GAppLaunchContext GAppLaunchContext;

namespace shell {

// Hands URLs to the desktop's handler for their scheme (the browser for "http", the mail program for
// "mailto", ...) through GIO, as one argument of the handler's command, never through a shell. The
// launch is asynchronous; a failure to start the handler is logged when it is known. Only URLs whose
// scheme has a handler of its own are opened, never through the handler of a local file's type.
// What may be opened at all is ui::URLHandoffPolicy's to say: the shell installs open() as the
// application's URL opener, behind that policy. Main thread only.
class DesktopURLOpener {
public:
    // False, with one log line, when no application handles the URL's scheme; otherwise the handler is
    // being started. `context` (the display's launch context, for startup notification) may be null.
    static bool open(const foundation::URL& url, GAppLaunchContext* context = nullptr);
};

} // namespace shell
