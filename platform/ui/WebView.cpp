/*
 * Chooses the engine behind WebView::create: the factory installed with setFactory when it is
 * non-empty, otherwise a ScriptedWebView.
 */
#include "platform/ui/WebView.h"

#include "platform/ui/ScriptedWebView.h"

namespace ui {

namespace {
WebView::Factory& installedFactory()
{
    static WebView::Factory factory;
    return factory;
}
} // namespace

std::shared_ptr<WebView> WebView::create(const graphics::Rect& frame)
{
    // An empty factory tests false, so create falls back.
    if (const Factory& factory = installedFactory())
        return factory(frame);
    return std::make_shared<ScriptedWebView>(frame);
}

void WebView::setFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

} // namespace ui
