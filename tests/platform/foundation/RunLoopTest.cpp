/*
 * Drives the manually clocked main RunLoop and its Timers. advanceBy moves the clock and fires due
 * timers in deadline order, each seeing its own deadline in now(). Posted calls wait for the next
 * turn, and runUntil spins GLib without moving the clock. The fixture's record helper schedules a
 * timer that appends a name to fired.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

using foundation::Repeats;
using foundation::RunLoop;
using foundation::Timer;

namespace {

class RunLoopTest : public testing::Test {
protected:
    // The single shared main loop; the exact times expected below show that its clock reads 0 when
    // each test starts.
    RunLoop& loop = RunLoop::main();
    std::vector<std::string> fired;

    std::shared_ptr<Timer> record(double delay, std::string name, Repeats repeats = Repeats::No)
    {
        return Timer::scheduled(delay, repeats, [this, name](Timer&) { fired.push_back(name); });
    }
};

TEST_F(RunLoopTest, FiresInDeadlineOrderAndTiesInSchedulingOrder)
{
    record(2, "c");
    record(1, "a");
    record(1, "b");
    record(0, "now");
    // By 1.5 the timers due at 0 and 1 have fired, the two due at 1 in the order they were
    // scheduled; the one due at 2 waits for the next half second.
    loop.advanceBy(1.5);
    EXPECT_EQ(fired, (std::vector<std::string> { "now", "a", "b" }));
    loop.advanceBy(0.5);
    EXPECT_EQ(fired.back(), "c");
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

TEST_F(RunLoopTest, EachTimerFiresAtItsOwnTime)
{
    std::vector<double> times;
    for (double delay : { 0.3, 0.1, 0.2 })
        Timer::scheduled(delay, Repeats::No, [&](Timer&) { times.push_back(loop.now()); });
    loop.advanceBy(10);
    // Each callback reads the clock at its own deadline, not at the end of the advance.
    EXPECT_EQ(times, (std::vector<double> { 0.1, 0.2, 0.3 }));
    EXPECT_DOUBLE_EQ(loop.now(), 10);
}

TEST_F(RunLoopTest, TimerScheduledFromCallbackFiresInOrderWithinTheSameAdvance)
{
    record(3, "late");
    Timer::scheduled(1, Repeats::No, [&](Timer&) {
        fired.push_back("first");
        record(0.5, "scheduled inside"); // due at 1.5, before "late"
        record(0, "immediately");        // due at 1.0, after the current callback
    });
    loop.advanceBy(5);
    // The zero-delay timer is due at the current time, 1, yet runs only after the callback that
    // scheduled it returns.
    EXPECT_EQ(fired, (std::vector<std::string> { "first", "immediately", "scheduled inside", "late" }));
}

TEST_F(RunLoopTest, TimerInvalidatedFromAnotherCallbackNeverFires)
{
    auto victim = record(2, "victim");
    Timer::scheduled(1, Repeats::No, [&](Timer&) { victim->invalidate(); });
    loop.advanceBy(5);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(victim->isValid());
}

TEST_F(RunLoopTest, RepeatingTimerFiresEveryIntervalUntilItInvalidatesItself)
{
    int count = 0;
    std::vector<double> times;
    Timer::scheduled(60, Repeats::Yes, [&](Timer& timer) {
        times.push_back(loop.now());
        if (++count == 3)
            timer.invalidate();
    });
    loop.advanceBy(1000);
    EXPECT_EQ(times, (std::vector<double> { 60, 120, 180 }));
    // Invalidating on the third firing stops the timer, so nothing fires at 240 or later and no
    // timer is left pending.
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

TEST_F(RunLoopTest, InvalidateReleasesWhatTheCallbackHolds)
{
    auto target = std::make_shared<int>(7);
    auto timer = Timer::scheduled(1, Repeats::No, [target](Timer&) { });
    EXPECT_EQ(target.use_count(), 2);
    timer->invalidate();
    timer->invalidate();
    // invalidate releases the callback and the shared_ptr it captured; a second call has no
    // further effect.
    EXPECT_EQ(target.use_count(), 1);
}

TEST_F(RunLoopTest, OneShotTimerIsReleasedAfterFiringAndCarriesItsUserInfo)
{
    auto target = std::make_shared<int>(7);
    std::weak_ptr<Timer> weakTimer;
    int seen = 0;
    {
        auto timer = Timer::scheduled(
            0.3, Repeats::No, [target, &seen](Timer& t) { seen = std::any_cast<int>(t.userInfo()); }, 42);
        weakTimer = timer;
    }
    EXPECT_FALSE(weakTimer.expired()); // the run loop holds it
    loop.advanceBy(0.3);
    EXPECT_EQ(seen, 42);
    // After its one firing the run loop releases the timer and the captured target; userInfo gave
    // back the 42 passed to scheduled.
    EXPECT_TRUE(weakTimer.expired());
    EXPECT_EQ(target.use_count(), 1);
}

TEST_F(RunLoopTest, PostedCallsRunInOrderOnTheNextTurn)
{
    loop.post([&] { fired.push_back("one"); });
    loop.post([&] { fired.push_back("two"); });
    EXPECT_TRUE(fired.empty());
    // Posting runs nothing; advanceBy(0) takes a turn and runs the calls first in, first out.
    loop.advanceBy(0);
    EXPECT_EQ(fired, (std::vector<std::string> { "one", "two" }));
}

TEST_F(RunLoopTest, CallAfterWaitsForTheClock)
{
    loop.callAfter(10, [&] { fired.push_back("later"); });
    loop.advanceBy(9.999);
    EXPECT_TRUE(fired.empty());
    loop.advanceBy(0.001);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(RunLoopTest, RunUntilSpinsGlibAndRunsDueCallsButDoesNotMoveTheClock)
{
    bool idleRan = false;
    g_idle_add(
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &idleRan);
    loop.post([&] { fired.push_back("posted"); });
    record(1, "future");
    double before = loop.now();
    // The idle source runs only if GLib's main context is iterated; the timer due at 1 stays
    // unfired and the clock stays where it was.
    EXPECT_TRUE(loop.runUntil([&] { return idleRan && !fired.empty(); }, 10));
    EXPECT_EQ(fired, (std::vector<std::string> { "posted" }));
    EXPECT_EQ(loop.now(), before);
}

TEST_F(RunLoopTest, RunUntilGivesUpAtItsLimit)
{
    // A predicate that never holds makes runUntil return false at its limit, here 0.
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0));
}

} // namespace
