// Feeds arbitrary click replies to an ad, as the ad server's click URL answers: the first byte chooses
// the ad's action, the rest is the reply's body. The action is carried out (a browser or a canvas
// presented, a confirmation shown and cancelled, a URL handed on) and the run loop's clock moved on
// until everything it started has ended. Besides crashes and sanitizer reports it checks that nothing
// reached the desktop that its policy refuses.

#include "adclient/RaVudAd.h"
#include "adclient/RaVudAdDelegate.h"
#include "adclient/ui/RaVudBrowserController.h"
#include "adclient/ui/RaVudCanvasController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/URLHandoffPolicy.h"
#include "platform/ui/Window.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Presents what the ad asks for, as the banner's controller does, from a view in the key window.
class Presenter : public RaVudAdDelegate {
public:
    explicit Presenter(std::shared_ptr<ui::View> adView)
        : m_adView(std::move(adView))
    {
    }
    void adDidFailToLoad(RaVudAd&) override { }
    void adDidLoad(RaVudAd&) override { }
    void clickDidSucceed(RaVudAd&) override { }
    void clickDidFail(RaVudAd&) override { }
    RaVudAnswer<> displayEmbeddedBrowserWithAd(RaVudAd&, const std::optional<foundation::URL>& url) override
    {
        m_browser = std::make_shared<RaVudBrowserController>();
        m_browser->presentBrowserFromView(m_adView, url);
        return {};
    }
    RaVudAnswer<> displayCanvasWithAd(RaVudAd& ad, const std::optional<foundation::URL>& url) override
    {
        m_canvas = std::make_shared<RaVudCanvasController>();
        m_canvas->presentCanvasFromView(m_adView, url, ad.userString());
        return {};
    }
    void letGo()
    {
        m_browser = nullptr;
        m_canvas = nullptr;
    }

private:
    std::shared_ptr<ui::View> m_adView;
    std::shared_ptr<RaVudBrowserController> m_browser;
    std::shared_ptr<RaVudCanvasController> m_canvas;
};

struct World {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> adView;
    std::shared_ptr<Presenter> presenter;
};

World& world()
{
    static World* made = [] {
        // Everything the ad may write stays in a folder of its own; nothing is ever fetched from the
        // static-content server (nothing listens at its address).
        char pattern[] = "/tmp/tambrel-fuzz-XXXXXX";
        std::filesystem::path root = mkdtemp(pattern);
        setenv("TAMBREL_DOCUMENTS_DIR", (root / "documents").c_str(), 1);
        setenv("TAMBREL_ADDRESS_BOOK_DIR", (root / "contacts").c_str(), 1);
        setenv("TAMBREL_CONFIG_DIR", (root / "settings").c_str(), 1);
        setenv("RAVUD_STATIC_SERVER", "http://127.0.0.1:1", 1);
        foundation::RunLoop::main().useClock(std::make_shared<foundation::ManualClock>());
        auto* w = new World;
        w->window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        w->window->makeKeyAndVisible();
        w->adView = std::make_shared<ui::View>(graphics::Rect {0, 432, 320, 48});
        w->window->addSubview(w->adView);
        w->presenter = std::make_shared<Presenter>(w->adView);
        return w;
    }();
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static const std::array<const char*, 6> Actions {"url", "canvas", "call", "contact", "app", "Url"};
    World& fixture = world();
    if (size == 0)
        return 0;
    foundation::LogCapture quiet;
    auto& runLoop = foundation::RunLoop::main();

    // An ad of that action whose picture is no URL: its reply is read, nothing is fetched.
    auto ad = RaVudAd::createWithAdFormat(0);
    ad->setAdDelegate(fixture.presenter);
    ad->loadAdWithData(
        foundation::dataFromString(std::string(R"({"text":"t","url":"u","banner":" ","8":"Title","6":")")
            + Actions[bytes[0] % Actions.size()] + "\"}"));
    ad->performClickWithData(foundation::Data(bytes + 1, bytes + size));

    // Every confirmation cancelled, every presentation closed, every timer run out.
    for (int round = 0; round < 4; ++round) {
        runLoop.advanceBy(1);
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->pressButtonAtIndex(alert->cancelButtonIndex());
        for (int modal = 0; modal < 4 && ui::Application::shared().dismissTopmostModal(); ++modal)
            runLoop.advanceBy(1);
    }
    fixture.presenter->letGo();
    runLoop.advanceBy(30);

    for (const auto& opened : ui::Application::shared().openedURLs()) {
        if (ui::URLHandoffPolicy::refusal(opened, ui::Initiator::Application))
            std::abort();
    }
    // Forgets what was opened; the window stays.
    ui::Application::shared().terminate();
    fixture.window->makeKeyAndVisible();
    return 0;
}
