/*
 * Checks a result type that holds either a value or a plat::Error, and its void form, which holds
 * success or an error. A success is built straight from the value, a failure through
 * plat::unexpected. The tests ask which side is held before they read it, and the death test shows
 * that reading the other side ends the process with a message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/core/Callback.h"
#include "platform/core/Expected.h"

namespace {

const plat::Error kRefused{"test.domain", 7, "refused"};

TEST(ExpectedTest, HoldsEitherTheValueOrTheErrorAndSaysWhich) {
    plat::Expected<std::string> answer = std::string("kessmont");
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(static_cast<bool>(answer));
    EXPECT_EQ(*answer, "kessmont");
    EXPECT_EQ(answer->size(), 8u);
    answer.value() += "!";
    EXPECT_EQ(answer.value(), "kessmont!");
    EXPECT_EQ(answer.value_or("none"), "kessmont!");

    plat::Expected<std::string> failure = plat::unexpected(kRefused);
    EXPECT_FALSE(failure.has_value());
    EXPECT_FALSE(static_cast<bool>(failure));
    EXPECT_EQ(failure.error(), kRefused);
    EXPECT_EQ(failure.value_or("none"), "none");

    EXPECT_EQ(answer, plat::Expected<std::string>(std::string("kessmont!")));
    EXPECT_NE(answer, failure);
    EXPECT_EQ(failure, plat::Expected<std::string>(plat::unexpected(kRefused)));
}

TEST(ExpectedTest, CarriesMoveOnlyValuesThroughAOneShotCompletion) {
    plat::Expected<std::unique_ptr<int>> heard = plat::unexpected({});
    // The lambda writes to heard by reference, so heard has to outlive done. It starts as an
    // error, so the success seen below can only come from the call.
    plat::OnceCallback<void(plat::Expected<std::unique_ptr<int>>)> done =
        [&heard](plat::Expected<std::unique_ptr<int>> result) { heard = std::move(result); };
    std::move(done)(std::make_unique<int>(4));
    ASSERT_TRUE(heard);
    // Dereferencing the moved Expected lets the unique_ptr move out; it could not be copied.
    std::unique_ptr<int> taken = *std::move(heard);
    EXPECT_EQ(*taken, 4);
}

TEST(ExpectedTest, VoidIsSuccessOrAnError) {
    plat::Expected<void> done;
    EXPECT_TRUE(done.has_value());
    done.value();
    plat::Expected<void> failed = plat::unexpected(kRefused);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), kRefused);
    EXPECT_EQ(done, plat::Expected<void>());
    EXPECT_NE(done, failed);
}

// EXPECT_DEATH runs its statement in a child process, so the test itself goes on to the next
// check. The message is matched as a regular expression, hence the escaped parentheses.
TEST(ExpectedDeathTest, ReadingTheWrongSideAborts) {
    plat::Expected<int> failure = plat::unexpected(kRefused);
    EXPECT_DEATH((void)failure.value(), "value of an error");
    EXPECT_DEATH((void)*failure, "value of an error");
    plat::Expected<int> answer = 3;
    EXPECT_DEATH((void)answer.error(), "error\\(\\) of a value");
    plat::Expected<void> failed = plat::unexpected(kRefused);
    EXPECT_DEATH(failed.value(), "value of an error");
    EXPECT_DEATH((void)plat::Expected<void>().error(), "error\\(\\) of a success");
}

}  // namespace
