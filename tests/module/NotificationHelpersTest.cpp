/*
 * Checks what an observer receives when the posting helpers send a notification, with and without
 * a flag. Each test posts while a short-lived observer listens and then examines the copy that
 * observer kept.
 */
#include "module/NotificationHelpers.h"

#include <optional>

#include "platform/NotificationCenter.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

using plat::Json;

class NotificationHelpersTest : public PlatformFixture {
protected:
    // Stays empty when post() sends nothing under this name, which is why the tests assert the
    // result before reading it. The observer writes to heard by reference, so its handle is
    // confined to the inner block and is gone before the function returns.
    std::optional<plat::Notification> postedAfter(const std::function<void()>& post) {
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

}  // namespace
}  // namespace vtest
