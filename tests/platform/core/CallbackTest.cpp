#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/Callback.h"

namespace {

using Done = plat::OnceCallback<void(int, const std::string&)>;

static_assert(!std::is_copy_constructible_v<Done>);
static_assert(!std::is_invocable_v<Done&, int, const std::string&>, "only a consumed callback runs");
static_assert(std::is_invocable_v<Done&&, int, const std::string&>);

TEST(OnceCallbackTest, RunsOnceWithItsArgumentsAndMayOwnMoveOnlyState) {
    std::string heard;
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
    EXPECT_FALSE(Done(std::function<void(int, const std::string&)>()));
    void (*none)(int, const std::string&) = nullptr;
    EXPECT_FALSE(Done(none));
}

#ifndef NDEBUG
TEST(OnceCallbackDeathTest, RunningAConsumedCallbackIsCaughtInDebugBuilds) {
    Done done = [](int, const std::string&) {};
    std::move(done)(1, "");
    EXPECT_DEATH(std::move(done)(2, ""), "ran twice");
}
#endif

}  // namespace
