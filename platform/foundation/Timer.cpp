#include "platform/foundation/Timer.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>

namespace foundation {

namespace {
constexpr double MinimumRepeatInterval = 0.0001;
}

Timer::Timer(double interval, Repeats repeats, Callback callback, std::any userInfo)
    : m_interval(repeats == Repeats::Yes ? std::max(interval, MinimumRepeatInterval) : std::max(interval, 0.0))
    , m_repeats(repeats == Repeats::Yes)
    , m_callback(std::move(callback))
    , m_userInfo(std::move(userInfo))
{
}

std::shared_ptr<Timer> Timer::scheduled(double interval, Repeats repeats, Callback callback, std::any userInfo)
{
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(callback), std::move(userInfo)));
    RunLoop::main().schedule(timer);
    return timer;
}

void Timer::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    // The run loop's reference may be the last one; keep this object alive until we are done with it.
    auto keepAlive = shared_from_this();
    RunLoop::main().unschedule(*this);
    m_callback = nullptr;
    m_userInfo.reset();
}

} // namespace foundation
