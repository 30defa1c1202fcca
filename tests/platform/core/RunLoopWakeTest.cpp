/*
 * Covers what a host with its own event loop needs to drive this one: a call that wakes it when
 * work arrives, and how long it may sleep until the next timer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/core/RunLoop.h"
#include "tests/support/PlatformFixture.h"

namespace {

using namespace std::chrono_literals;

class RunLoopWakeTest : public vtest::PlatformFixture {
protected:
    // The handler refers to a counter local to the test body, gone by now, so it is removed before
    // the base teardown.
    void TearDown() override {
        loop().setWakeHandler(nullptr);
        vtest::PlatformFixture::TearDown();
    }
};

TEST_F(RunLoopWakeTest, AHostWaitingOnItsOwnEventsIsWokenByPostsFromAnyThreadAndByNewTimers) {
    std::atomic<int> wakes{0};
    loop().setWakeHandler([&] { ++wakes; });
    std::thread([&] { loop().post([] {}); }).join();
    // Nothing has run the loop yet, so the handler was called by post itself, on the posting
    // thread; hence the atomic counter.
    EXPECT_EQ(wakes, 1);
    loop().dispatchAfter(1s, [] {});
    EXPECT_EQ(wakes, 2);
    loop().setWakeHandler(nullptr);
    loop().post([] {});
    EXPECT_EQ(wakes, 2);
}

TEST_F(RunLoopWakeTest, TimeUntilTheNextTimerFollowsTheEarliestDeadline) {
    EXPECT_FALSE(loop().timeUntilNextTimer());
    auto late = loop().dispatchAfter(5s, [] {});
    auto early = loop().dispatchAfter(1.5s, [] {});
    ASSERT_TRUE(loop().timeUntilNextTimer());
    EXPECT_DOUBLE_EQ(loop().timeUntilNextTimer()->count(), 1.5);
    clock().advance(2s);  // overdue, not yet run
    // The deadline at 1.5 s is half a second past, and the answer is 0, not negative. Once that
    // timer has run, the later one remains: 5 - 2 = 3.
    EXPECT_DOUBLE_EQ(loop().timeUntilNextTimer()->count(), 0);
    loop().runPending();
    EXPECT_DOUBLE_EQ(loop().timeUntilNextTimer()->count(), 3);
    late.cancel();
    EXPECT_FALSE(loop().timeUntilNextTimer());
}

}  // namespace
