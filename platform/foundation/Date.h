#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace foundation {

// A moment in time: seconds since 1970-01-01 00:00:00 UTC on the run loop clock's wall reading
// (so that under a ManualClock dates move with the test's time).
struct Date {
    double secondsSince1970 = 0;

    static Date now();
    // Negative for a date in the past.
    double timeIntervalSinceNow() const;

    // Formats in the local time zone. Runs of the letters y, M, d, H, m, s and S stand for the
    // year, month, day, hour (0-23), minute, second and milliseconds, zero-padded to the run's
    // length ("yy" is the last two digits of the year); every other character stands for itself.
    // Example: "yyyyMMdd" gives 19800402.
    std::string format(std::string_view pattern) const;

    auto operator<=>(const Date&) const = default;
};

} // namespace foundation
