#include "platform/system/Application.h"

#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

using State = plat::ApplicationCore::State;

class ApplicationTest : public PlatformFixture {};

TEST_F(ApplicationTest, TransitionsPostTheLifecycleNotificationsInOrder) {
    std::vector<std::string> posted;
    std::vector<plat::Subscription> observations;
    for (const char* name :
         {plat::kApplicationWillResignActiveNotification, plat::kApplicationDidEnterBackgroundNotification,
          plat::kApplicationWillEnterForegroundNotification, plat::kApplicationDidBecomeActiveNotification})
        observations.push_back(plat::NotificationCenter::defaultCenter().addObserver(
            name, [&](const plat::Notification& n) { posted.push_back(n.name); }));
    struct Case {
        State to;
        std::vector<std::string> names;
    } cases[] = {
        {State::Active, {}},
        {State::Background,
         {plat::kApplicationWillResignActiveNotification, plat::kApplicationDidEnterBackgroundNotification}},
        {State::Active,
         {plat::kApplicationWillEnterForegroundNotification, plat::kApplicationDidBecomeActiveNotification}},
        {State::Inactive, {plat::kApplicationWillResignActiveNotification}},
        {State::Active, {plat::kApplicationDidBecomeActiveNotification}},
    };
    auto& app = plat::ApplicationCore::shared();
    for (const auto& c : cases) {
        posted.clear();
        app.transitionTo(c.to);
        EXPECT_EQ(app.applicationState(), c.to);
        EXPECT_EQ(posted, c.names);
    }
}

TEST_F(ApplicationTest, BadgeAndOpenedAddresses) {
    auto& app = plat::ApplicationCore::shared();
    app.setApplicationIconBadgeNumber(3);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 3);
    app.setApplicationIconBadgeNumber(-2);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);

    app.registerOpenableScheme("WeiXin");
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://velmora.test/", true}, {"weixin://pay", true}, {"tel:10086", false}, {"no-scheme", false}};
    for (const auto& c : cases) EXPECT_EQ(app.openURL(c.url), c.opens) << c.url;
    EXPECT_EQ(app.openedURLs().size(), 4u);
    EXPECT_EQ(app.openedURLs()[1], "weixin://pay");
}

}  // namespace
}  // namespace vtest
