/*
 * Runs timers and deferred calls from a map attached to GLib's default main context as a custom
 * source. Keys are a fire time and a sequence number, so equal times fire in scheduling order.
 * GLib asks prepare() and check() whether the earliest timer is due and calls dispatch() to fire
 * it, while advanceBy() fires timers directly under a ManualClock.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/Timer.h"

#include <glib.h>

#include <cassert>
#include <cmath>
#include <limits>

namespace foundation {

struct RunLoop::GlibSource {
    GSource base;
    RunLoop* loop;
};

RunLoop& RunLoop::main()
{
    static RunLoop* instance = new RunLoop; // lives for the whole process
    return *instance;
}

RunLoop::RunLoop()
    : m_clock(std::make_shared<SystemClock>())
{
    static GSourceFuncs funcs = { &RunLoop::prepare, &RunLoop::check, &RunLoop::dispatch, nullptr, nullptr, nullptr };
    m_source = g_source_new(&funcs, sizeof(GlibSource));
    // The RunLoop pointer rides in the extra bytes after the GSource header, which is how the
    // static GLib callbacks find this object.
    reinterpret_cast<GlibSource*>(m_source)->loop = this;
    g_source_set_name(m_source, "tambrel timers");
    g_source_attach(m_source, g_main_context_default());
}

void RunLoop::useClock(std::shared_ptr<Clock> clock)
{
    // invalidate() erases the timer from m_timers, so taking the first entry each time empties the
    // map; fire times measured on the old clock would mean nothing on the new one.
    while (!m_timers.empty())
        m_timers.begin()->second->invalidate();
    m_clock = std::move(clock);
    m_manualClock = dynamic_cast<ManualClock*>(m_clock.get());
}

std::shared_ptr<Timer> RunLoop::post(std::function<void()> call)
{
    return callAfter(0, std::move(call));
}

std::shared_ptr<Timer> RunLoop::callAfter(double delay, std::function<void()> call)
{
    return Timer::scheduled(delay, Repeats::No, [call = std::move(call)](Timer&) { call(); });
}

void RunLoop::schedule(const std::shared_ptr<Timer>& timer)
{
    insert(timer, now() + timer->m_interval);
}

void RunLoop::insert(const std::shared_ptr<Timer>& timer, double fireTime)
{
    timer->m_fireTime = fireTime;
    // Each insert takes a fresh sequence, a repeating timer's reschedule included, so keys stay
    // unique and it queues behind timers already waiting for the same time.
    timer->m_sequence = m_nextSequence++;
    m_timers.emplace(Key { fireTime, timer->m_sequence }, timer);
}

void RunLoop::unschedule(Timer& timer)
{
    m_timers.erase(Key { timer.m_fireTime, timer.m_sequence });
}

std::optional<double> RunLoop::nextFireTime() const
{
    if (m_timers.empty())
        return std::nullopt;
    return m_timers.begin()->first.first;
}

bool RunLoop::fireEarliestDueAt(double now, std::uint64_t sequenceLimit)
{
    auto it = m_timers.begin();
    if (it == m_timers.end() || it->first.first > now || it->first.second >= sequenceLimit)
        return false;
    std::shared_ptr<Timer> timer = std::move(it->second);
    m_timers.erase(it);
    if (timer->m_repeats) {
        double next = timer->m_fireTime + timer->m_interval;
        // A repeating timer keeps its cadence unless it fell behind: with interval 1, due at 5 and
        // fired at 7.5, next is 6, which is past, so it goes to 8.5 instead.
        insert(timer, next > now ? next : now + timer->m_interval);
    }
    // A copy, so that the callback may invalidate its own timer (which drops the stored callback).
    Timer::Callback callback = timer->m_callback;
    if (callback)
        callback(*timer);
    if (!timer->m_repeats)
        timer->invalidate();
    return true;
}

void RunLoop::advanceBy(double seconds)
{
    assert(m_manualClock && "advanceBy needs a ManualClock");
    // The clock is set to each timer's own fire time before it fires, and the map is re-read each
    // round, so a timer scheduled from a callback that falls due before target also fires in this
    // call.
    double target = now() + std::max(seconds, 0.0);
    while (!m_timers.empty()) {
        double fireTime = m_timers.begin()->first.first;
        if (fireTime > target)
            break;
        m_manualClock->setMonotonicNow(fireTime);
        fireEarliestDueAt(now(), std::numeric_limits<std::uint64_t>::max());
    }
    m_manualClock->setMonotonicNow(target);
}

void RunLoop::fireDue()
{
    // Only what was queued before this turn: a call that posts another call does not starve GLib.
    std::uint64_t limit = m_nextSequence;
    while (fireEarliestDueAt(now(), limit)) { }
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realSeconds)
{
    GMainContext* context = g_main_context_default();
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(realSeconds * G_USEC_PER_SEC);
    while (!done()) {
        gint64 remaining = deadline - g_get_monotonic_time();
        if (remaining <= 0)
            return false;
        // A one-shot timeout wakes the blocking iteration by the deadline even when no other
        // source becomes ready.
        GSource* wake = g_timeout_source_new(static_cast<guint>(remaining / 1000 + 1));
        g_source_set_callback(wake, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(wake, context);
        g_main_context_iteration(context, TRUE);
        g_source_destroy(wake);
        g_source_unref(wake);
    }
    return true;
}

void RunLoop::run()
{
    GMainLoop* loop = g_main_loop_new(g_main_context_default(), FALSE);
    GMainLoop* outer = m_loop;
    m_loop = loop;
    g_main_loop_run(loop);
    m_loop = outer;
    g_main_loop_unref(loop);
}

void RunLoop::quit()
{
    if (m_loop)
        g_main_loop_quit(m_loop);
}

int RunLoop::prepare(GSource* source, int* timeout)
{
    RunLoop& loop = *reinterpret_cast<GlibSource*>(source)->loop;
    *timeout = -1;
    auto next = loop.nextFireTime();
    if (!next)
        return FALSE;
    double wait = *next - loop.now();
    if (wait <= 0)
        return TRUE;
    if (loop.m_clock->advancesByItself())
        *timeout = static_cast<int>(std::min(std::ceil(wait * 1000), double(std::numeric_limits<int>::max())));
    return FALSE;
}

int RunLoop::check(GSource* source)
{
    RunLoop& loop = *reinterpret_cast<GlibSource*>(source)->loop;
    auto next = loop.nextFireTime();
    return next && *next <= loop.now();
}

int RunLoop::dispatch(GSource* source, int (*)(void*), void*)
{
    reinterpret_cast<GlibSource*>(source)->loop->fireDue();
    return G_SOURCE_CONTINUE;
}

} // namespace foundation
