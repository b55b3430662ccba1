// Feeds arbitrary navigations to the canvas panel's bridge, as a page sends them: the first byte says
// who started the navigation (and whether the rest is a "launch" message's URL), the rest is the text.
// Besides crashes and sanitizer reports it checks: the query parser yields no empty key, a "ravud"
// message never loads, and nothing reaches the desktop that its policy refuses, nor anything at all
// without the user's tap.

#include "adclient/ui/RaVudCanvasWebView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "platform/ui/URLHandoffPolicy.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static auto panel = RaVudCanvasWebView::create({0, 0, 320, 295});
    if (size == 0)
        return 0;
    auto initiator = ui::Initiator(bytes[0] % 3);
    std::string text(reinterpret_cast<const char*>(bytes + 1), size - 1);

    for (const auto& [key, value] : RaVudCanvasWebView::dictionaryWithQueryString(text)) {
        if (key.empty())
            std::abort();
    }

    if (bytes[0] & 4)
        text = "ravud://launch?url=" + text;
    auto url = foundation::URL::fromString(text);
    if (!url)
        return 0;
    foundation::LogCapture quiet;
    ui::Application& application = ui::Application::shared();
    bool loads = panel->shouldStartLoadWithRequest(
        *panel->webView(), net::HttpRequest(*url), {ui::WebViewNavigationType::LinkClicked, initiator});
    if (loads == (url->scheme() == "ravud"))
        std::abort();
    for (const auto& opened : application.openedURLs()) {
        if (initiator == ui::Initiator::Page || ui::URLHandoffPolicy::refusal(opened, initiator))
            std::abort();
    }
    application.terminate(); // forgets what was opened
    return 0;
}
