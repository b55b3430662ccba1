/*
 * Keeps the device's last known position as a "latitude,longitude" text in a small cache file, so
 * that a position found in one run serves the next. locationString() and lastUpdated() read the
 * file's contents and modification time on first use and keep them in memory.
 * updateIfAppropriate() compares that time with MaximumAge and may make this object the location
 * service's delegate and start it. Each accepted fix is formatted, written to the file and stamped
 * as now; a fix within SufficientAccuracy also stops the service.
 */
#include "adclient/net/RaVudLocationManager.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {
// The size limit passed to the cache file read; two coordinates with six decimals each take far
// less.
constexpr std::size_t MaximumCacheFileSize = 256;
// A fix whose latitude and longitude both lie within this many degrees of zero is ignored.
constexpr double ZeroPointTolerance = 0.001;

void appendFixed(std::string& out, double value)
{
    char buffer[400]; // enough for any double in fixed notation
    // Fixed notation with six decimals, as printf's %f writes it: 37.5 becomes "37.500000".
    // to_chars does not depend on the locale, so the decimal mark is always a full stop.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
}
} // namespace

RaVudLocationManager& RaVudLocationManager::sharedManager()
{
    static auto* instance = new RaVudLocationManager; // lives for the whole process
    return *instance;
}

RaVudLocationManager::RaVudLocationManager()
    : m_service(location::LocationService::shared())
{
    auto directory = foundation::paths::documentsDirectory() / "ravud/location_cache";
    foundation::files::createDirectory(directory);
    m_cacheFile = directory / "location.txt";
}

std::string RaVudLocationManager::stringForLocation(const location::Location& location)
{
    std::string text;
    appendFixed(text, location.latitude);
    text += ',';
    appendFixed(text, location.longitude);
    return text;
}

bool RaVudLocationManager::locationServicesEnabled() const
{
    return m_service->locationServicesEnabled();
}

std::optional<std::string> RaVudLocationManager::locationString()
{
    if (!m_locationString) {
        auto contents = foundation::files::read(m_cacheFile, MaximumCacheFileSize);
        // Only an all-ASCII file is taken as the position; otherwise m_locationString stays unset,
        // and the file is read again at the next call.
        bool ascii = contents
            && std::all_of(contents->begin(), contents->end(), [](auto byte) { return byte < 0x80; });
        if (ascii)
            m_locationString = std::string(foundation::stringView(*contents));
    }
    return m_locationString;
}

std::optional<foundation::Date> RaVudLocationManager::lastUpdated()
{
    // The file is rewritten with every stored fix, so its modification time stands for when the
    // position was taken.
    if (!m_lastUpdated)
        m_lastUpdated = foundation::files::modificationTime(m_cacheFile);
    return m_lastUpdated;
}

void RaVudLocationManager::updateIfAppropriate()
{
    auto updated = lastUpdated();
    // timeIntervalSinceNow is negative for a past time: a position written 90000 seconds ago gives
    // -90000 < -86400, so it is stale.
    bool stale = !updated || updated->timeIntervalSinceNow() < -MaximumAge;
    if (locationServicesEnabled() && stale) {
        // The delegate is set before starting, so the first fix reaches
        // locationServiceDidUpdateToLocation.
        m_service->setDelegate(this);
        m_service->startUpdatingLocation();
    }
}

void RaVudLocationManager::writeLocationStringToCache()
{
    foundation::files::writeAtomically(
        m_cacheFile, foundation::dataFromString(m_locationString.value_or("")));
    // The time is set in memory rather than read back from the file, so a later
    // updateIfAppropriate in this run sees the position as fresh.
    m_lastUpdated = foundation::Date::now();
}

void RaVudLocationManager::locationServiceDidUpdateToLocation(location::LocationService& service,
    const location::Location& newLocation, const std::optional<location::Location>&)
{
    if (std::fabs(newLocation.latitude) <= ZeroPointTolerance
        && std::fabs(newLocation.longitude) <= ZeroPointTolerance)
        return; // a fix at the zero point
    // A fix that is already more than a day old is not stored as the current position.
    if (newLocation.timestamp.timeIntervalSinceNow() < -MaximumAge)
        return;
    m_locationString = stringForLocation(newLocation);
    writeLocationStringToCache();
    // A rougher fix is still stored, but the service keeps running, and each later fix replaces it
    // until one is accurate enough.
    if (newLocation.horizontalAccuracy <= SufficientAccuracy)
        service.stopUpdatingLocation();
}
