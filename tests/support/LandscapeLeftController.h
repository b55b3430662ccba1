#pragma once

#include "platform/ui/ViewController.h"

namespace testing_support {

// A screen that, like the sound pad, is shown only in the landscape-left orientation: as a window's
// root view controller it turns the window's interface to landscape.
class LandscapeLeftController : public ui::ViewController {
public:
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override
    {
        return orientation == ui::InterfaceOrientation::LandscapeLeft;
    }
};

} // namespace testing_support
