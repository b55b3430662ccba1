#include "adclient/RaVudController.h"

#include "adclient/RaVudAd.h"
#include "adclient/RaVudDelegate.h"
#include "adclient/RaVudView.h"
#include "adclient/ui/RaVudBrowserController.h"
#include "adclient/ui/RaVudCanvasController.h"
#include "adclient/ui/RaVudSingleAdView.h"
#include "platform/foundation/RunLoop.h"

namespace {
// The ad format of a banner.
constexpr std::int32_t BannerAdFormat = 0;

// Clears a presenter's link to the host before letting it go: a presenter that is still showing keeps
// the banner, and may outlive the host's interest in it.
template<class Presenter> void releasePresenter(std::shared_ptr<Presenter>& presenter)
{
    if (!presenter)
        return;
    presenter->setRaVudDelegate(nullptr);
    presenter.reset();
}
} // namespace

RaVudController::~RaVudController()
{
    releaseAd(m_currentlyDisplayedAd);
    releaseAd(m_loadingAd);
    releasePresenter(m_canvasController);
    releasePresenter(m_browserController);
}

void RaVudController::startFirstAdRequest()
{
    m_startingFirstAdRequest = true;
    createAdWithInitiatedAdRequest(m_currentlyDisplayedAd);
    m_startingFirstAdRequest = false;
}

void RaVudController::requestFreshAd()
{
    if (m_currentlyDisplayedAd && m_currentlyDisplayedAd->medium() == RaVudAdMediumBanner)
        return;
    // A fresh ad still loading is abandoned: let go at once, its downloads end with it.
    releaseAd(m_loadingAd);
    createAdWithInitiatedAdRequest(m_loadingAd);
}

void RaVudController::createAdWithInitiatedAdRequest(std::shared_ptr<RaVudAd>& field)
{
    auto keepAlive = shared_from_this();
    auto ad = RaVudAd::createWithAdFormat(BannerAdFormat);
    ad->setDelegate(m_delegate);
    ad->setAdDelegate(weak_from_this());
    field = ad;
    ad->request();
}

std::shared_ptr<RaVudSingleAdView> RaVudController::createSingleAdViewWithAd(
    const std::shared_ptr<RaVudAd>& ad)
{
    auto banner = view();
    auto adView = std::make_shared<RaVudSingleAdView>(banner ? banner->bounds() : graphics::Rect {});
    adView->setAd(ad);
    return adView;
}

void RaVudController::releaseAd(std::shared_ptr<RaVudAd>& ad)
{
    if (!ad)
        return;
    ad->setDelegate(nullptr);
    ad.reset();
}

void RaVudController::adDidLoad(RaVudAd& ad)
{
    // The host may drop its banner, and with it this controller, inside didReceiveAd; both stay until
    // the end of this call.
    auto keepAlive = shared_from_this();
    auto banner = view();
    if (!banner)
        return;

    if (&ad == m_currentlyDisplayedAd.get()) {
        if (m_delegate)
            m_delegate->didReceiveAd(banner);
        auto adView = createSingleAdViewWithAd(m_currentlyDisplayedAd);
        adView->setTag(CurrentAdViewTag);
        banner->addSubview(adView);
    } else if (&ad == m_loadingAd.get()) {
        // No outgoing view when the banner shows no ad yet (after a failed first ad, or while the
        // first is still loading).
        auto* current = banner->viewWithTag(CurrentAdViewTag);
        std::shared_ptr<ui::View> outgoing = current ? current->shared_from_this() : nullptr;
        auto incoming = createSingleAdViewWithAd(m_loadingAd);
        incoming->setTag(CurrentAdViewTag);
        if (outgoing)
            outgoing->setTag(OutgoingAdViewTag);

        // The animation's context holds the outgoing view until the flip has ended.
        ui::View::beginAnimations(NewAdAnimationID, outgoing);
        ui::View::setAnimationDuration(NewAdAnimationDuration);
        ui::View::setAnimationTransition(ui::AnimationTransition::FlipFromRight, *banner, true);
        ui::View::setAnimationDidStop([weakSelf = weak_from_this()](const std::string& animationID,
                                          bool finished, const std::any& context) {
            if (auto self = weakSelf.lock())
                self->newAdAnimationDidStopWithAnimationID(animationID, finished, context);
        });
        banner->addSubview(incoming);
        if (outgoing)
            outgoing->removeFromSuperview();
        ui::View::commitAnimations();

        // The host hears nothing of fresh ads.
        releaseAd(m_currentlyDisplayedAd);
        m_currentlyDisplayedAd = std::move(m_loadingAd);
    }
}

void RaVudController::adDidFailToLoad(RaVudAd& ad)
{
    // The host may drop its banner, and with it this controller, inside didFailToReceiveAd.
    auto keepAlive = shared_from_this();
    if (&ad == m_currentlyDisplayedAd.get() && m_startingFirstAdRequest) {
        // A first ad that failed at once: the host hears of it once it holds its banner, after
        // requestAdWithDelegate has returned, so that dropping the banner then is for good.
        foundation::RunLoop::main().post(
            [weakSelf = weak_from_this(), weakAd = std::weak_ptr(m_currentlyDisplayedAd)] {
                auto self = weakSelf.lock();
                auto failed = weakAd.lock();
                if (self && failed)
                    self->adDidFailToLoad(*failed);
            });
        return;
    }
    if (&ad == m_currentlyDisplayedAd.get()) {
        if (m_delegate) {
            if (auto banner = view())
                m_delegate->didFailToReceiveAd(banner);
        }
        releaseAd(m_currentlyDisplayedAd);
    } else if (&ad == m_loadingAd.get()) {
        // The banner goes on showing its ad; the host is not told.
        releaseAd(m_loadingAd);
    }
}

void RaVudController::newAdAnimationDidStopWithAnimationID(const std::string&, bool, const std::any& context)
{
    if (const auto* outgoing = std::any_cast<std::shared_ptr<ui::View>>(&context); outgoing && *outgoing)
        (*outgoing)->removeFromSuperview();
}

void RaVudController::click(RaVudSingleAdView& view)
{
    auto keepAlive = shared_from_this();
    if (const auto& ad = view.ad())
        ad->click();
    view.animateActionIconForClick();
}

void RaVudController::clickDidSucceed(RaVudAd& ad)
{
    removeSpinnerAndRestoreActionIconIfPossibleForAd(ad);
}

void RaVudController::clickDidFail(RaVudAd& ad)
{
    removeSpinnerAndRestoreActionIconIfPossibleForAd(ad);
}

void RaVudController::removeSpinnerAndRestoreActionIconIfPossibleForAd(RaVudAd& ad)
{
    auto banner = m_view.lock();
    auto* current
        = banner ? dynamic_cast<RaVudSingleAdView*>(banner->viewWithTag(CurrentAdViewTag)) : nullptr;
    if (current && current->ad().get() == &ad)
        current->removeSpinnerAndRestoreActionIcon();
}

RaVudAnswer<> RaVudController::displayEmbeddedBrowserWithAd(
    RaVudAd&, const std::optional<foundation::URL>& url)
{
    auto keepAlive = shared_from_this();
    releasePresenter(m_browserController);
    m_browserController = std::make_shared<RaVudBrowserController>();
    m_browserController->setRaVudDelegate(m_delegate);
    m_browserController->presentBrowserFromView(view(), url);
    return {};
}

RaVudAnswer<> RaVudController::displayCanvasWithAd(RaVudAd& ad, const std::optional<foundation::URL>& url)
{
    auto keepAlive = shared_from_this();
    releasePresenter(m_canvasController);
    m_canvasController = std::make_shared<RaVudCanvasController>();
    m_canvasController->setRaVudDelegate(m_delegate);
    m_canvasController->presentCanvasFromView(view(), url, ad.userString());
    return {};
}
