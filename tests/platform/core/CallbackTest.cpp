/*
 * Pins down how plat::OnceCallback is owned and consumed: it moves but does not copy, runs through
 * an rvalue, and is empty afterwards. splitOnce and bindOnce build on it, giving two alternative
 * ways to run one callback and a copyable task. Debug builds also check that a second run aborts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/Callback.h"

namespace {

using Done = plat::OnceCallback<void(int, const std::string&)>;

static_assert(!std::is_copy_constructible_v<Done>);
// Callers have to write std::move(done)(...), so the place where a callback is used up shows in
// the code.
static_assert(!std::is_invocable_v<Done&, int, const std::string&>, "only a consumed callback runs");
static_assert(std::is_invocable_v<Done&&, int, const std::string&>);

TEST(OnceCallbackTest, RunsOnceWithItsArgumentsAndMayOwnMoveOnlyState) {
    std::string heard;
    // A unique_ptr capture makes the lambda move-only, which std::function could not hold. The
    // result is 1 + 7, hence "sum 8".
    auto owned = std::make_unique<int>(7);
    Done done = [&heard, owned = std::move(owned)](int n, const std::string& text) {
        heard = text + std::to_string(n + *owned);
    };
    ASSERT_TRUE(done);
    Done moved = std::move(done);
    EXPECT_FALSE(done);
    std::move(moved)(1, "sum ");
    EXPECT_EQ(heard, "sum 8");
    EXPECT_FALSE(moved);

    plat::OnceCallback<int(int)> twice = [](int n) { return 2 * n; };
    EXPECT_EQ(std::move(twice)(21), 42);
}

TEST(OnceCallbackTest, EmptyFunctionsAndNullStayEmpty) {
    EXPECT_FALSE(Done());
    EXPECT_FALSE(Done(nullptr));
    // The wrapper must look inside: an empty std::function is an object, but calling it would
    // throw.
    EXPECT_FALSE(Done(std::function<void(int, const std::string&)>()));
    void (*none)(int, const std::string&) = nullptr;
    EXPECT_FALSE(Done(none));
}

TEST(OnceCallbackTest, SplitHalvesRunTheCallbackFromWhicheverPathRuns) {
    for (int path : {0, 1}) {
        std::string heard;
        int runs = 0;
        auto [answer, failure] = plat::splitOnce(Done([&](int n, const std::string& text) {
            ++runs;
            heard = text + std::to_string(n);
        }));
        ASSERT_TRUE(answer);
        ASSERT_TRUE(failure);
        if (path == 0)
            std::move(answer)(1, "answer ");
        else
            std::move(failure)(2, "failure ");
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(heard, path == 0 ? "answer 1" : "failure 2");
    }
    // Splitting an empty callback gives two empty halves, so a caller can still test either one.
    auto [first, second] = plat::splitOnce(Done());
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

TEST(OnceCallbackTest, BoundTaskIsCopyableAndRunsTheCallbackWithCopiesOfItsArguments) {
    std::string heard;
    std::string text = "bound ";
    std::function<void()> task = plat::bindOnce(
        Done([&heard](int n, const std::string& t) { heard = t + std::to_string(n); }), 3, text);
    // Changed after binding, so hearing "bound 3" proves the task kept its own copy of the text.
    text = "changed ";
    std::function<void()> copy = task;
    copy();
    EXPECT_EQ(heard, "bound 3");
    // A task made from an empty callback can still be called and does nothing.
    std::function<void()> nothing = plat::bindOnce(Done(), 1, text);
    nothing();
}

#ifndef NDEBUG
TEST(OnceCallbackDeathTest, RunningBothHalvesOfASplitCallbackIsCaughtInDebugBuilds) {
    auto [answer, failure] = plat::splitOnce(Done([](int, const std::string&) {}));
    std::move(answer)(1, "");
    // EXPECT_DEATH runs the call in a child process and looks for "ran twice" in its error output,
    // so the test itself goes on.
    EXPECT_DEATH(std::move(failure)(2, ""), "ran twice");
}

TEST(OnceCallbackDeathTest, RunningAConsumedCallbackIsCaughtInDebugBuilds) {
    Done done = [](int, const std::string&) {};
    std::move(done)(1, "");
    EXPECT_DEATH(std::move(done)(2, ""), "ran twice");
}
#endif

}  // namespace
