#pragma once

#include "adclient/RaVudAd.h"
#include "adclient/RaVudAdDelegate.h"
#include "platform/foundation/RunLoop.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// Stands in for an ad's controller: records every report by name ("adDidLoad", "adDidFailToLoad",
// "clickDidSucceed", "clickDidFail") with the ad that sent it. Make it with std::make_shared and
// give it to the ad with setAdDelegate (the ad holds it weakly).
class AdEventRecorder : public RaVudAdDelegate {
public:
    std::vector<std::string> events;
    std::vector<const RaVudAd*> senders;

    void clear()
    {
        events.clear();
        senders.clear();
    }

    void adDidFailToLoad(RaVudAd& ad) override { record("adDidFailToLoad", ad); }
    void adDidLoad(RaVudAd& ad) override { record("adDidLoad", ad); }
    void clickDidSucceed(RaVudAd& ad) override { record("clickDidSucceed", ad); }
    void clickDidFail(RaVudAd& ad) override { record("clickDidFail", ad); }

    // Spins the run loop (real I/O, the clock stands still) until `count` reports have come.
    bool waitForEvents(std::size_t count = 1, double realSeconds = 10)
    {
        return foundation::RunLoop::main().runUntil([&] { return events.size() >= count; }, realSeconds);
    }

private:
    void record(const char* name, RaVudAd& ad)
    {
        events.push_back(name);
        senders.push_back(&ad);
    }
};

} // namespace testing_support
