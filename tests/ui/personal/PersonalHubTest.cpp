/*
 * Tests the personal hub, the table from which the account, achievement, device, settings, about
 * and feedback screens are reached, both logged out and logged in. The fixture records what is
 * announced to the bottom bar, "YES" as the hub shows and "NO" as a pushed screen covers it, so
 * navigation can be checked by its events as well as by the controller stack. Login, badge count
 * and safety-message state are set up before openHub(), which builds the hub from them. One test
 * swaps the home directory and the singletons midway to act as a second phone against the same
 * simulator.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "captive/VLMAuthenticationCoordinator.h"
#include "module/common/NotificationHelpers.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "tests/support/CaseName.h"
#include "tests/ui/personal/PersonalFixture.h"
#include "ui/main/VLMBottomBar.h"
#include "ui/personal/VLMAboutTableViewController.h"
#include "ui/personal/VLMAchieveViewController.h"
#include "ui/personal/VLMAvatarTableViewCell.h"
#include "ui/personal/VLMDevicesManageViewController.h"
#include "ui/personal/VLMFeedbackViewController.h"
#include "ui/personal/VLMPersonalInfoViewController.h"
#include "ui/personal/VLMPersonalViewController.h"
#include "ui/personal/VLMProfileSettingViewControllers.h"
#include "ui/personal/VLMRequireMainDeviceViewController.h"
#include "ui/personal/VLMSettingTableViewCell.h"
#include "ui/personal/VLMSettingViewController.h"

namespace vtest {
namespace {

// Whether a row looks selected: its state, or its selected background on show.
bool showsSelected(const plat::TableViewCell& cell) {
    // The background is looked at besides the two flags because it could stay visible after both
    // are cleared, and the row would still look selected.
    const auto background = cell.selectedBackgroundView();
    return cell.isSelected() || cell.isHighlighted() || (background && !background->isHidden());
}

// Adds the hub, the recorder for bottom-bar events and the switch to another phone to the personal
// fixture. The dots test builds on it too.
class PersonalHubTest : public PersonalFixture {
protected:
    void SetUp() override {
        PersonalFixture::SetUp();
        // Subscribed before any hub exists, so the event of its first appearance is recorded as
        // well. A note without the key is recorded as an empty string and not dropped.
        bottomBar = plat::NotificationCenter::defaultCenter().addObserver(
            VLM_BOTTOM_BAR_CHANGED_NOTIFICATION,
            [this](const plat::Notification& note) { barEvents.push_back(note.userInfo.value("key", "")); });
    }
    void TearDown() override {
        // The subscription goes first: its callback writes to barEvents through `this`, and taking
        // the screens down afterwards may post further events.
        bottomBar = {};
        hub.reset();
        PersonalFixture::TearDown();
        std::error_code ec;
        // otherHome is empty unless becomeAnotherPhone() ran, and then nothing is removed. The
        // error code keeps a failed removal from throwing out of TearDown.
        if (!otherHome.empty()) std::filesystem::remove_all(otherHome, ec);
    }
    // From here on the test is another phone: a home of its own (no account, no cached profile, no
    // cookie, another device identifier) against the same simulator.
    void becomeAnotherPhone() {
        // Asks again after each dismissal, so screens presented one after another are all gone
        // before the singletons they use are dropped.
        for (auto presented = root->presentedViewController(); presented;
             presented = root->presentedViewController())
            root->dismissViewController(false);
        if (navigation) {
            navigation->view()->removeFromSuperview();
            navigation->removeFromParentViewController();
            navigation.reset();
        }
        hub.reset();
        // Answers still on their way belong to the first phone. They must arrive before the reset,
        // or they could land in the second phone's fresh singletons.
        settle();
        // mkdtemp replaces the X's in the buffer it is given, so the string has to be writable and
        // afterwards holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        otherHome = pattern;
        // The variable is set before the shared instances are dropped and the settings reloaded,
        // so that what is built from here on sees the new home. The simulator's settings follow
        // the reload, which could otherwise undo them.
        setenv("VELMORA_HOME", otherHome.c_str(), 1);
        plat::resetSharedInstances();
        plat::BuildSettings::shared().reload();
        applySimulatorSettings();
        vlm_styleNavigationBars();
        // The application's list of windows went with the singletons: a window of this phone.
        showWindow();
        onCellular();
    }
    // Can be called again within a test for a fresh hub, but the previous navigation controller
    // has to be taken down first, since show() replaces the pointer to it.
    void openHub() {
        hub = std::make_shared<VLMPersonalViewController>();
        show(hub);
    }
    std::string detail(const std::shared_ptr<plat::TableViewCell>& cell) {
        return cell->detailTextLabel()->text();
    }
    // Asks the coordinator and not the navigation stack: the login screen isn't pushed, so the hub
    // stays the stack's only controller while it shows.
    bool loginShowing() {
        return VLMAuthenticationCoordinator::sharedInstance().isShowingConnectionViewController();
    }

    // The test's own strong reference, beside the one in the navigation controller. Both have to
    // be let go before a hub can be destroyed.
    std::shared_ptr<VLMPersonalViewController> hub;
    std::string otherHome;
    plat::Subscription bottomBar;
    // The values in order of arrival. Tests clear it just before the step they check, as opening
    // the hub or popping back to it adds a "YES".
    std::vector<std::string> barEvents;
};

TEST_F(PersonalHubTest, LoggedOutInvitesToLogIn) {
    openHub();
    EXPECT_EQ(hub->title(), plat::localized("person_center_no_login"));
    const auto& header = *hub->avatarCell;
    EXPECT_EQ(header.nickNameLabel->text(), plat::localized("click_to_login"));
    // ASSERT guards front() below, which is undefined on an empty list of runs.
    ASSERT_FALSE(header.nickNameLabel->attributedText().runs().empty());
    EXPECT_EQ(header.nickNameLabel->attributedText().runs().front().attributes.underline,
              plat::UnderlineStyle::Single);
    EXPECT_EQ(header.signatureLabel->text(), "");
    EXPECT_EQ(header.genderView->image()->name(), "icon_boy");
    EXPECT_EQ(header.avatarView->image()->name(), "icon_default_user_head");
    EXPECT_EQ(detail(hub->accountCell), "");
    EXPECT_EQ(detail(hub->deviceManageCell), plat::localized("require_login_short"));
    // Compared as a whole list, so a hub that announced itself twice while opening would fail
    // here.
    EXPECT_EQ(barEvents, std::vector<std::string>{"YES"});
    // Nothing of the account is asked for.
    EXPECT_TRUE(sim().journal().matching("GET", "/api/account/avatar").empty());
}

// Each row while logged out: the rows that need an account open the login screen, the others their
// screens.
TEST_F(PersonalHubTest, LoggedOutRowsOpenTheLoginScreenOrTheirScreens) {
    struct Case {
        int section, row;
        bool login;
        std::string pushed;  // the class of the pushed screen, when not the login
    };
    // The dividing line runs through section 1: account and devices need a login, while settings,
    // about and feedback open without one.
    const Case cases[] = {{0, 0, true, ""},
                          {0, 1, true, ""},
                          {1, 0, true, ""},
                          {1, 1, true, ""},
                          {1, 2, false, "VLMSettingViewController"},
                          {1, 3, false, "VLMAboutTableViewController"},
                          {1, 4, false, "VLMFeedbackViewController"}};
    openHub();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "," << c.row);
        barEvents.clear();
        tapRow(*hub->tableView, c.section, c.row);
        EXPECT_EQ(loginShowing(), c.login);
        if (c.login) {
            EXPECT_EQ(navigation->viewControllers().size(), 1u);
            // The login screen has to be gone before the next round, whose tap is meant for a row
            // of the hub beneath it.
            VLMAuthenticationCoordinator::sharedInstance().dismissConnectionViewController();
            loop().runFor(1s);
        } else {
            EXPECT_EQ(top()->className(), c.pushed);
            EXPECT_EQ(barEvents, std::vector<std::string>{"NO"});
            // Going back makes the hub post "YES" again. The clear at the top of the loop keeps
            // that out of the next round's comparison.
            navigation->popToRootViewControllerAnimated(false);
            loop().runFor(0.5s);
        }
    }
}

TEST_F(PersonalHubTest, LoggedInShowsTheAccountAndRoutesTheRows) {
    // Placed before logIn(), which fetches the profile and waits for it. Set later, the hub would
    // open with the old values.
    service().accounts().setProfile(kPhone, sim::sampleProfile());
    logIn();
    openHub();
    EXPECT_EQ(hub->title(), plat::localized("person_center"));
    EXPECT_EQ(detail(hub->accountCell), kPhone);
    EXPECT_EQ(detail(hub->deviceManageCell), plat::localized("look_and_management"));
    EXPECT_EQ(hub->avatarCell->nickNameLabel->text(), "江畔晨跑");
    EXPECT_EQ(hub->avatarCell->signatureLabel->text(), "每天五公里，城市慢慢看");
    // The avatar comes over TLS with the session and is kept for this account.
    waitFor([&] { return hub->avatarCell->avatarView->image()->name().empty(); });
    // The wait above ends when the image has no name: the placeholder is the named
    // "icon_default_user_head", while the fetched picture carries none.
    const auto avatar = sim().journal().matching("GET", "/api/account/avatar");
    ASSERT_EQ(avatar.size(), 1u);
    EXPECT_EQ(avatar[0].scheme, "https");

    struct Case {
        int section, row;
        std::string pushed;
    };
    // Two pairs of numbers lead to the same screen: the header (0,0) and the account row (1,0)
    // both open the personal information.
    const Case cases[] = {{0, 0, "VLMPersonalInfoViewController"}, {0, 1, "VLMAchieveViewController"},
                          {1, 0, "VLMPersonalInfoViewController"}, {1, 1, "VLMDevicesManageViewController"},
                          {1, 2, "VLMSettingViewController"},      {1, 3, "VLMAboutTableViewController"},
                          {1, 4, "VLMFeedbackViewController"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pushed);
        barEvents.clear();
        tapRow(*hub->tableView, c.section, c.row);
        EXPECT_FALSE(loginShowing());
        EXPECT_EQ(top()->className(), c.pushed);
        // The first event alone is compared, so this check leaves open what may be announced after
        // the "NO".
        EXPECT_EQ(barEvents.front(), "NO");
        // Animated, unlike the pops in the other tests, so the selection is checked after a full
        // transition, which the 0.6 seconds let finish.
        navigation->popToRootViewControllerAnimated(true);
        loop().runFor(0.6s);
        // Back on the hub, no row is left selected.
        EXPECT_FALSE(hub->tableView->indexPathForSelectedRow());
        for (const auto& cell : hub->tableView->visibleCells()) EXPECT_FALSE(showsSelected(*cell));
    }
}

TEST_F(PersonalHubTest, AnotherDeviceIsOfferedTheMainDeviceRequest) {
    // With `false` another client is made the main device before the login. The same row (1,1)
    // that opens the device list on the main device must then lead to the request for becoming it.
    logIn(false);
    openHub();
    EXPECT_EQ(detail(hub->deviceManageCell), plat::localized("no_right"));
    tapRow(*hub->tableView, 1, 1);
    auto request = std::dynamic_pointer_cast<VLMRequireMainDeviceViewController>(top());
    ASSERT_TRUE(request);
    // The request screen refers back to the hub through a weak pointer, so it has to be locked for
    // the comparison and doesn't keep the hub alive.
    EXPECT_EQ(request->personalViewController.lock(), hub);
}

TEST_F(PersonalHubTest, TheHeaderAreasOpenTheirScreens) {
    logIn();
    openHub();
    // The area lies inside the header cell, whose row opens the personal information. Reaching the
    // achievements shows that the area handles the tap itself and the row doesn't take it.
    tap(*hub->avatarCell->achieveView);
    loop().runFor(0.6s);
    EXPECT_TRUE(std::dynamic_pointer_cast<VLMAchieveViewController>(top()));
    navigation->popToRootViewControllerAnimated(false);
    loop().runFor(0.5s);
    tap(*hub->avatarCell->avatarView);
    loop().runFor(0.6s);
    EXPECT_TRUE(std::dynamic_pointer_cast<VLMPersonalInfoViewController>(top()));
}

// One combination of badge count and safety-message state with the two dots expected from it. The
// device dot depends on the badge alone, the account dot on the message alone.
struct DotCase {
    const char* name;
    long badge;
    VLMSafeMessageState safeMessage;
    bool deviceDot, accountDot;
    friend void PrintTo(const DotCase& c, std::ostream* os) { *os << c.name; }
};

class PersonalHubDotsTest : public PersonalHubTest, public testing::WithParamInterface<DotCase> {};

TEST_P(PersonalHubDotsTest, RedDotsFollowTheBadgeAndTheSafetyMessage) {
    const DotCase& c = GetParam();
    // The login comes first and the two values are set after it, so that nothing the login fetches
    // can overwrite them before the hub reads them.
    logIn();
    plat::ApplicationCore::shared().setApplicationIconBadgeNumber(c.badge);
    VLMSafeMessageManager::sharedInstance().safeMessageSet = c.safeMessage;
    openHub();
    EXPECT_EQ(static_cast<bool>(hub->deviceManageCell->badgeView), c.deviceDot);
    EXPECT_EQ(static_cast<bool>(hub->accountCell->badgeView), c.accountDot);
    // A device-list change updates the device dot at once.
    plat::ApplicationCore::shared().setApplicationIconBadgeNumber(c.badge > 0 ? 0 : 2);
    // The badge was just flipped between zero and non-zero: "three pending" goes from 3 to 0 and
    // must lose its dot, "nothing" goes from 0 to 2 and must gain one. Changing the number alone
    // isn't relied on; the notification is what makes the hub look again.
    postNotificationNamed(VLM_DEVICES_CHANGED_NOTIFICATION);
    // Checked without running the loop, so the observer has to update the cell while the
    // notification is being posted.
    EXPECT_EQ(static_cast<bool>(hub->deviceManageCell->badgeView), !c.deviceDot);
}

// Unknown gives no account dot: the user is reminded only when the message is known to be unset.
// "both" uses a badge of 1, the smallest count that shows the device dot.
INSTANTIATE_TEST_SUITE_P(States, PersonalHubDotsTest,
                         testing::Values(DotCase{"nothing", 0, VLMSafeMessageState::Unknown, false, false},
                                         DotCase{"message set", 0, VLMSafeMessageState::Set, false, false},
                                         DotCase{"message unset", 0, VLMSafeMessageState::NotSet, false,
                                                 true},
                                         DotCase{"three pending", 3, VLMSafeMessageState::Set, true, false},
                                         DotCase{"both", 1, VLMSafeMessageState::NotSet, true, true}),
                         CaseName());

TEST_F(PersonalHubTest, GenderIconAndNamesFromTheProfile) {
    struct Case {
        plat::Json profile;
        std::string icon, nick, signature;
    };
    // An empty nickname is shown as empty, while a missing one gives the "your_nick" placeholder.
    // For gender, "MALE" and "男" give the boy's icon; "female", an empty string and a missing
    // field all give the girl's. The logged-out hub, in contrast, shows the boy's.
    const Case cases[] = {
        {{{"gender", "MALE"}, {"nickName", ""}}, "icon_boy", "", plat::localized("your_signature")},
        {{{"gender", "男"}}, "icon_boy", plat::localized("your_nick"), plat::localized("your_signature")},
        {{{"gender", "female"}, {"signature", "晚安"}}, "icon_girl", plat::localized("your_nick"), "晚安"},
        {{{"gender", ""}}, "icon_girl", plat::localized("your_nick"), plat::localized("your_signature")},
        {plat::Json::object(), "icon_girl", plat::localized("your_nick"), plat::localized("your_signature")},
    };
    logIn();
    openHub();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.dump());
        auto user = VLMUserManager::sharedManager().currentUser();
        // The profile is put straight into the current user and redrawn with updateView(), so each
        // case needs no trip to the service. currentUser() can be used unchecked because logIn()
        // has waited for a profile.
        user->userInfo = VLMUserInfoObject::initWithJSONData(c.profile);
        hub->updateView();
        EXPECT_EQ(hub->avatarCell->genderView->image()->name(), c.icon);
        EXPECT_EQ(hub->avatarCell->nickNameLabel->text(), c.nick);
        EXPECT_EQ(hub->avatarCell->signatureLabel->text(), c.signature);
    }
}

TEST_F(PersonalHubTest, ASecondPhoneShowsTheNicknameTheFirstSaved) {
    logIn();
    auto editor = std::make_shared<VLMNickNameSettingViewController>();
    root->presentViewController(std::make_shared<plat::NavigationController>(editor), false);
    loop().runFor(0.3s);
    editor->cell->textField->setText("Walker");
    editor->navigationItem()->rightBarButtonItem()->press();
    // Waits for the name at the service and not on the first phone: that is the one place from
    // which the second phone can get it.
    waitFor([&] { return service().accounts().profile(kPhone).value("nickName", "") == "Walker"; });
    // Releases the test's hold on the editor, so it doesn't outlive the first phone's singletons,
    // which are dropped next.
    editor.reset();

    becomeAnotherPhone();
    openHub();
    // Makes sure the switch worked. If the first phone's account or profile were still visible,
    // "Walker" at the end would prove nothing.
    ASSERT_EQ(hub->avatarCell->nickNameLabel->text(), plat::localized("click_to_login"));
    tapRow(*hub->tableView, 0, 0);
    auto screen = loginScreen();
    ASSERT_TRUE(screen);
    clearAndType(screen->phoneNumberTextField, kPhone);
    clearAndType(screen->passwordTextField, kPassword);
    tap(*screen->connectButton);
    waitFor([&] { return screen->infoLabel->text() == "登录成功~"; });
    // The profile is waited for separately, as the success text of the login doesn't say that it
    // has arrived. The user may still be null at first, so that is tested before the name.
    waitFor([] {
        auto user = VLMUserManager::sharedManager().currentUser();
        return user && user->userInfo.nickName == plat::Json("Walker");
    });
    // Moves the clock on so that the login screen can close by itself; no button is pressed for
    // it.
    loop().runFor(2s);
    EXPECT_FALSE(loginShowing());
    // The hub of the next visit, as the tab makes a new one.
    hub.reset();
    // show() will put a new controller into `navigation`, so the old view is removed here while it
    // can still be reached.
    navigation->view()->removeFromSuperview();
    navigation->removeFromParentViewController();
    openHub();
    EXPECT_EQ(hub->title(), plat::localized("person_center"));
    EXPECT_EQ(hub->avatarCell->nickNameLabel->text(), "Walker");
}

TEST_F(PersonalHubTest, DeviceManagementRequestPopsToTheHubAndPushesTheList) {
    openHub();
    // Puts another screen on top of the hub, so the request has something to pop. Without the pop
    // the stack would hold three controllers below: hub, about and list.
    push(std::make_shared<VLMAboutTableViewController>());
    barEvents.clear();
    hub->showDeviceManagementView();
    loop().runFor(0.6s);
    // Exactly the hub and the list. ASSERT, as the checks that follow make sense only on this
    // stack.
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<VLMDevicesManageViewController>(top()));
    // The hub shows the bar as it comes back for a moment; the list hides it.
    ASSERT_FALSE(barEvents.empty());
    EXPECT_EQ(barEvents.back(), "NO");
    // The code screen's announcement does the same.
    postNotificationNamed(VLM_BECOME_MAINDEVICE_NOTIFICATION);
    loop().runFor(0.6s);
    // This time the list itself was on top when the request came. A push without the pop would
    // have made it three.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    // Leaving, the list says nothing of the bar: the hub shows it as it comes back.
    barEvents.clear();
    navigation->popViewControllerAnimated(false);
    loop().runFor(0.6s);
    // A single "YES" in the whole list: a "NO" or second "YES" from the leaving list would fail
    // the comparison.
    EXPECT_EQ(barEvents, std::vector<std::string>{"YES"});
}

// The share is 40 percent: 480 gives 192, and 550 gives 220, the point where the limit is reached.
// 800 would give 320 and is cut to 220. The height comes from a static function, so no fixture is
// needed.
TEST(PersonalHubLayoutTest, HeaderHeightIsShareOfTheScreenAtMost220) {
    EXPECT_DOUBLE_EQ(VLMAvatarTableViewCell::heightForScreenHeight(480), 192);
    EXPECT_DOUBLE_EQ(VLMAvatarTableViewCell::heightForScreenHeight(550), 220);
    EXPECT_DOUBLE_EQ(VLMAvatarTableViewCell::heightForScreenHeight(800), 220);
}

TEST_F(PersonalHubTest, OneDotBesideTheTitleHoweverOftenItIsSet) {
    auto cell = VLMSettingTableViewCell::make();
    cell->setFrame({0, 0, 375, 44});
    cell->textLabel()->setText("设备管理");
    cell->setShowBadge(true);
    cell->setShowBadge(true);
    cell->layoutIfNeeded();
    int dots = 0;
    // Adds 1 for each subview that is the cell's current badge view, so the sum tells how often
    // that view sits in the content view after two calls.
    for (const auto& view : cell->contentView()->subviews()) dots += view == cell->badgeView;
    EXPECT_EQ(dots, 1);
    const plat::Rect dot = cell->badgeView->frame();
    EXPECT_DOUBLE_EQ(dot.height(), 8);
    // Centred vertically: in a content view 44 high the dot's top would be at (44 - 8) / 2 = 18.
    EXPECT_DOUBLE_EQ(dot.origin.y, (cell->contentView()->bounds().height() - 8) / 2);
    // The upper bound keeps the dot near the short title and away from the right edge of the 375
    // wide cell; the next line keeps it right of where the label starts.
    EXPECT_LT(dot.origin.x, 200);
    EXPECT_GT(dot.origin.x, cell->textLabel()->frame().minX());
    // Switching the badge off has to clear the pointer and not just hide the view, because the
    // dots test reads badgeView as a yes or no.
    cell->setShowBadge(false);
    EXPECT_FALSE(cell->badgeView);
}

}  // namespace
}  // namespace vtest
