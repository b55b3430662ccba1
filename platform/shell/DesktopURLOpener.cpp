#include "platform/shell/DesktopURLOpener.h"

#include "platform/foundation/Log.h"

#include <gio/gio.h>

#include <string>

namespace shell {

namespace {

void launched(GObject*, GAsyncResult* result, gpointer data)
{
    auto* url = static_cast<std::string*>(data);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        foundation::log("shell: cannot open " + *url + ": " + (error ? error->message : "unknown error"));
        g_clear_error(&error);
    }
    delete url;
}

} // namespace

bool DesktopURLOpener::open(const foundation::URL& url, GAppLaunchContext* context)
{
    const std::string& text = url.absoluteString();
    // Only a scheme's own handler, never the handler of a local file's content type: what may be
    // opened at all is ui::URLHandoffPolicy's to say, before this is called.
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(url.scheme().c_str());
    if (!handler) {
        foundation::log(
            "shell: no application opens \"" + url.scheme() + ":\" URLs; " + text + " is not opened");
        return false;
    }
    g_object_unref(handler);
    g_app_info_launch_default_for_uri_async(text.c_str(), context, nullptr, launched, new std::string(text));
    return true;
}

} // namespace shell
