#pragma once

#include "adclient/RaVudAdDelegate.h"

#include <memory>

class RaVudDelegate;
class RaVudSingleAdView;
class RaVudView;

// Runs the life of one banner: the ads it shows and their clicks. It is the ads' delegate and
// turns a tap on the banner's ad view into the ad's click and the view's click feedback; when the
// click has ended it has the feedback wound down, on the view that still shows that ad.
//
// Ownership: the banner (RaVudViewInternal) owns the controller; the controller refers back to the
// banner weakly and to the host's delegate by a plain pointer (the host keeps its delegate alive as
// long as its banner). Ads hold the controller weakly. Made with std::make_shared; main thread
// only, every call from the run loop.
class RaVudController : public RaVudAdDelegate, public std::enable_shared_from_this<RaVudController> {
public:
    RaVudController() = default;
    RaVudController(const RaVudController&) = delete;
    RaVudController& operator=(const RaVudController&) = delete;

    std::shared_ptr<RaVudView> view() const { return m_view.lock(); }
    void setView(const std::shared_ptr<RaVudView>& view) { m_view = view; }
    RaVudDelegate* delegate() const { return m_delegate; }
    void setDelegate(RaVudDelegate* delegate) { m_delegate = delegate; }

    // A tap ended inside `view`: sends its ad's click request and starts the click feedback.
    void click(RaVudSingleAdView& view);

    // RaVudAdDelegate. Reports from ads the controller does not hold are ignored.
    void adDidLoad(RaVudAd& ad) override;
    void adDidFailToLoad(RaVudAd& ad) override;
    void clickDidSucceed(RaVudAd& ad) override;
    void clickDidFail(RaVudAd& ad) override;

private:
    // Ends the click feedback of the banner's current ad view if it still shows `ad`.
    void removeSpinnerAndRestoreActionIconIfPossibleForAd(RaVudAd& ad);

    std::weak_ptr<RaVudView> m_view;
    RaVudDelegate* m_delegate = nullptr; // the host's; it outlives the banner that owns this controller
};
