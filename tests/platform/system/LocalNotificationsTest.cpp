/*
 * Presents local notifications and checks the record kept of them, along with the command that
 * would show them on the desktop. That command is a list of arguments for gdbus, so texts are
 * quoted for its GVariant parser and not for a shell. Showing on the desktop is off by default,
 * and a missing session bus must not affect the record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/LocalNotifications.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/PlatformFixture.h"

namespace {

using plat::LocalNotification;
using plat::LocalNotifications;

class LocalNotificationsTest : public vtest::PlatformFixture {};

TEST_F(LocalNotificationsTest, PresentedNotificationsAreKeptInOrder) {
    auto& center = LocalNotifications::shared();
    EXPECT_FALSE(center.showsOnDesktop());
    center.presentLocalNotificationNow({"第一", plat::kLocalNotificationDefaultSoundName});
    center.presentLocalNotificationNow({"second", std::nullopt});
    EXPECT_EQ(center.presentedNotifications(),
              (std::vector<LocalNotification>{{"第一", plat::kLocalNotificationDefaultSoundName},
                                              {"second", std::nullopt}}));
}

TEST_F(LocalNotificationsTest, TextsAreQuotedForTheNotificationService) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    const std::vector<Case> cases = {
        {"成功帮您登录了Velmora", "'成功帮您登录了Velmora'"},
        {"it's", "'it\\'s'"},
        {"a\\b\"c", "'a\\\\b\\\"c'"},
        {"line\nbreak", "'line\\u000abreak'"},
        {"', 0) ; rm", "'\\', 0) ; rm'"},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalNotifications::gvariantString(c.text), c.quoted) << c.text;
}

TEST_F(LocalNotificationsTest, DesktopCommandCarriesTheBodyAsOneArgument) {
    const auto command = LocalNotifications::desktopCommand(
        {"x'; touch /tmp/p", plat::kLocalNotificationDefaultSoundName}, "Velmora");
    ASSERT_FALSE(command.empty());
    EXPECT_EQ(command.front(), "gdbus");
    // Looks for an element equal to the whole quoted body; a body split over several arguments
    // would not be found.
    EXPECT_NE(std::find(command.begin(), command.end(), "'x\\'; touch /tmp/p'"), command.end());
    EXPECT_NE(std::find(command.begin(), command.end(), "org.freedesktop.Notifications.Notify"),
              command.end());
    EXPECT_NE(command[command.size() - 2].find("sound-name"), std::string::npos);
    const auto silent = LocalNotifications::desktopCommand({"x", std::nullopt}, "Velmora");
    // The hints stand second to last. Without a sound they are empty, and then the type has to be
    // spelled out, because GVariant cannot infer it from {} alone.
    EXPECT_EQ(silent[silent.size() - 2], "@a{sv} {}");
}

TEST_F(LocalNotificationsTest, MissingSessionBusIsNoError) {
    vtest::EnvGuard env;
    // Both ways of finding the bus are closed: the address is unset, and the runtime directory
    // points to the test's home, where no bus is listening.
    env.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    env.set("XDG_RUNTIME_DIR", home().string());
    EXPECT_FALSE(LocalNotifications::sessionBusAvailable());
    auto& center = LocalNotifications::shared();
    center.setShowsOnDesktop(true);
    center.presentLocalNotificationNow({"text", std::nullopt});
    // The notification is recorded even though desktop display was switched on and could not take
    // place.
    EXPECT_EQ(center.presentedNotifications().size(), 1u);
}

}  // namespace
