/*
 * Tests the simulated location service. parsePosition turns "latitude,longitude[,accuracy]" text
 * into a Position. A service built with an enabled flag and a standing position reports that
 * position to its delegate on a later run loop turn after each start. LocationService::shared
 * chooses its service from the TAMBREL_SIMULATED_LOCATION variable.
 */
#include "platform/location/SimulatedLocationService.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using location::Location;
using location::SimulatedLocationService;

namespace {

// Records each fix, and the previous location passed with it, in arrival order.
struct Collector : location::LocationServiceDelegate {
    std::vector<Location> fixes;
    std::vector<std::optional<Location>> oldFixes;
    void locationServiceDidUpdateToLocation(location::LocationService&, const Location& newLocation,
        const std::optional<Location>& oldLocation) override
    {
        fixes.push_back(newLocation);
        oldFixes.push_back(oldLocation);
    }
};

TEST(SimulatedLocationService, ParsesLatitudeLongitudeAndAccuracy)
{
    using Position = SimulatedLocationService::Position;
    struct Case {
        const char* text;
        std::optional<Position> position;
    };
    // Accepts two or three numeric fields in decimal or exponent form; the accuracy takes its
    // default when left out and may be zero. Refused: latitude beyond ±90, longitude beyond ±180,
    // negative accuracy, whitespace, hex, nan, empty fields and extra text after a number.
    const Case cases[] = {
        {"48.8566,2.3522", Position {48.8566, 2.3522, SimulatedLocationService::DefaultAccuracy}},
        {"-33.8688,151.2093,500", Position {-33.8688, 151.2093, 500}},
        {"90,-180,0", Position {90, -180, 0}},
        {"1e1,2", Position {10, 2, SimulatedLocationService::DefaultAccuracy}},
        {"", std::nullopt},
        {"48.8566", std::nullopt},
        {"48,8566,2,3522", std::nullopt},
        {"91,0", std::nullopt},
        {"0,181", std::nullopt},
        {"0,0,-5", std::nullopt},
        {" 1,2", std::nullopt},
        {"1,2 ", std::nullopt},
        {"nan,0", std::nullopt},
        {"0x10,0", std::nullopt},
        {"1-2,3", std::nullopt},
        {"1,,2", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SimulatedLocationService::parsePosition(c.text), c.position);
    }
}

TEST(SimulatedLocationService, ReportsTheStandingPositionAfterEachStart)
{
    auto service
        = std::make_shared<SimulatedLocationService>(true, SimulatedLocationService::Position {1, 2, 30});
    Collector collector;
    service->setDelegate(&collector);
    service->startUpdatingLocation();
    EXPECT_TRUE(collector.fixes.empty()); // not from inside the start
    // Running the main loop's due work delivers the fix. Its old location is empty because nothing
    // was reported before.
    foundation::RunLoop::main().advanceBy(0);
    ASSERT_EQ(collector.fixes.size(), 1u);
    EXPECT_EQ(collector.fixes[0].latitude, 1);
    EXPECT_EQ(collector.fixes[0].horizontalAccuracy, 30);
    EXPECT_EQ(collector.fixes[0].timestamp, foundation::Date::now());
    EXPECT_EQ(collector.oldFixes[0], std::nullopt);

    service->startUpdatingLocation();
    service->stopUpdatingLocation(); // stopped before the fix was due: nothing
    foundation::RunLoop::main().advanceBy(0);
    EXPECT_EQ(collector.fixes.size(), 1u);

    service->startUpdatingLocation();
    foundation::RunLoop::main().advanceBy(0);
    ASSERT_EQ(collector.fixes.size(), 2u);
    // The fix after a restart carries the previous fix as its old location.
    EXPECT_EQ(collector.oldFixes[1], collector.fixes[0]);
}

TEST(SimulatedLocationService, NothingArrivesWhileDisabled)
{
    auto service
        = std::make_shared<SimulatedLocationService>(false, SimulatedLocationService::Position {1, 2, 30});
    Collector collector;
    service->setDelegate(&collector);
    service->startUpdatingLocation();
    foundation::RunLoop::main().advanceBy(0);
    // Even an injected fix is dropped while the service is disabled.
    service->simulateFix({3, 4, 5, foundation::Date::now()});
    EXPECT_TRUE(collector.fixes.empty());
}

TEST(LocationService, TheSharedServiceFollowsTheEnvironment)
{
    setenv("TAMBREL_SIMULATED_LOCATION", "45.5,-73.6,65", 1);
    auto service = location::LocationService::shared();
    EXPECT_TRUE(service->locationServicesEnabled());
    Collector collector;
    service->setDelegate(&collector);
    service->startUpdatingLocation();
    foundation::RunLoop::main().advanceBy(0);
    ASSERT_EQ(collector.fixes.size(), 1u);
    EXPECT_EQ(collector.fixes[0].longitude, -73.6);
    // shared() hands back the same service when called again.
    EXPECT_EQ(location::LocationService::shared(), service);
    // The collector dies with this test while the shared service lives on, so it is detached
    // first.
    service->setDelegate(nullptr);
}

TEST(LocationService, AMalformedEnvironmentValueDisablesLocationServices)
{
    setenv("TAMBREL_SIMULATED_LOCATION", "here", 1);
    // A value that parsePosition refuses leaves the shared service disabled.
    EXPECT_FALSE(location::LocationService::shared()->locationServicesEnabled());
}

} // namespace
