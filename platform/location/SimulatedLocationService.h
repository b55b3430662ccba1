#pragma once

#include "platform/location/LocationService.h"

#include <memory>
#include <optional>
#include <string_view>

namespace location {

// A location service that reports the fixes it is given. A standing position, when set, is
// reported (stamped with the current date) on the next turn of the run loop after each start of
// updates, as long as the service is still alive and updating; simulateFix() reports any fix at
// once while updates run. Create it with std::make_shared. Main thread only.
class SimulatedLocationService final : public LocationService,
                                       public std::enable_shared_from_this<SimulatedLocationService> {
public:
    struct Position {
        double latitude = 0;
        double longitude = 0;
        double horizontalAccuracy = DefaultAccuracy;

        bool operator==(const Position&) const = default;
    };
    static constexpr double DefaultAccuracy = 10;

    explicit SimulatedLocationService(
        bool enabled = true, std::optional<Position> standingPosition = std::nullopt);

    // "latitude,longitude[,accuracy]" in degrees and metres with a full stop as the decimal mark,
    // as in TAMBREL_SIMULATED_LOCATION. No result for anything else or for values out of range.
    static std::optional<Position> parsePosition(std::string_view text);

    bool locationServicesEnabled() const override { return m_enabled; }
    void startUpdatingLocation() override;
    void stopUpdatingLocation() override { m_updating = false; }

    void setLocationServicesEnabled(bool enabled) { m_enabled = enabled; }
    bool isUpdating() const { return m_updating; }
    int startCount() const { return m_startCount; }
    // Reports `fix` to the delegate if updates are running and location services enabled.
    void simulateFix(const Location& fix);

private:
    bool m_enabled = true;
    bool m_updating = false;
    int m_startCount = 0;
    std::optional<Position> m_standingPosition;
};

} // namespace location
