/*
 * Holds the process-wide LocationService and relays fixes to the delegate. The shared service is
 * created from the environment the first time shared() finds none, and setShared() can replace it
 * at any time. Passing nullptr to setShared() makes the next shared() call read the environment
 * again.
 */
#include "platform/location/LocationService.h"

#include "platform/foundation/Log.h"
#include "platform/location/SimulatedLocationService.h"

#include <cstdlib>
#include <string>

namespace location {

namespace {
std::shared_ptr<LocationService>& sharedService()
{
    // Heap-allocated and never freed, so the service is not destroyed during static teardown at
    // exit.
    static auto* service = new std::shared_ptr<LocationService>; // lives for the whole process
    return *service;
}

std::shared_ptr<LocationService> serviceFromEnvironment()
{
    const char* text = std::getenv("TAMBREL_SIMULATED_LOCATION");
    // An unset or empty variable gives a disabled service with no standing position.
    if (!text || !*text)
        return std::make_shared<SimulatedLocationService>(false);
    auto position = SimulatedLocationService::parsePosition(text);
    if (!position) {
        foundation::log(
            "TAMBREL_SIMULATED_LOCATION is not \"latitude,longitude[,accuracy]\"; location services are off");
        return std::make_shared<SimulatedLocationService>(false);
    }
    return std::make_shared<SimulatedLocationService>(true, position);
}
} // namespace

std::shared_ptr<LocationService> LocationService::shared()
{
    auto& service = sharedService();
    if (!service)
        service = serviceFromEnvironment();
    return service;
}

void LocationService::setShared(std::shared_ptr<LocationService> service)
{
    sharedService() = std::move(service);
}

void LocationService::reportLocation(const Location& location)
{
    // The first fix reports no old location; each later one reports the previous fix, even if no
    // delegate saw it.
    std::optional<Location> oldLocation = m_lastLocation;
    m_lastLocation = location;
    if (m_delegate)
        m_delegate->locationServiceDidUpdateToLocation(*this, location, oldLocation);
}

} // namespace location
