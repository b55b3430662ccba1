#include "adclient/ui/RaVudBrowserController.h"

const std::vector<std::string>& RaVudBrowserController::browserIcons()
{
    static const std::vector<std::string> names {"back", "back_disable", "forward", "forward_disable"};
    return names;
}
