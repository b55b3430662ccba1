/*
 * Tests the shared location manager over a simulated location service. It formats positions as
 * "lat,lon" with six decimals, and writes each accepted fix to
 * documents/ravud/location_cache/location.txt. It skips fixes that are too old or too close to the
 * zero point, and stops the service once a fix is accurate enough. updateIfAppropriate starts the
 * service only when location services are enabled and the last position is missing or more than a
 * day old. After a restart the position and its time come from the cache file's contents and
 * modification time.
 */
#include "adclient/net/RaVudLocationManager.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/location/SimulatedLocationService.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>

using location::Location;
using location::SimulatedLocationService;

namespace {

constexpr double Hour = 3600;

std::filesystem::path cacheFile()
{
    return foundation::paths::documentsDirectory() / "ravud/location_cache/location.txt";
}

double now()
{
    return foundation::Date::now().secondsSince1970;
}

// Creates the cache directory, writes the text, and sets the file's times to the whole second at
// the given age before now.
void writeCache(const std::string& text, double age)
{
    foundation::files::createDirectory(cacheFile().parent_path());
    ASSERT_TRUE(foundation::files::writeAtomically(cacheFile(), foundation::dataFromString(text)));
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(std::floor(now() - age));
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, cacheFile().c_str(), times, 0), 0);
}

class RaVudLocationManagerTest : public testing::Test {
protected:
    std::shared_ptr<SimulatedLocationService> service = std::make_shared<SimulatedLocationService>(true);

    RaVudLocationManager& manager()
    {
        // The simulated service is installed as the shared one before the manager is taken, so the
        // manager talks to this test's service.
        location::LocationService::setShared(service);
        return RaVudLocationManager::sharedManager();
    }

    std::string cacheContents() const
    {
        auto bytes = foundation::files::read(cacheFile());
        // "(missing)" marks an absent file so it can be compared like contents.
        return bytes ? std::string(foundation::stringView(*bytes)) : "(missing)";
    }
};

TEST(RaVudLocationManagerStrings, SixDecimalsWithAFullStop)
{
    // A fix is latitude, longitude, accuracy and timestamp; only the coordinates reach the string,
    // each with six decimals, a full stop and its sign.
    EXPECT_EQ(RaVudLocationManager::stringForLocation({48.8566, 2.3522, 10, {}}), "48.856600,2.352200");
    EXPECT_EQ(
        RaVudLocationManager::stringForLocation({-33.8688, -151.2093, 10, {}}), "-33.868800,-151.209300");
    EXPECT_EQ(RaVudLocationManager::stringForLocation({0, 12.5, 10, {}}), "0.000000,12.500000");
}

TEST_F(RaVudLocationManagerTest, FixesAreStoredIgnoredOrStopTheServiceAsTheyCome)
{
    auto& locations = manager();
    locations.updateIfAppropriate(); // no cache yet: the service starts
    ASSERT_TRUE(service->isUpdating());

    struct Case {
        const char* what;
        Location fix;
        const char* cached; // nullptr: the fix is ignored
        bool stillUpdating;
    };
    // The cases run in order against one updating service. 0.0005,-0.0009 is ignored, yet 0,12.5
    // is stored. A 25-hour-old fix is ignored, an accuracy of 500 is stored but keeps updating,
    // and 150 is stored and stops the service.
    const Case cases[] = {
        {"at the zero point", {0.0005, -0.0009, 50, {}}, nullptr, true},
        {"on the equator", {0.0, 12.5, 500, {}}, "0.000000,12.500000", true},
        {"25 hours old", {10, 10, 50, {-25 * Hour}}, nullptr, true},
        {"500 m", {48.8566, 2.3522, 500, {}}, "48.856600,2.352200", true},
        {"150 m", {48.85, 2.35, 150, {}}, "48.850000,2.350000", false},
    };
    std::string expected = "(missing)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Location fix = c.fix;
        // Table timestamps are offsets, so the zero ones become now and the 25-hour one becomes a
        // day and an hour ago.
        fix.timestamp.secondsSince1970 += now(); // the table's times are relative to now
        service->simulateFix(fix);
        if (c.cached)
            expected = c.cached;
        EXPECT_EQ(cacheContents(), expected);
        if (c.cached) {
            EXPECT_EQ(locations.locationString(), c.cached);
        }
        EXPECT_EQ(service->isUpdating(), c.stillUpdating);
    }
    EXPECT_EQ(locations.locationString(), "48.850000,2.350000");
    EXPECT_EQ(locations.lastUpdated()->secondsSince1970, now()); // when written, not the fix's time
}

TEST_F(RaVudLocationManagerTest, ANegativeAccuracyStopsTheUpdates)
{
    manager().updateIfAppropriate();
    // An accuracy of -1 is accepted, stored and stops the service.
    service->simulateFix({51.5, -0.12, -1, foundation::Date::now()});
    EXPECT_FALSE(service->isUpdating());
    EXPECT_EQ(cacheContents(), "51.500000,-0.120000");
}

TEST_F(RaVudLocationManagerTest, StartsTheServiceOnlyForAPositionOlderThanADay)
{
    // A 23-hour-old cache is fresh enough, so the service does not start.
    writeCache("1.000000,2.000000", 23 * Hour);
    manager().updateIfAppropriate();
    EXPECT_EQ(service->startCount(), 0);

    // The in-memory time came from the file; move it back as a day passing would.
    manager().setLastUpdated(foundation::Date {now() - 25 * Hour});
    manager().updateIfAppropriate();
    EXPECT_EQ(service->startCount(), 1);
}

TEST_F(RaVudLocationManagerTest, WithLocationServicesOffTheServiceNeverStarts)
{
    // With services off, neither a missing cache nor a 48-hour-old one starts the service.
    service->setLocationServicesEnabled(false);
    EXPECT_FALSE(manager().locationServicesEnabled());
    manager().updateIfAppropriate(); // no cache at all
    writeCache("1.000000,2.000000", 48 * Hour);
    manager().updateIfAppropriate();
    EXPECT_EQ(service->startCount(), 0);
}

TEST_F(RaVudLocationManagerTest, AfterARestartThePositionComesFromTheCacheFile)
{
    writeCache("45.123456,-73.654321", 2 * Hour);
    EXPECT_EQ(manager().locationString(), "45.123456,-73.654321");
    // lastUpdated comes from the modification time, which writeCache floored to a whole second.
    EXPECT_NEAR(manager().lastUpdated()->secondsSince1970, std::floor(now() - 2 * Hour), 1e-6);
}

TEST_F(RaVudLocationManagerTest, NoCacheFileGivesNoPosition)
{
    EXPECT_EQ(manager().locationString(), std::nullopt);
    EXPECT_EQ(manager().lastUpdated(), std::nullopt);
    // The next call reads a file written after the first lookup found none.
    writeCache("3.000000,4.000000", 0); // a file that appears later is read then
    EXPECT_EQ(manager().locationString(), "3.000000,4.000000");
}

TEST(RaVudLocationManagerEnvironment, TheDefaultServiceIsDisabled)
{
    // Without TAMBREL_SIMULATED_LOCATION, and with no service installed by this test, the manager
    // reports location services as disabled.
    unsetenv("TAMBREL_SIMULATED_LOCATION");
    EXPECT_FALSE(RaVudLocationManager::sharedManager().locationServicesEnabled());
}

} // namespace
