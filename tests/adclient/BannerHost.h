#pragma once

#include "adclient/RaVudAd.h"
#include "adclient/RaVudController.h"
#include "adclient/RaVudView.h"
#include "adclient/RaVudViewInternal.h"
#include "adclient/ui/RaVudSingleAdView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/support/ScriptedHost.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// Whether `ad` is the local ad network's fixture ad `id` (its click URL names it).
inline bool isFixtureAd(const std::shared_ptr<RaVudAd>& ad, const std::string& id)
{
    return ad && ad->jsonpUrl() && ad->jsonpUrl()->find("/click/" + id) != std::string::npos;
}

// A host as an application is one: it asks for a banner, keeps it, and when the first ad has arrived
// puts it along the bottom of a key window (0, 432, 320, 48). Every callback and notice is recorded
// in `calls`; `insideCallback` runs inside didReceiveAd and didFailToReceiveAd, after the recording.
class BannerHost : public ScriptedHost {
public:
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect {0, 0, 320, 480});
    std::shared_ptr<RaVudView> banner;
    std::function<void(BannerHost&)> insideCallback;
    // Whether the banner held a single ad view when didReceiveAd came.
    bool adViewExistedAtDidReceiveAd = false;

    BannerHost()
    {
        answers.didReceiveAd = RaVudAnswer<>();
        answers.didFailToReceiveAd = RaVudAnswer<>();
        answers.willPresentWebView = RaVudAnswer<>();
        answers.didDismissWebView = RaVudAnswer<>();
        answers.willPresentModalCanvas = RaVudAnswer<>();
        answers.didDismissModalCanvas = RaVudAnswer<>();
        window->makeKeyAndVisible();
    }
    ~BannerHost() override { ui::Application::shared().terminate(); }

    // Asks for the banner (the first request is under way when this returns).
    void requestBanner() { banner = RaVudView::requestAdWithDelegate(this); }
    // Asks for the banner with `publisherId` and waits until its first ad has loaded or failed.
    bool requestBannerAndWait(const std::string& publisherId)
    {
        publisher = publisherId;
        requestBanner();
        return waitForFirstAd();
    }

    RaVudAnswer<> didReceiveAd(const std::shared_ptr<RaVudView>& received) override
    {
        adViewExistedAtDidReceiveAd = received->viewWithTag(RaVudController::CurrentAdViewTag) != nullptr;
        received->setFrame({0, 432, 320, 48});
        window->addSubview(received);
        auto answer = ScriptedHost::didReceiveAd(received);
        if (insideCallback)
            insideCallback(*this);
        return answer;
    }
    RaVudAnswer<> didFailToReceiveAd(const std::shared_ptr<RaVudView>& received) override
    {
        auto answer = ScriptedHost::didFailToReceiveAd(received);
        if (insideCallback)
            insideCallback(*this);
        return answer;
    }

    std::shared_ptr<RaVudController> controller() const
    {
        return std::static_pointer_cast<RaVudViewInternal>(banner)->controller();
    }
    // The banner's single ad views, in subview order.
    std::vector<RaVudSingleAdView*> adViews() const
    {
        std::vector<RaVudSingleAdView*> views;
        for (const auto& subview : banner->subviews()) {
            if (auto* adView = dynamic_cast<RaVudSingleAdView*>(subview.get()))
                views.push_back(adView);
        }
        return views;
    }
    // The view showing the current ad (tag 1).
    RaVudSingleAdView* shownAdView() const
    {
        return dynamic_cast<RaVudSingleAdView*>(banner->viewWithTag(RaVudController::CurrentAdViewTag));
    }

    // The flip that brings a fresh ad in, while it runs.
    std::shared_ptr<ui::TransitionAnimation> flip() const
    {
        return std::dynamic_pointer_cast<ui::TransitionAnimation>(
            banner->layer().animationForKey("transition"));
    }

    // Spins the run loop (real I/O, the clock stands still) until the first ad has loaded or failed.
    bool waitForFirstAd(double realSeconds = 10)
    {
        return foundation::RunLoop::main().runUntil(
            [&] {
                return std::ranges::count(calls, "didReceiveAd")
                    + std::ranges::count(calls, "didFailToReceiveAd")
                    > 0;
            },
            realSeconds);
    }
    // Spins the run loop until the fresh ad has loaded or failed.
    bool waitForFreshAd(double realSeconds = 10)
    {
        auto watched = controller();
        return foundation::RunLoop::main().runUntil([&] { return !watched->loadingAd(); }, realSeconds);
    }
};

} // namespace testing_support
