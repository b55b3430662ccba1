#pragma once

namespace foundation {

// A source of time for the run loop. Two readings: a monotonic one that timers and animations are
// measured on, and the wall clock (seconds since 1 January 1970, UTC) for dates. Production uses
// SystemClock; tests install a ManualClock so that time passes only when the test says so.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds on a clock that never goes backwards; its origin is arbitrary.
    virtual double monotonicNow() const = 0;
    // Seconds since 1970-01-01 00:00:00 UTC.
    virtual double wallNow() const = 0;
    // False for a clock that moves only when told to: the run loop then never waits for its deadlines.
    virtual bool advancesByItself() const = 0;
};

class SystemClock final : public Clock {
public:
    double monotonicNow() const override;
    double wallNow() const override;
    bool advancesByItself() const override { return true; }
};

} // namespace foundation
