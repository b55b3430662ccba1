#pragma once

#include <string>
#include <vector>

// The embedded browser that web clicks open: a web view under a toolbar with back, forward, reload
// and action buttons, shown by a modal presenter over the banner.
//
// For now it offers the names of its toolbar icons, which every ad request preloads into the image
// cache (from "/static/iphone/browser/<name>.png" on the static-content server) so that the browser
// opens without waiting for them.
class RaVudBrowserController {
public:
    // "back", "back_disable", "forward", "forward_disable", in this order.
    static const std::vector<std::string>& browserIcons();
};
