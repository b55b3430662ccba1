#pragma once

#include "platform/foundation/Clock.h"

namespace foundation {

// A clock that stands still until it is moved. Its monotonic reading starts at 0; its wall reading
// starts at the given moment (by default the real time at creation) and moves with the monotonic one.
// Tests install it with RunLoop::useClock() and move it with RunLoop::advanceBy(), which fires the
// timers that fall due on the way.
class ManualClock final : public Clock {
public:
    ManualClock();
    explicit ManualClock(double wallStart)
        : m_wallStart(wallStart)
    {
    }

    double monotonicNow() const override { return m_now; }
    double wallNow() const override { return m_wallStart + m_now; }
    bool advancesByItself() const override { return false; }

    // Moves the clock to `monotonic`; a time in the past is ignored, the clock never goes backwards.
    void setMonotonicNow(double monotonic);

private:
    double m_wallStart = 0;
    double m_now = 0;
};

} // namespace foundation
