#pragma once

#include "platform/ui/View.h"

#include <string>

// The banner the host asks for and puts on screen: 320 × 48 points, clear, filled by the view of
// the ad it shows. Every banner the ad client makes is a RaVudViewInternal, which owns the
// banner's controller; this is the type the host sees. Made with std::make_shared; main thread only.
class RaVudView : public ui::View {
public:
    using ui::View::View;

    // The ad client's version tag.
    static std::string version() { return "20090402"; }
};
