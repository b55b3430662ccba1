#pragma once

#include "platform/location/Location.h"

#include <memory>
#include <optional>

namespace location {

class LocationService;

// Receives the fixes of a location service on the main thread, from the run loop.
class LocationServiceDelegate {
public:
    virtual ~LocationServiceDelegate() = default;
    // `oldLocation` is the previous fix the service reported, if any.
    virtual void locationServiceDidUpdateToLocation(
        LocationService& service, const Location& newLocation, const std::optional<Location>& oldLocation)
        = 0;
};

// The device's source of positions. While updates run, each new fix goes to the delegate; nothing
// arrives while location services are disabled. Main thread only.
//
// The process has one shared service: whatever was installed with setShared() (the shell, a test),
// otherwise, on first use, a simulated service at the position in $TAMBREL_SIMULATED_LOCATION
// ("latitude,longitude[,accuracy]"), and when that is not set either, a service whose location
// services are disabled.
class LocationService {
public:
    virtual ~LocationService() = default;

    static std::shared_ptr<LocationService> shared();
    static void setShared(std::shared_ptr<LocationService> service);

    // Whether the user allows location services at all.
    virtual bool locationServicesEnabled() const = 0;
    virtual void startUpdatingLocation() = 0;
    virtual void stopUpdatingLocation() = 0;

    // Not owned: a delegate must outlive the service or clear itself (nullptr) before it goes.
    void setDelegate(LocationServiceDelegate* delegate) { m_delegate = delegate; }
    LocationServiceDelegate* delegate() const { return m_delegate; }

protected:
    // Hands a fix to the delegate and remembers it as the next one's old location.
    void reportLocation(const Location& location);

private:
    LocationServiceDelegate* m_delegate = nullptr;
    std::optional<Location> m_lastLocation;
};

} // namespace location
