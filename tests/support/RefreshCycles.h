#pragma once

#include "adclient/RaVudController.h"
#include "adclient/RaVudViewInternal.h"
#include "adclient/ui/RaVudSingleAdView.h"
#include "app/TambrelAppDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpConnection.h"
#include "tests/support/LocalAdNetwork.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// The application with a publisher id that changes with every ad request, going round `publisherIds`:
// with the local ad network's single-ad and fault ids, a long run sees the ads and failures it chooses.
class RotatingPublisherApp : public TambrelAppDelegate {
public:
    explicit RotatingPublisherApp(std::vector<std::string> publisherIds)
        : m_publisherIds(std::move(publisherIds))
    {
    }

    std::optional<std::string> publisherId() override
    {
        return m_publisherIds[m_requests++ % m_publisherIds.size()];
    }

    // Text ads and failures of the ad request and of the pictures, taking turns (no picture banner,
    // which would end the refreshing, and no fault that only a time-out ends).
    static std::vector<std::string> textAdsAndFailures()
    {
        using adnetwork::FaultMode;
        return {
            LocalAdNetwork::publisherIdForAd("coffee"),
            LocalAdNetwork::publisherIdFor(FaultMode::EmptyBody),
            LocalAdNetwork::publisherIdForAd("pizza"),
            LocalAdNetwork::publisherIdFor(FaultMode::NotFound),
            LocalAdNetwork::publisherIdForAd("shoes"),
            LocalAdNetwork::publisherIdFor(FaultMode::UndecodablePicture),
            LocalAdNetwork::publisherIdForAd("taxi"),
            LocalAdNetwork::publisherIdFor(FaultMode::NotJSON),
            LocalAdNetwork::publisherIdForAd("dental"),
            LocalAdNetwork::publisherIdFor(FaultMode::MissingPicture),
            LocalAdNetwork::publisherIdForAd("storm-tracker"),
            LocalAdNetwork::publisherIdFor(FaultMode::ServerError),
            LocalAdNetwork::publisherIdForAd("plumber"),
        };
    }

private:
    std::vector<std::string> m_publisherIds;
    std::size_t m_requests = 0;
};

// Lets the transfers under way end over loopback; the clock stands still.
inline bool settleTransfers(double realSeconds = 10)
{
    return foundation::RunLoop::main().runUntil(
        [] { return net::HttpConnection::runningCount() == 0; }, realSeconds);
}

// One tick of the application's refresh timer: the clock moves to it, the fresh ad loads (or fails)
// over loopback, and its flip ends. False when the application has no timer or the ad did not settle.
inline bool runRefreshCycle(TambrelAppDelegate& app)
{
    auto& loop = foundation::RunLoop::main();
    const auto& timer = app.autoslider();
    if (!timer || !timer->isValid())
        return false;
    loop.advanceBy(timer->fireTime() - loop.now());
    bool settled = settleTransfers();
    loop.advanceBy(RaVudController::NewAdAnimationDuration);
    return settled;
}

// The single ad views in the application's banner.
inline std::size_t adViewCount(const TambrelAppDelegate& app)
{
    std::size_t count = 0;
    for (const auto& subview : app.raVudAd()->subviews())
        count += dynamic_cast<RaVudSingleAdView*>(subview.get()) ? 1 : 0;
    return count;
}

} // namespace testing_support
