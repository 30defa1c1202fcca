/*
 * Checks what observers receive from the notification helpers. Each test hands a posting call to
 * one capture routine, which listens for a single test name and returns the notification heard,
 * and then compares its userInfo with the expected JSON.
 */
#include "module/common/NotificationHelpers.h"

#include <optional>

#include "platform/core/NotificationCenter.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

using plat::Json;

class NotificationHelpersTest : public PlatformFixture {
protected:
    // Returns empty when nothing was heard, and the last notification when several were. The
    // result is read as soon as post returns, so delivery has to happen within the call.
    std::optional<plat::Notification> postedAfter(const std::function<void()>& post) {
        // Declared outside the block so that it outlives the observation, whose callback writes to
        // it by reference.
        std::optional<plat::Notification> heard;
        {
            auto observation = plat::NotificationCenter::defaultCenter().addObserver(
                "VLM_TEST_NOTIFICATION", [&](const plat::Notification& n) { heard = n; });
            post();
        }
        return heard;
    }
};

TEST_F(NotificationHelpersTest, PlainPostCarriesNoUserInfo) {
    auto heard = postedAfter([] { postNotificationNamed("VLM_TEST_NOTIFICATION"); });
    ASSERT_TRUE(heard);
    EXPECT_TRUE(heard->userInfo.empty());
}

TEST_F(NotificationHelpersTest, FlagTravelsAsText) {
    for (bool flag : {true, false}) {
        auto heard = postedAfter([&] { postNotificationNamedWithFlag("VLM_TEST_NOTIFICATION", flag); });
        ASSERT_TRUE(heard);
        // Observers compare with the texts; a boolean would never match.
        EXPECT_EQ(heard->userInfo, Json({{"key", flag ? "YES" : "NO"}}));
        EXPECT_TRUE(heard->userInfo["key"].is_string());
    }
}

TEST_F(NotificationHelpersTest, ResultCarriesTheErrorOnlyWhenThereIsOne) {
    struct Case {
        const char* name;
        Json result;
        std::optional<plat::Error> error;
        Json expected;
    };
    // Without an error the "error" key is absent, not null. An empty reason drops only its own
    // key, while code 0 is still written.
    const Case cases[] = {
        {"no error", true, std::nullopt, {{"result", true}}},
        {"error with a reason",
         1,
         plat::Error{"some.domain", 4, "密码错误"},
         {{"result", 1},
          {"error", {{"domain", "some.domain"}, {"code", 4}, {"localizedFailureReason", "密码错误"}}}}},
        {"error without a reason",
         false,
         plat::Error{"some.domain", 0, ""},
         {{"result", false}, {"error", {{"domain", "some.domain"}, {"code", 0}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto heard = postedAfter([&] { postResultNotification("VLM_TEST_NOTIFICATION", c.result, c.error); });
        ASSERT_TRUE(heard);
        // Compares whole objects, so an extra key fails as well as a missing one.
        EXPECT_EQ(heard->userInfo, c.expected);
    }
}

}  // namespace
}  // namespace vtest
