/*
 * Opens background tasks and moves the test loop's clock forward to see when they expire, so
 * minutes of waiting take no real time. A task ends either through a call with its identifier or
 * when the limit runs out, in which case its handler is called first. The shared object keeps the
 * open tasks, a history and the time limit, and the remaining time is worked out from these and
 * the clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/BackgroundTask.h"
#include "tests/support/CaseName.h"
#include "tests/support/PlatformFixture.h"

namespace {

using namespace std::chrono_literals;
using plat::BackgroundTasks;

class BackgroundTaskTest : public vtest::PlatformFixture {
protected:
    BackgroundTasks& tasks() { return BackgroundTasks::shared(); }
};

TEST_F(BackgroundTaskTest, ExpiresAfterTheLimitOnTheLoopsClock) {
    int expirations = 0;
    // The handler captures this variable by reference, so it must exist before the call that fills
    // it. That works because the handler runs later, from the loop, when the identifier has been
    // assigned.
    plat::BackgroundTaskIdentifier id = plat::kInvalidBackgroundTask;
    id = tasks().beginBackgroundTask("work", [&] {
        ++expirations;
        tasks().endBackgroundTask(id);
    });
    ASSERT_NE(id, plat::kInvalidBackgroundTask);
    // Stops 0.1 seconds short of the default limit of 180, and the next step lands exactly on it.
    loop().runFor(179.9s);
    EXPECT_EQ(expirations, 0);
    EXPECT_NEAR(tasks().backgroundTimeRemaining(), 0.1, 1e-6);
    loop().runFor(0.1s);
    EXPECT_EQ(expirations, 1);
    EXPECT_FALSE(tasks().isOpen(id));
    EXPECT_TRUE(tasks().history().at(0).expired);
    loop().runFor(500s);
    EXPECT_EQ(expirations, 1);
}

// The two rows cover a task ended before the limit and one that its handler leaves open at expiry.
struct EndingCase {
    const char* name;
    bool handlerEnds;  // at expiry
    bool endEarly;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class BackgroundTaskEndingTest : public BackgroundTaskTest,
                                 public ::testing::WithParamInterface<EndingCase> {};

TEST_P(BackgroundTaskEndingTest, EndingInTimeOrTwiceIsQuiet) {
    const EndingCase& c = GetParam();
    int expirations = 0;
    plat::BackgroundTaskIdentifier id = 0;
    id = tasks().beginBackgroundTask("work", [&] {
        ++expirations;
        if (c.handlerEnds) tasks().endBackgroundTask(id);
    });
    if (c.endEarly) {
        tasks().endBackgroundTask(id);
        tasks().endBackgroundTask(id);
        // An identifier that was not given out here; ending it, like ending a task twice, must do
        // nothing.
        tasks().endBackgroundTask(12345);
    }
    loop().runFor(200s);
    EXPECT_EQ(expirations, c.endEarly ? 0 : 1);
    EXPECT_TRUE(tasks().openTasks().empty()) << "the platform ends a task whose handler did not";
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundTaskEndingTest,
                         ::testing::Values(EndingCase{"ended in time", true, true},
                                           EndingCase{"handler forgets to end", false, false}),
                         vtest::CaseName());

TEST_F(BackgroundTaskTest, RemainingTimeFollowsTheOldestTask) {
    tasks().setTimeLimit(30);
    // With no task open, the full limit is reported.
    EXPECT_DOUBLE_EQ(tasks().backgroundTimeRemaining(), 30);
    const auto first = tasks().beginBackgroundTask("a", {});
    loop().runFor(10s);
    const auto second = tasks().beginBackgroundTask("b", {});
    // The first task has used 10 of its 30 seconds, so 20 remain although the second has just
    // begun. Once the first ends, the second counts, and it still has all 30.
    EXPECT_DOUBLE_EQ(tasks().backgroundTimeRemaining(), 20);
    EXPECT_EQ(tasks().openTasks().size(), 2u);
    tasks().endBackgroundTask(first);
    EXPECT_DOUBLE_EQ(tasks().backgroundTimeRemaining(), 30);
    EXPECT_EQ(tasks().openTasks().at(0).identifier, second);
    EXPECT_EQ(tasks().openTasks().at(0).name, "b");
}

}  // namespace
