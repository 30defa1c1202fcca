/*
 * Checks what the main screen changes when the monitor, the user, a notification or the web
 * service acts on it. A test prepares accounts, versions or settings where it needs them, calls
 * start() for a launch in the background, and then mostly calls the screen's delegate methods
 * directly. Effects are read back from the bar, the pill, the page on show, the window and the
 * journal of requests. Several tables rebuild the whole fixture for each case, because the screen
 * and the shared managers carry state from one step to the next.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captive/VLMAppMonitor.h"
#include "module/account/VLMAuthResultInfo.h"
#include "module/common/VLMSettingConfig.h"
#include "module/devices/VLMSafeMessageManager.h"
#include "module/login/VLMLoginManager.h"
#include "module/webservice/PushService.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/system/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/AppTestSupport.h"
#include "ui/city/VLMKessmontViewController.h"
#include "ui/common/VLMActivityTempViewController.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/main/VLMMainContentViewController.h"
#include "ui/personal/VLMPersonalViewController.h"
#include "ui/portal/VLMPortalContainerViewController.h"
#include "ui/portal/VLMPortalContentViewController.h"
#include "ui/portal/VLMPortalListViewController.h"
#include "ui/wifi/LoginAlertView.h"
#include "ui/wifi/VLMConnectionIndicator.h"
#include "ui/wifi/VLMNetworkViewController.h"

namespace {

using namespace vtest;
using Display = VLMNetworkViewController::Display;

// The main screen right after a launch in the background (no probe, no web-service login of its own).
class MainScreenTest : public AppFixture {
protected:
    // With no argument the phone is on the "Velmora" Wi-Fi; an explicit std::nullopt means
    // cellular.
    void start(const std::optional<std::string>& ssid = "Velmora") {
        if (ssid)
            onWifi(*ssid);
        else
            onCellular();
        launch(true);
        ASSERT_TRUE(main());
        // These 0.2 s count towards timers that began at loading; the push registration test
        // includes them in its sum.
        advance(0.2);
    }
    // Dereferences main() unchecked, so it may be used only after start() has found the main
    // screen.
    VLMMainViewControllerV2& screen() { return *main(); }
    VLMBottomBar& bar() { return *screen().bottomBar(); }
    // Reads the highlight from the animation stored on the button's layer under its key, so it
    // reports what is on screen and not a remembered flag.
    bool networkButtonPulses() {
        return static_cast<bool>(bar().networkButton->layer()->animationForKey("network-highlight"));
    }
    // Null whenever the page on show is of another type, which is how the home tab runs assert
    // that no network tab exists.
    std::shared_ptr<VLMNetworkViewController> networkTab() {
        return std::dynamic_pointer_cast<VLMNetworkViewController>(
            screen().currentContentViewController.lock());
    }
    // An indicator that the screen still holds but that is in no window counts as no pill.
    std::optional<std::string> pill() {
        auto indicator = screen().connectionIndicator;
        if (!indicator || !indicator->window()) return std::nullopt;
        return indicator->infoLabel->text();
    }
    // Looks only at the window's direct subviews, so an alert nested in another view would not be
    // found.
    std::shared_ptr<LoginAlertView> loginAlert() {
        for (const auto& subview : window()->subviews())
            if (auto alert = std::dynamic_pointer_cast<LoginAlertView>(subview)) return alert;
        return nullptr;
    }
    void showTab(long index) {
        // Goes through the button like a real tap, so the bar, its delegate and the screen are all
        // exercised.
        tap(*bar().buttons[static_cast<std::size_t>(index)]);
        ASSERT_EQ(screen().currentIndex, index);
    }
    // The start-up web-service login, until its answer has been handled.
    void loginToWebService() {
        bool answered = false;
        // The observer has to be in place before the login starts, or an early answer would be
        // missed and the wait would run out.
        auto observation = plat::NotificationCenter::defaultCenter().addObserver(
            VLM_WS_AUTH_RESULT_NOTIFICATION, [&](const plat::Notification&) { answered = true; });
        screen().doWSLogin();
        EXPECT_TRUE(waitFor([&] { return answered; }));
        // The callback refers to the local flag, so the observation ends before that flag goes out
        // of scope.
        observation.reset();
        // Lets whatever the answer sets off, such as an alert, come up before the caller looks for
        // it.
        advance(0.5);
    }
    static plat::Error rejected() {
        // The message matters: the failure alert is expected to show this very text.
        return plat::Error{kVLMCaptiveErrorDomain, VLMCaptiveErrorRejected, "账号或密码错误"};
    }
};

TEST_F(MainScreenTest, MonitorCallsOnTheNetworkButtonTheNetworkTabAndThePill) {
    struct Case {
        const char* name;
        std::optional<std::string> ssid;  // nothing: cellular
        bool pulsingBefore;
        std::function<void(VLMMainViewControllerV2&)> calls;
        bool pulsing;
        // The network tab when it is the page shown: status line and display.
        std::string status;
        std::optional<Display> display;
        // Nothing here means that no pill may be visible. An empty display differs: it only skips
        // that comparison.
        std::optional<std::string> pill;
    };
    // Builds a complete login, start and result in one go: login(0) ends in success, and login(1),
    // like any other number, in the rejected error.
    const auto login = [](long result) {
        return [result](VLMMainViewControllerV2& m) {
            m.willDoCaptiveAuthentication();
            m.doCaptiveAuthenticationCompleted(result == 0 ? plat::Expected<void>()
                                                           : plat::unexpected(rejected()));
        };
    };
    // Where the two pulsing values differ, the calls must switch the highlight; where both are
    // true, as when a check begins, they must leave it running.
    const std::vector<Case> cases = {
        {"Wi-Fi on a supported network keeps the highlight", "Velmora", true,
         [](auto& m) { m.updateReachabilityStatus(plat::kReachabilityWifi); }, true, "当前网络:Velmora",
         std::nullopt, std::nullopt},
        {"Wi-Fi elsewhere clears it", "HomeWifi", true,
         [](auto& m) { m.updateReachabilityStatus(plat::kReachabilityWifi); }, false, "当前网络:HomeWifi",
         std::nullopt, std::nullopt},
        {"cellular clears it", std::nullopt, true,
         [](auto& m) { m.updateReachabilityStatus(plat::kReachabilityCellular); }, false, "已连接3G/4G网络",
         std::nullopt, std::nullopt},
        {"not reachable highlights", "Velmora", false,
         [](auto& m) { m.updateReachabilityStatus(plat::kReachabilityNotReachable); }, true, "网络连接已断开",
         std::nullopt, std::nullopt},
        {"unreadable highlights", "Velmora", false,
         [](auto& m) { m.updateReachabilityStatus(plat::kReachabilityUnreadable); }, true, "网络连接已断开",
         std::nullopt, std::nullopt},
        {"a check begins", "Velmora", true, [](auto& m) { m.willCheckCaptiveStatus(); }, true, "正在检测网络",
         Display::Checking, std::nullopt},
        {"online", "Velmora", true, [](auto& m) { m.updateCaptiveStatus(VLMWifiState::Online); }, false,
         "当前网络:Velmora", Display::Connected, std::nullopt},
        {"captive, no login running", "Velmora", true,
         [](auto& m) { m.updateCaptiveStatus(VLMWifiState::Captive); }, false, "当前网络:Velmora",
         Display::Disconnected, std::nullopt},
        {"no access", "Velmora", false, [](auto& m) { m.updateCaptiveStatus(VLMWifiState::NoAccess); }, true,
         "网络连接已断开", Display::Disconnected, std::nullopt},
        {"a login begins", "Velmora", false, [](auto& m) { m.willDoCaptiveAuthentication(); }, false,
         "正在检测网络", Display::Checking, "登录中"},
        {"the login failed", "Velmora", false, login(1), true, "网络连接已断开", Display::Disconnected,
         std::nullopt},
        {"the login succeeded", "Velmora", true, login(0), false, "当前网络:Velmora", Display::Connected,
         "登录成功"},
    };
    // The button and the pill must come out the same whichever tab is open, so the twelve cases
    // run twice, 24 launches in all.
    for (const long tab : {3L, 0L}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tab == 3 ? " (network tab)" : " (home tab)"));
            // The framework has already run SetUp for this test and will run TearDown after it, so
            // each round closes the previous fixture first and leaves the last one open.
            TearDown();
            SetUp();
            start(c.ssid);
            showTab(tab);
            // Set after the tab is open, so that whatever the launch or the tap did to the
            // highlight cannot decide the outcome.
            if (c.pulsingBefore)
                bar().highlightNetworkButton();
            else
                bar().dehighlightNetworkButton();

            // No time passes between the calls and the checks: the effects have to be there as
            // soon as the calls return.
            c.calls(screen());
            EXPECT_EQ(networkButtonPulses(), c.pulsing);
            EXPECT_EQ(pill(), c.pill);
            if (tab == 3) {
                ASSERT_TRUE(networkTab());
                EXPECT_EQ(networkTab()->statusText(), c.status);
                if (c.display) {
                    EXPECT_EQ(networkTab()->display(), *c.display);
                }
            } else {
                EXPECT_FALSE(networkTab());
            }
        }
    }
}

TEST_F(MainScreenTest, TheLoginPillSitsOverTheWindowBottomUntilTheAdvertisementIsDecided) {
    start();
    screen().willDoCaptiveAuthentication();
    auto indicator = screen().connectionIndicator;
    ASSERT_TRUE(indicator);
    // The pill hangs on the window itself, not on the screen's view, so it does not depend on the
    // page on show.
    EXPECT_EQ(indicator->superview(), window());
    const plat::Rect frame = indicator->frame();
    // In the 375 by 667 window the lower edge lies at 657, ten points above the bottom, and the
    // centre at 187.5.
    EXPECT_DOUBLE_EQ(frame.maxY(), 667 - 10);
    EXPECT_DOUBLE_EQ(frame.x() + frame.width() / 2, 375 / 2.0);
    EXPECT_TRUE(indicator->indicatorView->isAnimating());
    // A second login start makes no second pill.
    screen().willDoCaptiveAuthentication();
    EXPECT_EQ(screen().connectionIndicator, indicator);

    // The empty braces make an expected value without an error, which is a successful login.
    screen().doCaptiveAuthenticationCompleted({});
    EXPECT_EQ(indicator->infoLabel->text(), "登录成功");
    EXPECT_FALSE(indicator->indicatorView->isAnimating());
    ASSERT_TRUE(waitForAdAnswers());
    // Together with the next step this brackets the removal: the pill is still there 1.9 s after
    // the advertisement's answers and gone at 2.0 s.
    advance(1.9);
    EXPECT_EQ(pill(), "登录成功");
    advance(0.1);
    EXPECT_FALSE(screen().connectionIndicator);
    // The local pointer keeps the view alive after the screen has dropped it, so its removal from
    // the window can be checked separately.
    EXPECT_FALSE(indicator->superview());
}

TEST_F(MainScreenTest, ASuccessfulAutomaticLoginRefreshesWhatDependsOnTheNetwork) {
    start();
    auto pager =
        std::dynamic_pointer_cast<VLMMainContentViewController>(screen().currentContentViewController.lock());
    ASSERT_TRUE(pager);
    auto dashboard = std::dynamic_pointer_cast<VLMKessmontViewController>(pager->contentViewControllers[0]);
    // No login start was announced before; the successful result alone must trigger the refresh.
    screen().doCaptiveAuthenticationCompleted({});
    EXPECT_EQ(dashboard->updateRequests, 1);
    // The profile is fetched again.
    EXPECT_TRUE(waitFor([&] { return !sim().journal().matching("GET", "/api/account").empty(); }));

    // On the portal tab the portal goes back to its main menu.
    showTab(1);
    auto portal = std::dynamic_pointer_cast<VLMPortalContainerViewController>(
        screen().currentContentViewController.lock());
    ASSERT_TRUE(portal);
    auto menu = portal->portalListViewController;
    // The menus come from the web service, so the first submenu button exists only after an
    // answer.
    ASSERT_TRUE(waitFor([&] { return !menu->menus.empty() && !menu->menus[0]->subMenuButtons.empty(); }));
    menu->menus[0]->subMenuButtons[0]->sendActionsForControlEvents(plat::ControlEventTouchUpInside);
    // An open submenu gives the portal something to leave; without it the return to the main menu
    // could not be told from doing nothing.
    EXPECT_TRUE(portal->portalContentViewController->currentMenu);
    screen().doCaptiveAuthenticationCompleted({});
    EXPECT_FALSE(portal->portalContentViewController->currentMenu);
    EXPECT_EQ(menu->currentButton, menu->homeButton);
    // This dashboard belongs to the home page that was left and lives on only through the local
    // pointer. The second success goes to the page on show, so the count stays at 1.
    EXPECT_EQ(dashboard->updateRequests, 1);
}

TEST_F(MainScreenTest, AFailedAutomaticLoginShowsTheAlertThatOpensTheLoginScreen) {
    start();
    screen().willDoCaptiveAuthentication();
    screen().doCaptiveAuthenticationCompleted(plat::unexpected(rejected()));
    auto alert = loginAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->titleLabel->text(), "登录失败");
    EXPECT_EQ(alert->messageLabel->text(), "账号或密码错误");
    advance(0.5);
    tap(*alert->otherButton);
    advance(0.5);
    EXPECT_FALSE(loginAlert());
    auto login = loginScreen();
    ASSERT_TRUE(login);
    // This login is for the network, with the main screen as delegate to hear of its success. The
    // "change password" button opens the same screen without either.
    EXPECT_TRUE(login->forAuthen);
    EXPECT_FALSE(login->passwordChange);
    // The cast brings both sides to the same pointer type, so the comparison is about the object.
    EXPECT_EQ(login->delegate.lock(), std::static_pointer_cast<VLMConnectionVCDelegate>(main()));
}

TEST_F(MainScreenTest, AMonitorAskingForAnAccountOpensTheLoginScreenOnce) {
    start();
    screen().requireAccountInput();
    auto login = loginScreen();
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->forAuthen);
    EXPECT_EQ(login->delegate.lock(), std::static_pointer_cast<VLMConnectionVCDelegate>(main()));
    // Asking again while the login screen is open must neither replace it nor stack another on
    // top.
    screen().requireAccountInput();
    EXPECT_EQ(loginScreen(), login);
    // The two children are the navigation stack of the main screen and the login screen.
    EXPECT_EQ(root()->childViewControllers().size(), 2u);

    // The user's own login on it shows the network as open.
    screen().onBottomButtonSelected(3);
    // Calls the delegate method that the login screen would call; the network tab was opened first
    // so that the effect can be read there.
    screen().onLoginSucceeded();
    EXPECT_EQ(networkTab()->display(), Display::Connected);
}

TEST_F(MainScreenTest, Tabs) {
    struct Case {
        long index;
        const char* page;
        // True when the page sits in a navigation controller of its own, false when it is a direct
        // child of the main screen.
        bool wrapped;
    };
    const std::vector<Case> cases = {{0, "VLMMainContentViewController", false},
                                     {1, "VLMPortalContainerViewController", false},
                                     {2, "VLMActivityTempViewController", true},
                                     {3, "VLMNetworkViewController", true},
                                     {4, "VLMPersonalViewController", true}};
    start();
    // The link back to the main screen is a different member in different page types, so each type
    // is tried in turn. The personal page matches none and yields null, which is what the check
    // for index 4 expects.
    auto backReference =
        [&](const std::shared_ptr<plat::ViewController>& page) -> std::shared_ptr<VLMViewController> {
        if (auto p = std::dynamic_pointer_cast<VLMMainContentViewController>(page))
            return p->mainViewController.lock();
        if (auto p = std::dynamic_pointer_cast<VLMPortalContainerViewController>(page))
            return p->mainViewController.lock();
        if (auto p = std::dynamic_pointer_cast<VLMActivityTempViewController>(page))
            return p->containerViewController.lock();
        if (auto p = std::dynamic_pointer_cast<VLMNetworkViewController>(page))
            return p->mainViewController.lock();
        return nullptr;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Home is already open after the launch, and tapping an open tab keeps its page. Going to
        // tab 4 first makes the tap on home build a new one.
        if (c.index == 0) showTab(4);
        showTab(c.index);
        auto page = screen().currentContentViewController.lock();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->className(), c.page);
        EXPECT_EQ(backReference(page),
                  c.index == 4 ? nullptr : std::static_pointer_cast<VLMViewController>(main()));
        auto holder = page->parentViewController();
        // For an unwrapped page the parent is the main screen itself, so the cast gives null.
        EXPECT_EQ(static_cast<bool>(std::dynamic_pointer_cast<plat::NavigationController>(holder)),
                  c.wrapped);
        // One page at a time, in the content area under the bar.
        ASSERT_EQ(screen().childViewControllers().size(), 1u);
        auto shown = screen().childViewControllers()[0];
        EXPECT_EQ(shown, c.wrapped ? holder : page);
        EXPECT_EQ(shown->view()->superview(), screen().containerView());
        // The page fills the whole view and runs on beneath the bar, so the bar has to stay the
        // last subview to be drawn over it.
        EXPECT_EQ(shown->view()->frame(), screen().view()->bounds());
        EXPECT_EQ(screen().view()->subviews().back(), screen().bottomBar());
        // The promotions start right under the tab's opaque bar, not a bar's height lower.
        if (auto promotions = std::dynamic_pointer_cast<VLMActivityTempViewController>(page)) {
            // Frames are meaningful only after pending layout has run.
            window()->layoutIfNeeded();
            const auto& table = *promotions->tableView;
            // The table's frame is relative to its superview; converting it first makes an extra
            // offset from a view in between show up.
            EXPECT_EQ(table.superview()->convertRectToView(table.frame(), nullptr).minY(),
                      plat::NavigationBar::kHeight);
        }

        // The tab again: the same page (the portal goes back to its main menu).
        auto portal = std::dynamic_pointer_cast<VLMPortalContainerViewController>(page);
        if (portal) {
            auto menu = portal->portalListViewController;
            ASSERT_TRUE(
                waitFor([&] { return !menu->menus.empty() && !menu->menus[0]->subMenuButtons.empty(); }));
            // Opens a submenu so that the second tap on the tab has something to close.
            menu->menus[0]->subMenuButtons[0]->sendActionsForControlEvents(plat::ControlEventTouchUpInside);
            EXPECT_TRUE(portal->portalContentViewController->currentMenu);
        }
        tap(*bar().buttons[static_cast<std::size_t>(c.index)]);
        EXPECT_EQ(screen().currentContentViewController.lock(), page);
        if (portal) {
            EXPECT_FALSE(portal->portalContentViewController->currentMenu);
        }
    }
    // Another tab and back: a new page.
    auto network = screen().currentContentViewController.lock();
    showTab(3);
    showTab(4);
    EXPECT_NE(screen().currentContentViewController.lock(), network);
    // Out of range: the index is noted, nothing else changes.
    auto page = screen().currentContentViewController.lock();
    // The tabs run from 0 to 4 and no button has index 7, so the delegate method is called
    // directly.
    screen().onBottomButtonSelected(7);
    EXPECT_EQ(screen().currentIndex, 7);
    EXPECT_EQ(screen().currentContentViewController.lock(), page);
}

TEST_F(MainScreenTest, TheBarAndTheContentAreaFillTheScreen) {
    start();
    // The bar takes the lowest 49 points, from 618 to 667; the content area is not shortened for
    // it.
    EXPECT_EQ(bar().frame(), (plat::Rect{0, 667 - 49, 375, 49}));
    EXPECT_EQ(screen().containerView()->frame(), (plat::Rect{0, 0, 375, 667}));
    EXPECT_EQ(screen().customNavigationController.lock()->bottomBar, screen().bottomBar());
    EXPECT_EQ(bar().delegate.lock(), std::static_pointer_cast<VLMBottomBarDelegate>(main()));
}

TEST_F(MainScreenTest, WebServiceLoginAlerts) {
    // The check below only separates None from the rest; which alert came up shows in its message
    // and its button titles.
    enum Alert { None = -1, ServerMessage = 0, OptionalUpdate = 1, RequiredUpdate = 2 };
    struct Case {
        const char* name;
        const char* latest;
        const char* minimum;
        bool rightPassword;
        bool active;
        // Nothing here leaves the setting unstored, which has to act like consent to the update
        // notice.
        std::optional<bool> updateSetting;
        Alert alert;
        std::optional<std::string> message;
        std::vector<std::string> actions;
    };
    // The application counts as 1.0.0. A latest version of 2.0.0 with minimum 0 makes the update
    // optional, while a minimum of 2.0.0 makes it required. A refusal is shown only while active,
    // but the required update is shown in the background too.
    const std::vector<Case> cases = {
        {"current version", "1.0.0", "0", true, true, std::nullopt, None, std::nullopt, {}},
        {"newer version, notice wanted",
         "2.0.0",
         "0",
         true,
         false,
         std::nullopt,
         OptionalUpdate,
         "有新版本可用，建议更新后使用",
         {"取消", "更新", "不再提醒"}},
        {"newer version, notice declined", "2.0.0", "0", true, true, false, None, std::nullopt, {}},
        {"refused while active",
         "1.0.0",
         "0",
         false,
         true,
         std::nullopt,
         ServerMessage,
         "用户名或密码错误",
         {"知道了", "修改密码"}},
        {"refused in the background", "1.0.0", "0", false, false, std::nullopt, None, std::nullopt, {}},
        {"version too old, in the background",
         "2.0.0",
         "2.0.0",
         true,
         false,
         std::nullopt,
         RequiredUpdate,
         "当前版本过低，请更新后使用",
         {"取消", "更新"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        storeAccount();
        // The stored password stays the same in every case; a refusal is produced by giving the
        // account on the service a different one.
        service().accounts().addAccount(kAppPhone, c.rightPassword ? kAppPassword : "another-password");
        service().accounts().setVersions(c.latest, c.minimum);
        // Has to be stored before the login, because the answer is what leads to the notice.
        if (c.updateSetting)
            VLMSettingConfig::setValue(*c.updateSetting, VLMSettingConfig::VERSIONBASED_KEY_UPDATE_APP());
        start();
        // start() launches in the background, so the state is set explicitly afterwards, and
        // before the login whose alert depends on it.
        plat::ApplicationCore::shared().setApplicationState(
            c.active ? plat::ApplicationCore::State::Active : plat::ApplicationCore::State::Background);
        loginToWebService();
        auto alert = alertOf(root());
        ASSERT_EQ(static_cast<bool>(alert), c.alert != None);
        if (alert) {
            EXPECT_FALSE(alert->alertTitle());
            EXPECT_EQ(alert->message(), c.message);
            EXPECT_EQ(actionTitles(*alert), c.actions);
            EXPECT_EQ(alert->actions()[0]->style(), plat::AlertActionStyle::Cancel);
        }
        // Only a successful login checks the safety message.
        EXPECT_TRUE(waitFor([&] {
            // A version that is too old does not count as a successful login even with the right
            // password, so minimum "2.0.0" expects no request.
            return sim().journal().matching("GET", "/api/account/has_personal_message").size() ==
                   (c.rightPassword && std::string(c.minimum) == "0" ? 1u : 0u);
        }));
    }
}

TEST_F(MainScreenTest, WhatTheAlertButtonsDo) {
    service().accounts().setVersions("2.0.0", "0");
    storeAccount();
    start();
    // Returns null when the login brings up no alert, which the declined notice below relies on.
    const auto loginAndAlert = [&] {
        loginToWebService();
        return alertOf(root());
    };

    // "update" hands the operator's download page (no store here) to the platform's opener, a stand-in
    // that writes the address it got.
    const auto opener = home() / "opener.sh";
    // The script writes to a temporary name and then renames it, so the .args file is complete
    // from the moment it exists and waiting for its existence is enough.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n";
    ::chmod(opener.c_str(), 0755);
    plat::ApplicationCore::shared().setURLOpener({opener.string()});
    auto alert = loginAndAlert();
    ASSERT_TRUE(alert);
    press(alert, "更新");
    const auto args = opener.string() + ".args";
    // The opener runs as a separate process, so the loop waits for its file, for ten seconds at
    // most.
    ASSERT_TRUE(loop().runUntil([&] { return std::filesystem::exists(args); }, 10s));
    EXPECT_EQ(plat::readFile(args), "https://www.velmora.test/download\n");

    // While another alert is on screen a new one is dropped.
    alert = loginAndAlert();
    ASSERT_TRUE(alert);
    screen().showAlertView(VLMMainViewControllerV2::AlertKind::ServerMessage, "不会显示");
    EXPECT_EQ(alertOf(root()), alert);

    // "no more warning" stores NO for this version: the next successful login says nothing.
    press(alert, "不再提醒");
    // The fallback passed in is true, so false can only come from a stored value.
    EXPECT_FALSE(
        VLMSettingConfig::getBoolValueForSettingKey(VLMSettingConfig::VERSIONBASED_KEY_UPDATE_APP(), true));
    EXPECT_FALSE(loginAndAlert());

    // "change password" opens the login screen in password-change mode, for general use.
    screen().showAlertView(VLMMainViewControllerV2::AlertKind::ServerMessage, "密码错误");
    press(alertOf(root()), "修改密码");
    auto login = loginScreen();
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->forAuthen);
    // With no delegate, a login made here is not reported to the main screen.
    EXPECT_FALSE(login->delegate.lock());
    // Cleared once it has shown.
    EXPECT_FALSE(login->passwordChange);
}

TEST_F(MainScreenTest, SafetyMessageDot) {
    struct Case {
        const char* name;
        std::function<void(sim::WebService&)> serve;
        // What the manager knows once the answer has been handled.
        VLMSafeMessageState known;
        bool dot;
    };
    const std::vector<Case> cases = {
        {"no safety message", [](auto& s) { s.serveJson("api/account/has_personal_message", false); },
         VLMSafeMessageState::NotSet, true},
        {"a safety message", [](auto& s) { s.serveJson("api/account/has_personal_message", true); },
         VLMSafeMessageState::Set, false},
        {"the check fails",
         [](auto& s) { s.serveError("GET", "api/account/has_personal_message", "服务不可用", 500); },
         VLMSafeMessageState::Unknown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        start();
        // The dot starts out lit, so the cases that expect none prove that it was taken away.
        bar().setBadgeOnPersonal(true);
        c.serve(service());
        screen().updateSafeMessageUI();
        auto& manager = VLMSafeMessageManager::sharedInstance();
        // Overwrites what an earlier answer may have left with a value that no case expects, so
        // the wait cannot end before the new answer. It is set before the loop runs again.
        manager.safeMessageSet = static_cast<VLMSafeMessageState>(5);
        // The failure leaves nothing known and takes the dot away; an answer is known at once.
        ASSERT_TRUE(waitFor([&] {
            return c.known == VLMSafeMessageState::Unknown ? !bar().myButton->showBadge()
                                                           : manager.safeMessageSet == c.known;
        }));
        // The manager may know the answer before the bar has been told, so queued work runs before
        // the dot is read.
        loop().runPending();
        EXPECT_EQ(bar().myButton->showBadge(), c.dot);
        // The flag and the actual badge view have to agree.
        EXPECT_EQ(static_cast<bool>(bar().myButton->badgeView()), c.dot);
    }
}

TEST_F(MainScreenTest, BottomBarNotification) {
    start();
    auto& center = plat::NotificationCenter::defaultCenter();
    center.post(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, {{"key", "NO"}});
    EXPECT_TRUE(bar().isHidden());
    // Another string, a boolean instead of text and a payload without the key must all be ignored.
    // The bar is hidden at this point, so a wrongly accepted true would show it.
    center.post(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, {{"key", "maybe"}});
    center.post(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, {{"key", true}});
    center.post(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, plat::Json::array());
    EXPECT_TRUE(bar().isHidden());
    center.post(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, {{"key", "YES"}});
    EXPECT_FALSE(bar().isHidden());
}

TEST_F(MainScreenTest, PushRegistrationFifteenSecondsAfterLoading) {
    struct Case {
        const char* system;
        bool userSettings;
    };
    for (const Case c : {Case{"10.3", true}, Case{"8.0", true}, Case{"7.1", false}}) {
        SCOPED_TRACE(c.system);
        TearDown();
        SetUp();
        // Set before the launch, so that the screen sees this version from the start.
        plat::Device::current().setSystemVersion(c.system);
        start();
        auto& push = PushService::sharedInstance();
        // With the 0.2 s from start() this makes 14.9 s, just short of the limit; the next 0.1 s
        // completes the fifteen.
        advance(14.7);
        EXPECT_FALSE(push.registeredTypes());
        EXPECT_TRUE(push.autoAlert());
        advance(0.1);
        EXPECT_EQ(push.registeredTypes(), 7);
        // Versions 8.0 and 7.1 lie on either side of the change: from 8.0 on registration goes
        // through user notification settings.
        EXPECT_EQ(push.usesUserNotificationSettings(), c.userSettings);
        EXPECT_FALSE(push.autoAlert());
    }
}

TEST_F(MainScreenTest, TheMonitorAndTheEvaluationDetectorRunWhileTheScreenLives) {
    start();
    auto& monitor = VLMAppMonitor::sharedInstance();
    EXPECT_TRUE(monitor.monitoring);
    ASSERT_TRUE(monitor.observerList);
    // The list must hold the main screen and nothing else.
    EXPECT_EQ(monitor.observerList->observers(),
              std::vector<std::shared_ptr<VLMAppMonitorDelegate>>{
                  std::static_pointer_cast<VLMAppMonitorDelegate>(main())});
    // cleanUp() ends the monitoring while the screen itself still exists, so the checks do not
    // rest on its destruction.
    screen().cleanUp();
    EXPECT_FALSE(monitor.monitoring);
    EXPECT_FALSE(monitor.observerList);
}

}  // namespace
