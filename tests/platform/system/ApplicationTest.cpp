/*
 * Moves the shared application object between its states, sets its badge and has it open
 * addresses, then checks notifications, log, toasts and the list of addresses tried. Web addresses
 * go to an external opener program, which a small script replaces here so that its arguments can
 * be read back from a file. Because that script runs in its own process, tests wait on the loop
 * before they look at its output. An address that cannot be opened must return false and be shown
 * to the user.
 */
#include "platform/system/Application.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Toast.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

using State = plat::ApplicationCore::State;

class ApplicationTest : public PlatformFixture {};

TEST_F(ApplicationTest, TransitionsPostTheLifecycleNotificationsInOrder) {
    std::vector<std::string> posted;
    // Declared after the list of names and so destroyed before it, which matters because the
    // observers append to that list by reference.
    std::vector<plat::Subscription> observations;
    for (const char* name :
         {plat::kApplicationWillResignActiveNotification, plat::kApplicationDidEnterBackgroundNotification,
          plat::kApplicationWillEnterForegroundNotification, plat::kApplicationDidBecomeActiveNotification})
        observations.push_back(plat::NotificationCenter::defaultCenter().addObserver(
            name, [&](const plat::Notification& n) { posted.push_back(n.name); }));
    // Each step starts from the state the previous one left, so the rows cannot be reordered. The
    // first expects no notification, as the application is already active. Coming back from
    // Background posts two names, while coming back from Inactive posts one, since the foreground
    // was never left.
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
        // Compared without running the loop, so the notifications must have been delivered by the
        // time transitionTo() returns.
        EXPECT_EQ(posted, c.names);
    }
}

TEST_F(ApplicationTest, BadgeAndOpenedAddresses) {
    auto& app = plat::ApplicationCore::shared();
    app.setApplicationIconBadgeNumber(3);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 3);
    // A negative badge is stored as 0, not kept or refused.
    app.setApplicationIconBadgeNumber(-2);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);

    // Registered in mixed case and opened below as "weixin", because schemes are compared without
    // regard to case.
    app.registerOpenableScheme("WeiXin");
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://velmora.test/", true}, {"weixin://pay", true}, {"tel:10086", false}, {"no-scheme", false}};
    for (const auto& c : cases) EXPECT_EQ(app.openURL(c.url), c.opens) << c.url;
    // Addresses that were refused are recorded as well: two of the four did not open.
    EXPECT_EQ(app.openedURLs().size(), 4u);
    EXPECT_EQ(app.openedURLs()[1], "weixin://pay");
}

class OpeningAddressesTest : public UiFixture {
protected:
    // A stand-in for the desktop's opener that writes the arguments it got, one a line.
    std::filesystem::path standInOpener() {
        const auto script = home() / "opener.sh";
        // The script writes to a .tmp file and renames it, so a test that sees the .args file sees
        // it complete. The stream is a temporary that closes at the end of this statement, which
        // matters because Linux refuses to run a file that is still open for writing.
        std::ofstream(script)
            << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n";
        ::chmod(script.c_str(), 0755);
        return script;
    }
};

TEST_F(OpeningAddressesTest, TheDesktopsOpenerIsTheDefault) {
    // Asks a newly built object, since the shared one may have had its opener replaced.
    EXPECT_EQ(plat::ApplicationCore().urlOpener(), std::vector<std::string>{"xdg-open"});
}

// A web address reaches the opener as one argument, as it stands: no shell reads it.
TEST_F(OpeningAddressesTest, AWebAddressGoesToTheOpenerAsOneArgumentWithoutAShell) {
    auto& app = plat::ApplicationCore::shared();
    const auto opener = standInOpener();
    app.setURLOpener({opener.string()});
    // If a shell read this text, the $(touch ...) part would create the file "ran", and the
    // semicolon and quotes would split the address. The absence of that file is checked below.
    const std::string address =
        "https://apps.velmora.test/kess-jobs?a=1&b=$(touch " + (home() / "ran").string() + ");echo 'x'";
    ASSERT_TRUE(app.openURL(address));
    const auto args = opener.string() + ".args";
    // The opener finishes in its own time, so the loop runs until the output appears, for 10
    // seconds at most.
    ASSERT_TRUE(loop().runUntil([&] { return std::filesystem::exists(args); }, 10s));
    // One line means one argument; an address split at its spaces would fill several.
    EXPECT_EQ(plat::readFile(args), address + "\n");
    EXPECT_FALSE(std::filesystem::exists(home() / "ran"));
    EXPECT_EQ(app.openedURLs(), std::vector<std::string>{address});
    EXPECT_TRUE(plat::Toast::visibleToasts().empty());
}

TEST_F(OpeningAddressesTest, WhatThisDeviceCannotOpenIsSaidAndLogged) {
    auto& app = plat::ApplicationCore::shared();
    const auto opener = standInOpener();
    app.setURLOpener({opener.string()});
    for (const std::string address : {"tel://4005550142", "kessjobs://open", "app-settings:"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(app.openURL(address));
        const auto toasts = plat::Toast::visibleToasts();
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0]->message(), "本设备无法打开此链接");
        EXPECT_NE(allLogText().find("this device cannot open " + address), std::string::npos);
        // Gives the toast time to disappear. Otherwise the next address would find two of them,
        // and the check for exactly one would fail.
        loop().runFor(3s);
        EXPECT_TRUE(plat::Toast::visibleToasts().empty());
    }
    settle();
    // The script leaves this file whenever it runs, so its absence shows that these schemes were
    // not handed to the opener.
    EXPECT_FALSE(std::filesystem::exists(opener.string() + ".args"));
    EXPECT_EQ(app.openedURLs().size(), 3u);
}

TEST_F(OpeningAddressesTest, AMissingOpenerIsSaidNotSilent) {
    auto& app = plat::ApplicationCore::shared();
    app.setURLOpener({(home() / "no-such-opener").string()});
    // The result is false without the loop having run, so a failure to start the program must be
    // known before openURL() returns.
    EXPECT_FALSE(app.openURL("https://apps.velmora.test/drovank-tennis"));
    EXPECT_NE(allLogText().find("could not be started"), std::string::npos);
    const auto toasts = plat::Toast::visibleToasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->message(), "本设备无法打开此链接");
}

}  // namespace
}  // namespace vtest
