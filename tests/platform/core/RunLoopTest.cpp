/*
 * Exercises the main loop: delayed and repeating timers, work posted from other threads, group
 * notification, idling and stopping. Timer tests run on the fixture's manual clock, which runFor
 * moves forward, so ten seconds of timers need no ten seconds of waiting. Tests with worker
 * threads wait in runUntil or runUntilIdle with a real-time limit instead. Worker results return
 * through dispatchMain and run on the thread driving the loop, which is why many flags and vectors
 * here are plain variables without locks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/DispatchQueue.h"
#include "platform/core/RunLoop.h"
#include "tests/support/PlatformFixture.h"

namespace {

using namespace std::chrono_literals;
using RunLoopTest = vtest::PlatformFixture;

TEST_F(RunLoopTest, TimersRunByDeadlineThenBySchedulingOrderEachAtItsOwnTime) {
    std::vector<std::pair<std::string, double>> ran;
    auto record = [&](std::string name) {
        // The name is captured by copy because record's parameter is gone by the time the timer
        // fires; the list is shared by reference. Dividing by 1e9 turns nanoseconds into seconds.
        return [&, name] { ran.emplace_back(name, clock().steadyNow().count() / 1e9); };
    };
    loop().dispatchAfter(2s, record("c"));
    loop().dispatchAfter(1s, record("a"));
    loop().dispatchAfter(1s, record("b"));
    loop().dispatchAfter(5s, record("late"));

    // Stops just short of the first deadline. The next run goes from 0.999 s to 3.0 s, passing the
    // timers at 1 s and 2 s but not the one at 5 s. Tasks must see 1.0 and 2.0, not 3.0, so the
    // clock has to stop at each deadline on the way.
    loop().runFor(0.999s);
    EXPECT_TRUE(ran.empty());
    loop().runFor(2.001s);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0], std::make_pair(std::string("a"), 1.0));
    EXPECT_EQ(ran[1], std::make_pair(std::string("b"), 1.0));
    EXPECT_EQ(ran[2], std::make_pair(std::string("c"), 2.0));
    EXPECT_DOUBLE_EQ(clock().steadyNow().count() / 1e9, 3.0);
}

TEST_F(RunLoopTest, CancelledDelayedTaskNeverRuns) {
    bool ran = false;
    auto handle = loop().dispatchAfter(1s, [&] { ran = true; });
    EXPECT_TRUE(handle.isActive());
    loop().runFor(0.5s);
    handle.cancel();
    EXPECT_FALSE(handle.isActive());
    // Runs well past the 1 s deadline, so an entry that survived the cancel would show.
    loop().runFor(10s);
    EXPECT_FALSE(ran);
}

TEST_F(RunLoopTest, RepeatingTimerFiresEveryIntervalUntilItCancelsItself) {
    int fired = 0;
    // Declared before scheduling because the callback cancels through this variable, captured by
    // reference.
    plat::TimerHandle handle;
    handle = loop().scheduleRepeating(0.5s, [&] {
        if (++fired == 3) handle.cancel();
    });
    // Covers the firings at 0.5 s and 1.0 s. The third, at 1.5 s, falls in the next run and
    // cancels the timer from inside its own callback, so the rest of those ten seconds adds
    // nothing.
    loop().runFor(1.2s);
    EXPECT_EQ(fired, 2);
    loop().runFor(10s);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
}

TEST_F(RunLoopTest, TimerScheduledByATimerRunsWithinTheSameRunForWhenDue) {
    std::vector<double> times;
    loop().dispatchAfter(1s, [&] {
        times.push_back(clock().steadyNow().count() / 1e9);
        // Due one second after the time its parent ran, 1.0 + 1 = 2.0, which is inside the 3 s
        // run. A loop that collected its due timers once at the start would miss it.
        loop().dispatchAfter(1s, [&] { times.push_back(clock().steadyNow().count() / 1e9); });
    });
    loop().runFor(3s);
    EXPECT_EQ(times, (std::vector<double>{1.0, 2.0}));
}

TEST_F(RunLoopTest, ManualClockMovesWallTimeWithSteadyTime) {
    double wall = clock().wallNow();
    loop().runFor(90s);
    EXPECT_DOUBLE_EQ(clock().wallNow() - wall, 90.0);
}

TEST_F(RunLoopTest, WorkerResultsComeBackToTheMainLoopInOrder) {
    auto queue = plat::DispatchQueue::serial("test.serial");
    std::vector<int> results;
    std::thread::id mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    for (int i = 0; i < 20; ++i) {
        queue->async([i, &results, &allOnMain, mainThread] {
            plat::dispatchMain([i, &results, &allOnMain, mainThread] {
                // Runs on the loop's thread, so neither variable needs a lock. The serial queue
                // posts in the order of i, and the loop must keep that order.
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                results.push_back(i);
            });
        });
    }
    // Fatal on failure, because the checks below index all twenty results.
    ASSERT_TRUE(loop().runUntil([&] { return results.size() == 20; }, 5s));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(results[i], i);
}

TEST_F(RunLoopTest, GroupNotifiesOnMainLoopAfterLastLeave) {
    auto group = plat::DispatchGroup::create();
    auto pool = plat::DispatchQueue::concurrent("test.pool", 3);
    std::atomic<int> done{0};
    bool notified = false;
    for (int i = 0; i < 6; ++i) {
        // Entered here and not inside the task: otherwise the count could drop to zero between two
        // tasks, and the notification could come before all six had run.
        group->enter();
        pool->async([&, group] {
            ++done;
            group->leave();
        });
    }
    // The tasks may be running or already finished at this point; the notification has to arrive
    // either way.
    group->notify([&] { notified = true; });
    ASSERT_TRUE(loop().runUntil([&] { return notified; }, 5s));
    EXPECT_EQ(done.load(), 6);
}

// The network thread reads the time (cookie expiry) while a test fixture installs another clock.
TEST_F(RunLoopTest, ClockInstalledWhileAnotherThreadReadsIt) {
    constexpr int kClocks = 2000;
    constexpr double kFirstWall = 1000.0;
    std::atomic<bool> done{false};
    std::atomic<int> strange{0};
    std::thread reader([&] {
        while (!done) {
            const double wall = plat::currentClock().wallNow();
            // Clock i reads 1000 + i, so the valid readings are 1000 to 2999, plus the start value
            // of the fixture's own clock. Any other number means the reader used a clock that was
            // half installed or already destroyed.
            if (wall != plat::ManualClock::kDefaultStartWall &&
                (wall < kFirstWall || wall >= kFirstWall + kClocks))
                ++strange;
        }
    });
    for (int i = 0; i < kClocks; ++i) loop().setClock(std::make_shared<plat::ManualClock>(kFirstWall + i));
    done = true;
    reader.join();
    EXPECT_EQ(strange.load(), 0);
    EXPECT_DOUBLE_EQ(plat::currentClock().wallNow(), kFirstWall + kClocks - 1);
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterTheRealTimeGuard) {
    EXPECT_FALSE(loop().runUntil([] { return false; }, 0.05s));
}

TEST_F(RunLoopTest, RunUntilIdleWaitsForWorkerTasksAndWhatTheyPostButNotForFutureTimers) {
    auto queue = plat::DispatchQueue::serial("idle-test");
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    std::vector<int> results;
    for (int i = 0; i < 3; ++i)
        queue->async([&, i] {
            {
                std::unique_lock lock(mutex);
                // Holds the first task, and with it the two queued behind it, since the queue is
                // serial.
                cv.wait(lock, [&] { return open; });
            }
            // The result arrives through the loop, then schedules a follow-up that is due at once.
            plat::dispatchMain([&, i] { plat::dispatchAfter(0s, [&, i] { results.push_back(i); }); });
        });
    bool late = false;
    loop().dispatchAfter(5s, [&] { late = true; });

    // The worker is held: the loop cannot be idle.
    EXPECT_FALSE(loop().runUntilIdle(0.05s));
    std::thread([&] {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }).detach();
    ASSERT_TRUE(loop().runUntilIdle(10s));
    EXPECT_EQ(results, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(late);  // on the manual clock a later timer is not due
}

// The loop is the thread's that the program's main names, not the first thread to reach it: a worker's
// answer posted before the main thread has touched the loop leaves it the main thread's. In a fresh
// process, as a program starts.
TEST(RunLoopMainThreadTest, APostFromAnotherThreadNeverTakesTheLoop) {
    // This style runs the test binary again for the child instead of only forking, so the loop has
    // not been touched by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] { plat::dispatchMain([] {}); }).join();
            if (plat::RunLoop::main().runPending() == 1) std::fputs("ran on the main loop\n", stderr);
            std::fflush(stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "ran on the main loop");
}

TEST_F(RunLoopTest, RunStopsWhenAPostedTaskCallsStop) {
    std::atomic<bool> stoppedByTask{false};
    std::thread poster([&] {
        plat::dispatchMain([&] {
            stoppedByTask = true;
            plat::RunLoop::main().stop();
        });
    });
    // Should the task not stop the loop, a second stop after a real-time guard ends the wait and the
    // test fails instead of hanging.
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        // Checks done before waiting, so a run that returned before this thread got here is not
        // missed.
        if (!returned.wait_for(lock, 10s, [&] { return done; }))
            plat::dispatchMain([] { plat::RunLoop::main().stop(); });
    });
    loop().run();
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so it cannot change between the guard's check and its wait, where
        // the notification would be lost.
        done = true;
    }
    returned.notify_one();
    poster.join();
    guard.join();
    // Still false if it was the guard that ended the run.
    EXPECT_TRUE(stoppedByTask);
}

}  // namespace
