#pragma once

#include "platform/foundation/URL.h"

#include <optional>
#include <string_view>

namespace ui {

// Who started something that may leave the application for the desktop: a URL to open, a web page's
// navigation.
enum class Initiator {
    // The application itself, on the user's action: an ad's click, one of its own buttons, a load it
    // asks of a web view.
    Application,
    // The user, with a tap or a key in a web page's main frame (and the page's script that it ran).
    UserInPage,
    // A web page on its own: a script or timer without a tap, a server redirect, a refresh, anything
    // a frame inside the page does.
    Page,
};

// The one rule for what the application hands to the desktop's handlers (the browser, the mail and
// telephone programs, whatever program claims a scheme). Ads, their pages and their canvases come
// from servers the user never chose, and on a desktop those handlers reach the user's files and
// programs, so:
// - local files and documents ("file:", "help:", "ghelp:"), script URLs ("javascript:",
//   "vbscript:") and inline or engine-internal documents ("data:", "blob:", "filesystem:",
//   "view-source:") are never handed on, whoever asks; schemes compare in any letter case;
// - a web page hands a URL on only when the user started the navigation (Initiator::UserInPage);
// - no URL longer than MaximumLength goes, which no real address comes near (and which a handler's
//   command line could not take whole).
// Everything else may go. Stateless; any thread.
class URLHandoffPolicy {
public:
    static constexpr std::size_t MaximumLength = 32 * 1024;

    // Why `url` may not be handed on when `initiator` asks; none when it may.
    static std::optional<std::string_view> refusal(const foundation::URL& url, Initiator initiator);
};

} // namespace ui
