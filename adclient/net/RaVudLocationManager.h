#pragma once

#include "platform/foundation/Date.h"
#include "platform/location/LocationService.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// The device's last known position for ad requests, kept as a location string ("%f,%f" of latitude
// and longitude) in "ravud/location_cache/location.txt" under the documents directory, whose
// modification time is the time of the position, so that a position found in one run serves the
// next. updateIfAppropriate() starts the location service only when the cached position is more
// than a day old; a fix accurate to 200 metres or better stops it again. The cache file is written
// to a temporary file and renamed, so a crash never leaves a truncated position.
//
// One shared instance per process, created on first use and never destroyed; it takes the shared
// location service (location::LocationService::shared()) at that moment and is its delegate from
// the first update on. Main thread only.
class RaVudLocationManager final : private location::LocationServiceDelegate {
public:
    static constexpr double MaximumAge = 86400;
    static constexpr double SufficientAccuracy = 200;

    static RaVudLocationManager& sharedManager();
    // "%f,%f" of the location's latitude and longitude (six decimals, a full stop as decimal mark).
    static std::string stringForLocation(const location::Location& location);

    RaVudLocationManager(const RaVudLocationManager&) = delete;
    RaVudLocationManager& operator=(const RaVudLocationManager&) = delete;

    // Whether the user allows location services at all.
    bool locationServicesEnabled() const;
    // The cached position; while unset, read from the cache file first (none when it is missing).
    std::optional<std::string> locationString();
    // When the cached position was written; while unset, the cache file's modification time.
    std::optional<foundation::Date> lastUpdated();
    void setLocationString(std::optional<std::string> locationString)
    {
        m_locationString = std::move(locationString);
    }
    void setLastUpdated(std::optional<foundation::Date> lastUpdated) { m_lastUpdated = lastUpdated; }

    // Starts the location service when it is enabled and the cached position is missing or stale.
    void updateIfAppropriate();
    // Writes locationString to the cache file and sets lastUpdated to now.
    void writeLocationStringToCache();

private:
    RaVudLocationManager();
    void locationServiceDidUpdateToLocation(location::LocationService& service,
        const location::Location& newLocation, const std::optional<location::Location>& oldLocation) override;

    std::optional<foundation::Date> m_lastUpdated;
    std::optional<std::string> m_locationString;
    std::filesystem::path m_cacheFile;
    std::shared_ptr<location::LocationService> m_service;
};
