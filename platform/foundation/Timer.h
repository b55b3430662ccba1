#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>

namespace foundation {

enum class Repeats { No, Yes };

// A timer on the main run loop. Timer::scheduled() puts it in the loop at once; from then on the run
// loop owns it (callers keep a shared_ptr only to invalidate it or compare it), until a one-shot timer
// has fired or the timer is invalidated. Invalidating drops the callback and with it whatever the
// callback captured. Main thread only.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // Fires `interval` seconds from now on the run loop's clock, and every `interval` seconds after
    // that when it repeats (a repeating interval is at least 0.1 ms).
    static std::shared_ptr<Timer> scheduled(double interval, Repeats repeats, Callback callback,
        std::any userInfo = {});

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Stops the timer for good; safe to call from its own callback, more than once, or after it fired.
    void invalidate();

    bool isValid() const { return m_valid; }
    bool repeats() const { return m_repeats; }
    double interval() const { return m_interval; }
    // The next time it fires, in the run loop clock's monotonic seconds.
    double fireTime() const { return m_fireTime; }
    const std::any& userInfo() const { return m_userInfo; }

private:
    friend class RunLoop;
    Timer(double interval, Repeats repeats, Callback callback, std::any userInfo);

    double m_interval = 0;
    bool m_repeats = false;
    bool m_valid = true;
    Callback m_callback;
    std::any m_userInfo;
    double m_fireTime = 0;
    std::uint64_t m_sequence = 0;
};

} // namespace foundation
