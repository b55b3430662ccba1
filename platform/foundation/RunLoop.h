#pragma once

#include "platform/foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

typedef struct _GMainLoop GMainLoop;
typedef struct _GSource GSource;

namespace foundation {

class ManualClock;
class Timer;

// The application's one event loop. It rides on the GLib main context (which GTK, WebKitGTK and
// libsoup also use) and adds a queue of timers and deferred calls measured on an injectable Clock.
// Due timers fire in the order of their fire times, ties in the order they were scheduled, also when
// timers are scheduled or invalidated from inside a callback.
//
// With the system clock GLib is woken at the next deadline. With a ManualClock time stands still:
// advanceBy() moves it and fires what falls due on the way, and runUntil() spins GLib for real I/O
// (HTTP to a local server) without moving the clock. Main thread only; created on first use.
class RunLoop {
public:
    static RunLoop& main();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Replaces the clock and invalidates every pending timer; tests start with this.
    void useClock(std::shared_ptr<Clock> clock);
    const Clock& clock() const { return *m_clock; }
    // Monotonic seconds of the current clock.
    double now() const { return m_clock->monotonicNow(); }

    // Runs `call` on a later turn of the loop (after what is already due). The returned timer can
    // cancel it; nobody needs to keep it.
    std::shared_ptr<Timer> post(std::function<void()> call);
    // Runs `call` once after `delay` seconds.
    std::shared_ptr<Timer> callAfter(double delay, std::function<void()> call);

    // Manual clock only: moves time forward by `seconds`, firing every timer that falls due, each at
    // its own fire time. Deferred calls count as due at once, so advanceBy(0) runs them.
    void advanceBy(double seconds);

    // Spins the GLib main context until `done` answers true or `realSeconds` of real time have passed.
    // Returns whether `done` became true. Timers fire only when due on the current clock.
    bool runUntil(const std::function<bool()>& done, double realSeconds);

    // Runs the GLib main loop until quit().
    void run();
    void quit();

    std::size_t pendingTimerCount() const { return m_timers.size(); }
    std::optional<double> nextFireTime() const;

private:
    friend class Timer;
    RunLoop();

    void schedule(const std::shared_ptr<Timer>& timer);
    void unschedule(Timer& timer);
    void insert(const std::shared_ptr<Timer>& timer, double fireTime);
    // Fires the earliest timer if it is due at `now`; returns false when none is.
    bool fireEarliestDueAt(double now, std::uint64_t sequenceLimit);
    void fireDue();

    struct GlibSource;
    static int prepare(GSource* source, int* timeout);
    static int check(GSource* source);
    static int dispatch(GSource* source, int (*)(void*), void*);

    using Key = std::pair<double, std::uint64_t>;
    std::map<Key, std::shared_ptr<Timer>> m_timers;
    std::shared_ptr<Clock> m_clock;
    ManualClock* m_manualClock = nullptr; // points into m_clock when that is a ManualClock
    std::uint64_t m_nextSequence = 1;
    GSource* m_source = nullptr;
    GMainLoop* m_loop = nullptr;
};

} // namespace foundation
