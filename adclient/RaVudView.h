#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

class RaVudDelegate;

// The banner the host asks for and puts on screen: 320 × 48 points, clear, filled by the view of
// the ad it shows. Every banner the ad client makes is a RaVudViewInternal, which owns the
// banner's controller; this is the type the host sees. Made with std::make_shared; main thread only.
class RaVudView : public ui::View {
public:
    static constexpr graphics::Size Size {320, 48};

    using ui::View::View;

    // Makes a banner for `delegate` (the host's; it must stay alive as long as the banner) and starts
    // its first ad request, which is under way when this returns. The banner is not placed anywhere:
    // the host keeps it and puts it on screen when it hears didReceiveAd.
    static std::shared_ptr<RaVudView> requestAdWithDelegate(RaVudDelegate* delegate);

    // Asks the banner's controller for a fresh ad to replace the shown one.
    void requestFreshAd();

    // The ad client's version tag.
    static std::string version() { return "20090402"; }
};
