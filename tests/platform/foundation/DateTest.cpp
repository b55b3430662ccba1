/*
 * Formats Dates in a fixed local time zone and ties Date::now to the run loop's manually advanced
 * clock.
 */
#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using foundation::Date;

namespace {

class DateTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "XXX-10", 1); // ten hours east of UTC, no summer time
        // tzset makes the C library read the new TZ before any conversion.
        tzset();
    }
};

TEST_F(DateTest, FormatsInTheLocalTimeZone)
{
    // Ten hours east turns 20:00 on 1 April into 06:00 on 2 April; SSS shows the quarter second as
    // 250, and a single M or d drops the leading zero.
    Date date { 323467200.25 }; // 1980-04-01 20:00:00.25 UTC
    EXPECT_EQ(date.format("yyyyMMdd"), "19800402");
    EXPECT_EQ(date.format("yy-M-d HH:mm:ss.SSS"), "80-4-2 06:00:00.250");
}

TEST_F(DateTest, NowMovesWithTheManualClock)
{
    Date before = Date::now();
    foundation::RunLoop::main().advanceBy(86400);
    EXPECT_DOUBLE_EQ(Date::now().secondsSince1970 - before.secondsSince1970, 86400);
    EXPECT_NEAR(before.timeIntervalSinceNow(), -86400, 1e-6);
}

} // namespace
