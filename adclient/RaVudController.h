#pragma once

#include "adclient/RaVudAdDelegate.h"

#include <any>
#include <memory>
#include <string>

class RaVudAd;
class RaVudBrowserController;
class RaVudCanvasController;
class RaVudDelegate;
class RaVudSingleAdView;
class RaVudView;

// Runs the life of one banner. It requests the first ad when the banner is made and a fresh one each
// time the host asks; the first ad that loads is reported to the host (didReceiveAd, or
// didFailToReceiveAd when it fails) and then shown in a single ad view with the tag 1; a fresh ad
// that loads replaces the shown one with a 0.7-second flip from the right (the outgoing view has the
// tag 0 until the flip ends), silently, as does a fresh ad that fails. A picture banner, once shown,
// stays for good. A tap on the banner's ad view becomes the ad's click, and a click that asks for the
// embedded browser or the canvas gets a new presenter, which replaces the one of the previous click
// of that kind.
//
// Order of host callbacks for one banner: exactly one of didReceiveAd (before the ad's view is in the
// banner) and didFailToReceiveAd, once; nothing for fresh ads; for each web or canvas click the
// presenter's will-present notice when it opens and its did-dismiss notice when it has closed.
//
// Ownership: the banner (RaVudViewInternal) owns the controller; the controller owns its two ads
// (the shown one, which is the first ad while it loads, and a loading fresh one) and its latest
// presenters. It refers back to the banner weakly and to the host's delegate by a plain pointer (the
// host keeps its delegate alive as long as its banner). Ads hold the controller weakly; before the
// controller lets an ad go it clears the ad's link to the host, so an ad that lives on (in an
// outgoing view, with a pending click) never calls the host. A fresh ad abandoned by a newer fresh
// request is let go at once, which ends its downloads. Made with std::make_shared; main thread only,
// every call from the run loop.
class RaVudController : public RaVudAdDelegate, public std::enable_shared_from_this<RaVudController> {
public:
    // The flip that brings in a fresh ad.
    static constexpr const char* NewAdAnimationID = "newRaVudAd";
    static constexpr double NewAdAnimationDuration = 0.7;
    // Tags of the single ad views in the banner: the shown one, and the outgoing one during a flip.
    static constexpr int CurrentAdViewTag = 1;
    static constexpr int OutgoingAdViewTag = 0;

    RaVudController() = default;
    ~RaVudController() override;
    RaVudController(const RaVudController&) = delete;
    RaVudController& operator=(const RaVudController&) = delete;

    std::shared_ptr<RaVudView> view() const { return m_view.lock(); }
    void setView(const std::shared_ptr<RaVudView>& view) { m_view = view; }
    RaVudDelegate* delegate() const { return m_delegate; }
    void setDelegate(RaVudDelegate* delegate) { m_delegate = delegate; }

    // Requests the banner's first ad; called once, when the banner is made. A failure of the first ad
    // is told to the host on a later turn of the run loop when it comes at once.
    void startFirstAdRequest();
    // Requests a fresh ad to replace the shown one, unless a picture banner is shown. A fresh ad
    // still loading is abandoned.
    void requestFreshAd();

    // A tap ended inside `view`: sends its ad's click request and starts the click feedback.
    void click(RaVudSingleAdView& view);

    // RaVudAdDelegate. Reports from ads the controller does not hold are ignored.
    void adDidLoad(RaVudAd& ad) override;
    void adDidFailToLoad(RaVudAd& ad) override;
    void clickDidSucceed(RaVudAd& ad) override;
    void clickDidFail(RaVudAd& ad) override;
    RaVudAnswer<> displayEmbeddedBrowserWithAd(
        RaVudAd& ad, const std::optional<foundation::URL>& url) override;
    RaVudAnswer<> displayCanvasWithAd(RaVudAd& ad, const std::optional<foundation::URL>& url) override;

    const std::shared_ptr<RaVudAd>& currentlyDisplayedAd() const { return m_currentlyDisplayedAd; }
    const std::shared_ptr<RaVudAd>& loadingAd() const { return m_loadingAd; }
    const std::shared_ptr<RaVudCanvasController>& canvasController() const { return m_canvasController; }
    const std::shared_ptr<RaVudBrowserController>& browserController() const { return m_browserController; }

private:
    // Makes a banner-format ad linked to the host and to this controller, stores it in `field` and
    // sends its request. The ad is in its field before the request starts, so that a request failing
    // at once is reported for an ad the controller holds.
    void createAdWithInitiatedAdRequest(std::shared_ptr<RaVudAd>& field);
    // A new view showing `ad` over the banner's bounds.
    std::shared_ptr<RaVudSingleAdView> createSingleAdViewWithAd(const std::shared_ptr<RaVudAd>& ad);
    // Clears the ad's link to the host and lets it go.
    static void releaseAd(std::shared_ptr<RaVudAd>& ad);
    // Ends the click feedback of the banner's current ad view if it still shows `ad`.
    void removeSpinnerAndRestoreActionIconIfPossibleForAd(RaVudAd& ad);
    // The end of the flip: `context` holds the outgoing view, which leaves the banner for good.
    void newAdAnimationDidStopWithAnimationID(
        const std::string& animationID, bool finished, const std::any& context);

    std::weak_ptr<RaVudView> m_view;
    RaVudDelegate* m_delegate = nullptr; // the host's; it outlives the banner that owns this controller
    std::shared_ptr<RaVudAd> m_currentlyDisplayedAd;
    std::shared_ptr<RaVudAd> m_loadingAd;
    // Inside startFirstAdRequest: the host does not hold its banner yet.
    bool m_startingFirstAdRequest = false;
    std::shared_ptr<RaVudCanvasController> m_canvasController;
    std::shared_ptr<RaVudBrowserController> m_browserController;
};
