/*
 * Drives the device list, the detail screen and the request to become the main device against the
 * simulated web service. A test logs in, loads the devices through the list or the shared device
 * manager, acts by taps, swipes and alert buttons, and then compares the screen with the requests
 * in the journal. The list and the detail screen work on the devices held by that one manager, so
 * a change made on either shows there too. Requests that must overlap are held open by the service
 * and released later, while toasts, spinners and fades run on the loop's manual clock.
 */
#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Toast.h"
#include "tests/ui/personal/PersonalFixture.h"
#include "ui/common/Palette.h"
#include "ui/personal/VLMDeviceDetailViewController.h"
#include "ui/personal/VLMDeviceTableViewCellSimple.h"
#include "ui/personal/VLMDevicesManageViewController.h"
#include "ui/personal/VLMPersonalViewController.h"
#include "ui/personal/VLMRequireMainDeviceViewController.h"
#include "ui/wifi/VLMAuthenticationChallengeViewController.h"

namespace vtest {
namespace {

class DeviceScreensTest : public PersonalFixture {
protected:
    // Waits until the first segment has rows, so it suits only a login as the main device with
    // pending devices. Other tests build the list themselves.
    void openList() {
        list = std::make_shared<VLMDevicesManageViewController>();
        show(list);
        waitFor([&] { return list->tableView->numberOfRowsInSection(0) > 0; });
    }
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        list->tableView->layoutIfNeeded();
        for (int row = 0; row < list->tableView->numberOfRowsInSection(0); ++row) {
            // A row without a cell on screen still gets an entry, so positions and the length of
            // the result match the table.
            auto cell = std::dynamic_pointer_cast<VLMDeviceTableViewCellSimple>(
                list->tableView->cellForRowAtIndexPath(plat::IndexPath::forRow(row, 0)));
            names.push_back(cell ? cell->phoneLabel->text() : "(hidden)");
        }
        return names;
    }
    void selectSegment(int index) {
        list->segmentControl->setSelectedSegmentIndex(index);
        // The handler is called directly after the index is set, in place of the event a finger
        // would cause. Segment 0 holds pending devices, 1 approved and 2 denied ones.
        list->onSegmentControlChanged();
        loop().runFor(0.1s);
    }
    // The devices must be loaded beforehand and the id must be among them, because the match is
    // used straight away. The screen gets the manager's own device object.
    std::shared_ptr<VLMDeviceDetailViewController> openDetail(const std::string& id) {
        const auto& devices = VLMDeviceManager::sharedInstance().devices;
        auto found =
            std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d->deviceID == id; });
        EXPECT_NE(found, devices.end());
        auto detail = std::make_shared<VLMDeviceDetailViewController>();
        detail->setDeviceObject(*found);
        push(detail);
        return detail;
    }
    // Swipes row `row` of the list for removal and answers the confirmation.
    void swipeToRemove(int row) {
        // This only brings up the confirmation. The caller answers it with pressAlertButton, where
        // 0 cancels and 1 removes.
        list->commitEditingStyle(*list->tableView, plat::TableViewCellEditingStyle::Delete,
                                 plat::IndexPath::forRow(row, 0));
        loop().runFor(0.5s);
    }
    std::size_t deletes() { return count("DELETE", "/api/account/devices/*"); }

    std::shared_ptr<VLMDevicesManageViewController> list;
};

TEST_F(DeviceScreensTest, ListShowsTheThreeSegmentsAsTheServiceSortsThem) {
    logIn();
    openList();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"客厅的平板", "工作笔记本"}));
    // The badge counts the pending devices, which are the two rows just listed.
    EXPECT_EQ(plat::ApplicationCore::shared().applicationIconBadgeNumber(), 2);
    selectSegment(1);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{plat::localized("no_name_device"), "我的手机"}));
    selectSegment(2);
    EXPECT_EQ(rowNames(), std::vector<std::string>{"旧平板"});
    EXPECT_EQ(list->segmentControl->titleForSegment(0), plat::localized("to_be_commit"));
    EXPECT_EQ(sim().journal().matching("GET", "/api/account/devices").back().scheme, "https");
}

// The segments sit on the red bar: like its other items they are white, and the selected one, filled
// white, keeps its title readable in the bar's red.
TEST_F(DeviceScreensTest, SegmentsAreDrawnInTheBarsWhite) {
    logIn();
    openList();
    EXPECT_EQ(list->segmentControl->tint, paletteWhiteColor());
    // White on a white fill could not be read, so the selected title needs a colour of its own.
    EXPECT_EQ(list->segmentControl->titleTextAttributes(plat::ControlStateSelected).foregroundColor,
              paletteThemeRedColor());
}

TEST_F(DeviceScreensTest, RowsTellTheLastLogin) {
    logIn();
    openList();
    // Cells are looked up anew on each call, since changing the segment fills the table with other
    // devices.
    auto row = [&](int index) {
        return std::dynamic_pointer_cast<VLMDeviceTableViewCellSimple>(
            list->tableView->cellForRowAtIndexPath(plat::IndexPath::forRow(index, 0)));
    };
    list->tableView->layoutIfNeeded();
    // Signed in now: duration exactly 0 after a successful login.
    EXPECT_EQ(row(0)->loginDateLabel->text(), plat::localized("signining"));
    EXPECT_EQ(row(0)->loginDateLabel->textColor(), paletteThemeRedColor());
    EXPECT_EQ(row(0)->deviceImageView->image()->name(), "icon_device_online");
    EXPECT_EQ(row(0)->statusLabel->text(), plat::localized("to_be_commit"));
    EXPECT_EQ(row(0)->statusLabel->textColor(), paletteBlueColor());
    EXPECT_EQ(row(1)->loginDateLabel->text(), plat::localized("latest_signin_failure"));
    EXPECT_EQ(row(1)->deviceImageView->image()->name(), "icon_device_offline");
    selectSegment(1);
    list->tableView->layoutIfNeeded();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The time of day after the date is left open.
    EXPECT_EQ(row(1)->loginDateLabel->text().rfind(
                  plat::localized("latest_authentication_date") + ": 2026-12-14 ", 0),
              0u);
    EXPECT_EQ(row(1)->statusLabel->textColor(), paletteGreenColor());
}

TEST_F(DeviceScreensTest, ANonMainDeviceSendsNothingAndA403ClearsTheFlag) {
    logIn(false);
    list = std::make_shared<VLMDevicesManageViewController>();
    show(list);
    // Proving that nothing was sent needs time for a request to appear, so the clock runs and
    // pending work settles before the journal is read.
    loop().runFor(0.5s);
    settle();
    EXPECT_TRUE(sim().journal().matching("GET", "/api/account/devices").empty());
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 0);

    // The service answers 403 when the flag says main but another device is.
    VLMDeviceManager::sharedInstance().isMainDevice = true;
    // Loading the view again repeats the fetch, now with the flag set. The service still takes
    // another device for the main one, so its refusal must clear the flag.
    list->viewDidLoad();
    waitFor([] { return !VLMDeviceManager::sharedInstance().isMainDevice; });
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 0);
}

TEST_F(DeviceScreensTest, DetailShowsTheDevice) {
    struct Case {
        std::string id, title, date, duration, location, mac, dateTitle;
    };
    // The duration column holds a time only for devices that are signed out after a good login. A
    // device signed in now and one whose login failed show a text there. The watch has no name,
    // place or address, so it covers the three substitute texts.
    const Case cases[] = {
        {"dev-ipad", "客厅的平板", "2026-12-14 09:12:45", plat::localized("signining"), "琴湾路站",
         "02:5A:1E:1C:2B:90", plat::localized("signin_date")},
        {"dev-phone", "我的手机", "2026-12-14 08:03:10", "01:02:05", "苍澜滨江公园", "02:F0:44:4E:7A:11",
         plat::localized("latest_authentication_date")},
        {"dev-watch", plat::localized("no_name_device"), "2026-12-10 21:15:33", "00:14:02",
         plat::localized("no_latest_authentication_address"), plat::localized("get_mac_info_failure"),
         plat::localized("latest_authentication_date")},
        {"dev-old", "旧平板", "2026-11-28 14:22:00", "100:00:00", "凯斯蒙特火车站", "02:58:0D:D2:9A:03",
         plat::localized("latest_authentication_date")},
        {"dev-laptop", "工作笔记本", "2026-12-13 18:40:02", plat::localized("latest_signin_failure"),
         "鹤汀图书馆", "02:3C:71:08:61:D4", plat::localized("latest_authentication_date")},
    };
    // The dates are of the device's time zone.
    setenv("TZ", "<+08>-8", 1);
    // The C library reads TZ again only when told to. In this notation the sign is reversed, so -8
    // means eight hours ahead of UTC.
    tzset();
    logIn();
    loadDevices();
    show(std::make_shared<plat::ViewController>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto detail = openDetail(c.id);
        EXPECT_EQ(detail->title(), c.title);
        EXPECT_EQ(detail->phoneLabel->text(), c.title);
        EXPECT_EQ(detail->loginDateLabel->text(), c.date);
        EXPECT_EQ(detail->loginDateTitleLabel->text(), c.dateTitle);
        EXPECT_EQ(detail->loginDurationLabel->text(), c.duration);
        EXPECT_EQ(detail->loginLocationLabel->text(), c.location);
        EXPECT_EQ(detail->macLabel->text(), c.mac);
        EXPECT_EQ(detail->loginLocationTitleLabel->text(), "上次登录地点");
        // Unlike the row, the screen keeps its picture for a device signed in now.
        EXPECT_EQ(detail->deviceImageView->image()->name(), "icon_device_offline");
        // Each round starts from the empty root, so the detail screens do not pile up.
        navigation->popToRootViewControllerAnimated(false);
    }
    // The zone belongs to the whole process and would otherwise reach the tests that run after
    // this one.
    unsetenv("TZ");
    tzset();
}

TEST(DeviceDurationTest, WholeSecondsAndUnwrappedHours) {
    // Fractions are cut, not rounded: 3725.9 s is 3600 + 120 + 5 and the rest is dropped. Hours
    // run on past a day, so 360000 s is 100 hours.
    EXPECT_EQ(deviceDurationText(3725.9), "01:02:05");
    EXPECT_EQ(deviceDurationText(0.4), "00:00:00");
    EXPECT_EQ(deviceDurationText(360000), "100:00:00");
}

TEST_F(DeviceScreensTest, ApproveAndDenyChangeTheButtonsAndStay) {
    logIn();
    loadDevices();
    show(std::make_shared<plat::ViewController>());
    auto detail = openDetail("dev-old");
    // Denied: one approve button across the row.
    EXPECT_FALSE(detail->approveButton->isHidden());
    EXPECT_TRUE(detail->declineButton->isHidden());
    EXPECT_TRUE(detail->lowerSeparator->isHidden());
    EXPECT_EQ(detail->approveTrailingConstraintSuperView->priority(), 900);
    // The width of a lone button is kept as the measure for the lone decline button and for the
    // pair further down.
    const double fullWidth = detail->approveButton->frame().width();

    tap(*detail->approveButton);
    EXPECT_TRUE(detail->activityView.isAnimating());
    settle();
    EXPECT_FALSE(detail->activityView.isAnimating());
    // The local device object takes the new status once the service has accepted it, and the
    // buttons follow that status.
    EXPECT_EQ(detail->deviceObject->deviceStatus(), VLMDeviceStatus::Approved);
    EXPECT_TRUE(detail->approveButton->isHidden());
    EXPECT_FALSE(detail->declineButton->isHidden());
    EXPECT_DOUBLE_EQ(detail->declineButton->frame().width(), fullWidth);
    EXPECT_EQ(detail->statusLabel->text(), plat::localized("agreed"));
    EXPECT_EQ(top(), detail);
    const auto put = sim().journal().matching("PUT", "/api/account/devices/dev-old/status");
    ASSERT_EQ(put.size(), 1u);
    EXPECT_EQ(put[0].formValue("status"), "approved");

    // Pending: both buttons at equal width.
    auto pending = openDetail("dev-laptop");
    EXPECT_FALSE(pending->approveButton->isHidden());
    EXPECT_FALSE(pending->declineButton->isHidden());
    EXPECT_DOUBLE_EQ(pending->approveButton->frame().width(), pending->declineButton->frame().width());
    // Two buttons share the row, so each may take at most half of it; the extra point allows for
    // rounding.
    EXPECT_LT(pending->approveButton->frame().width(), fullWidth / 2 + 1);
    tap(*pending->declineButton);
    settle();
    EXPECT_EQ(pending->deviceObject->deviceStatus(), VLMDeviceStatus::Denied);
    EXPECT_FALSE(pending->approveButton->isHidden());
    EXPECT_TRUE(pending->declineButton->isHidden());
    // Denying the laptop leaves one of two pending devices. Approving the denied one before did
    // not touch the badge.
    EXPECT_EQ(plat::ApplicationCore::shared().applicationIconBadgeNumber(), 1);
}

TEST_F(DeviceScreensTest, AFailedStatusChangeSaysSoAndEveryTapSends) {
    logIn();
    loadDevices();
    show(std::make_shared<plat::ViewController>());
    auto detail = openDetail("dev-laptop");
    service().serveError("PUT", "api/account/devices/*", "服务繁忙", 503);
    // Nothing is disabled while a change runs: each tap sends.
    tap(*detail->approveButton);
    tap(*detail->declineButton);
    settle();
    EXPECT_EQ(count("PUT", "/api/account/devices/*"), 2u);
    // The loop below would pass without checking anything if no toast were up, so this has to hold
    // first.
    ASSERT_FALSE(toastTexts().empty());
    // The screen shows its own text for a failed change, not the message the service sent.
    for (const auto& text : toastTexts()) EXPECT_EQ(text, plat::localized("operation_failure"));
    EXPECT_EQ(plat::Toast::visibleToasts().back()->imageView()->image()->name(),
              "icon_login_exclamation.png");
    EXPECT_EQ(detail->deviceObject->deviceStatus(), VLMDeviceStatus::Pending);
    loop().runFor(1.5s);
    EXPECT_TRUE(toastTexts().empty());
}

// Each spinner's 40 s run from its own start: the first one's limit also ends a later one.
TEST_F(DeviceScreensTest, TheFirstLimitEndsALaterSpinner) {
    logIn();
    loadDevices();
    show(std::make_shared<plat::ViewController>());
    auto detail = openDetail("dev-laptop");
    service().serveError("PUT", "api/account/devices/*", "服务繁忙", 503);
    tap(*detail->approveButton);
    settle();
    EXPECT_FALSE(detail->activityView.isAnimating());
    loop().runFor(30s);
    // The second change is held open, so only a time limit can stop its spinner while the test
    // watches.
    service().serve("PUT", "api/account/devices/*", [this](const sim::Request&) {
        sim().waitUnlessStopped(std::chrono::hours(1));
        return sim::webServiceJson({{"message", "服务繁忙"}}, 503);
    });
    tap(*detail->approveButton);
    waitFor([&] { return count("PUT", "/api/account/devices/*") == 2; });
    EXPECT_TRUE(detail->activityView.isAnimating());
    // With the 30 s above, this makes 40.5 s since the first tap but only 10.5 s since the second.
    // The first tap's limit therefore stops a spinner that is far from its own.
    loop().runFor(10.5s);
    EXPECT_FALSE(detail->activityView.isAnimating());
    sim().releaseWaits();
    settle();
}

TEST_F(DeviceScreensTest, ASecondRemovalConfirmationSendsAgain) {
    logIn();
    loadDevices();
    show(std::make_shared<plat::ViewController>());
    auto detail = openDetail("dev-old");
    // Holding the answers keeps the first removal unfinished while the second is confirmed. Both
    // then fail, so the device stays and the screen is not popped.
    service().serve("DELETE", "api/account/devices/*", [this](const sim::Request&) {
        sim().waitUnlessStopped(std::chrono::hours(1));
        return sim::webServiceJson({{"message", "服务繁忙"}}, 503);
    });
    for (int i = 0; i < 2; ++i) {
        tap(*detail->deleteButton);
        pressAlertButton(1);
    }
    waitFor([&] { return deletes() == 2; });
    sim().releaseWaits();
    settle();
    EXPECT_EQ(deletes(), 2u);
    EXPECT_EQ(top(), detail);
}

TEST_F(DeviceScreensTest, ASecondSwipeConfirmationSendsAgain) {
    logIn();
    openList();
    // The denied segment has a single row, so both swipes at row 0 mean the same device.
    selectSegment(2);  // "旧平板"
    service().serve("DELETE", "api/account/devices/*", [this](const sim::Request&) {
        sim().waitUnlessStopped(std::chrono::hours(1));
        return sim::webServiceJson({{"message", "服务繁忙"}}, 503);
    });
    for (int i = 0; i < 2; ++i) {
        swipeToRemove(0);
        pressAlertButton(1);
    }
    waitFor([&] { return deletes() == 2; });
    sim().releaseWaits();
    settle();
    EXPECT_EQ(deletes(), 2u);
    // A removal that the service refuses leaves the row in the list.
    EXPECT_EQ(rowNames(), std::vector<std::string>{"旧平板"});
}

TEST_F(DeviceScreensTest, RenameTrimsAndRefusesBlanks) {
    logIn();
    loadDevices();
    show(std::make_shared<plat::ViewController>());
    auto detail = openDetail("dev-watch");
    tap(*detail->editNameButton);
    EXPECT_FALSE(detail->phoneTextField->isHidden());
    EXPECT_TRUE(detail->editNameButton->isHidden());
    // The field starts empty for a device without a name; the substitute text from the label is
    // not offered for editing.
    EXPECT_EQ(detail->phoneTextField->text(), "");
    // Blanks only: nothing is sent and the editing goes on.
    type(detail->phoneTextField, "  \t ");
    tap(*detail->confirmEditButton);
    EXPECT_FALSE(detail->phoneTextField->isHidden());
    clearAndType(detail->phoneTextField, "  手表 \n");
    tap(*detail->confirmEditButton);
    EXPECT_TRUE(detail->phoneTextField->isHidden());
    EXPECT_FALSE(detail->editNameButton->isHidden());
    settle();
    // The label takes the trimmed name, while the title keeps what it was given when the screen
    // opened.
    EXPECT_EQ(detail->phoneLabel->text(), "手表");
    EXPECT_EQ(detail->title(), plat::localized("no_name_device"));
    const auto put = sim().journal().matching("PUT", "/api/account/devices/dev-watch/name");
    ASSERT_EQ(put.size(), 1u);
    EXPECT_EQ(put[0].formValue("name"), "手表");

    // Refused: the old name stays and the person is told.
    service().serveError("PUT", "api/account/devices/dev-watch/name", "名称太长");
    tap(*detail->editNameButton);
    clearAndType(detail->phoneTextField, "另一个名字");
    tap(*detail->confirmEditButton);
    settle();
    EXPECT_EQ(detail->phoneLabel->text(), "手表");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{plat::localized("edit_device_name_failure")});
    // A tap on the view leaves the editing without sending.
    tap(*detail->editNameButton);
    tap(*detail->statusLabel);
    EXPECT_TRUE(detail->phoneTextField->isHidden());
    // One accepted and one refused rename make two. Neither the blank name nor the editing that
    // was left has added a request.
    EXPECT_EQ(count("PUT", "/api/account/devices/dev-watch/name"), 2u);
}

TEST_F(DeviceScreensTest, RemovalOnTheDetailScreenAsksThenPops) {
    logIn();
    loadDevices();
    show(std::make_shared<plat::ViewController>());
    auto detail = openDetail("dev-old");
    tap(*detail->deleteButton);
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message, plat::localized("remove_device_message"));
    pressAlertButton(0);
    EXPECT_EQ(deletes(), 0u);
    tap(*detail->deleteButton);
    pressAlertButton(1);
    // The screen leaves only after the service has confirmed, so the pop is waited for and not
    // expected right after the press.
    waitFor([&] { return top() != detail; });
    EXPECT_EQ(deletes(), 1u);
    // The removed device was the only denied one, so the manager's denied list is now empty.
    EXPECT_EQ(VLMDeviceManager::sharedInstance().deniedDevices.size(), 0u);
}

TEST_F(DeviceScreensTest, SwipeRemovalTakesTheConfirmedDevice) {
    logIn();
    openList();
    selectSegment(1);
    swipeToRemove(1);  // "我的手机"
    ASSERT_TRUE(shownAlert());
    pressAlertButton(0);
    EXPECT_EQ(deletes(), 0u);
    swipeToRemove(1);
    list->tableView->layoutIfNeeded();
    // Both cells are fetched before the removal so that the same objects can be followed through
    // the fade afterwards.
    const auto kept = list->tableView->cellForRowAtIndexPath(plat::IndexPath::forRow(0, 0));
    const auto removed = list->tableView->cellForRowAtIndexPath(plat::IndexPath::forRow(1, 0));
    ASSERT_TRUE(kept && removed);
    // The answer waits until the press has settled, so the fade starts on the test's clock.
    sim().setResponseDelay(plat::Seconds(3600));
    pressAlertButton(1);
    waitFor([&] { return deletes() == 1u; });
    // The delay is cleared before the held answer is released, so that later requests are answered
    // at once.
    sim().setResponseDelay(plat::Seconds(0));
    sim().releaseWaits();
    waitFor([&] { return list->tableView->numberOfRowsInSection(0) == 1; });
    EXPECT_EQ(sim().journal().matching("DELETE", "/api/account/devices/*").back().path,
              "/api/account/devices/dev-phone");
    // The removed row fades out where it stood; the other row keeps its cell.
    EXPECT_EQ(list->tableView->cellForRowAtIndexPath(plat::IndexPath::forRow(0, 0)), kept);
    EXPECT_EQ(removed->superview(), list->tableView);
    // Runs slightly past the table's update animation; until then the removed cell is still a
    // subview of the table.
    loop().runFor(plat::Seconds(plat::TableView::kUpdateAnimationDuration + 0.05));
    EXPECT_NE(removed->superview(), list->tableView);
    EXPECT_EQ(rowNames(), std::vector<std::string>{plat::localized("no_name_device")});
}

TEST_F(DeviceScreensTest, AReloadWhileConfirmingRemovesTheConfirmedDeviceOrNothing) {
    logIn();
    openList();
    // The pending list is swiped at row 0 ("客厅的平板"); meanwhile the list reloads with a new device
    // sorted before it.
    swipeToRemove(0);
    auto devices = sim::sampleDevices();
    // This entry has only an id, a name and a status, yet the list has to take it. Its Latin name
    // puts it ahead of the Chinese ones.
    devices.push_back({{"id", "dev-new"}, {"name", "Android平板"}, {"status", "pending"}});
    service().accounts().setDevices(kPhone, devices);
    loadDevices();
    // Row 0 must now be another device, or the check below would prove nothing. A removal that
    // went by row number would send dev-new instead of dev-ipad.
    ASSERT_EQ(rowNames().front(), "Android平板");
    pressAlertButton(1);
    waitFor([&] { return deletes() == 1u; });
    EXPECT_EQ(sim().journal().matching("DELETE", "/api/account/devices/*").back().path,
              "/api/account/devices/dev-ipad");

    // Confirmed after the device has left the list: nothing is sent.
    swipeToRemove(0);
    // The account is emptied while the confirmation is open, so the device it asks about is no
    // longer known when the button is pressed.
    service().accounts().setDevices(kPhone, plat::Json::array());
    loadDevices();
    pressAlertButton(1);
    settle();
    EXPECT_EQ(deletes(), 1u);
}

TEST_F(DeviceScreensTest, PendingRemovalReloadsLaterAndDropsTheBadge) {
    logIn();
    openList();
    int reloads = 0;
    auto watch = plat::NotificationCenter::defaultCenter().addObserver(
        VLM_DEVICES_CHANGED_NOTIFICATION, [&](const plat::Notification&) { ++reloads; });
    swipeToRemove(1);
    pressAlertButton(1);
    waitFor([&] { return list->tableView->numberOfRowsInSection(0) == 1; });
    EXPECT_EQ(plat::ApplicationCore::shared().applicationIconBadgeNumber(), 1);
    // The row and the badge change as soon as the removal succeeds. The notification that the
    // devices changed comes later and exactly once, within the next 1.5 s.
    EXPECT_EQ(reloads, 0);
    loop().runFor(1.5s);
    EXPECT_EQ(reloads, 1);
}

TEST_F(DeviceScreensTest, MainDeviceRequestOpensTheCodeScreenOverTheHub) {
    logIn(false);
    auto hub = std::make_shared<VLMPersonalViewController>();
    show(hub);
    auto request = std::make_shared<VLMRequireMainDeviceViewController>();
    request->setPersonalViewController(hub);
    push(request);
    EXPECT_EQ(request->infoLabel->text(), plat::localized("device_management_message"));
    EXPECT_EQ(request->registerButton->currentTitle(), plat::localized("apply_device_management"));

    // Refused without a message: the screen says so and stays.
    service().serve("POST", "api/account/devices/master/request",
                    [](const sim::Request&) { return sim::Response::text("busy", "text/plain", 500); });
    tap(*request->registerButton);
    settle();
    // The plain text body carries no message the screen can read, so it falls back to its own
    // text.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{plat::localized("apply_device_management_failure")});
    EXPECT_EQ(top(), request);
    // The toast has to be gone before the next refusal, or its text would also appear in the next
    // comparison.
    loop().runFor(3s);
    EXPECT_TRUE(toastTexts().empty());
    // An empty message is shown as it came; a second tap sends a second request.
    service().serveError("POST", "api/account/devices/master/request", "");
    tap(*request->registerButton);
    settle();
    EXPECT_EQ(toastTexts(), std::vector<std::string>{""});
    loop().runFor(3s);
    EXPECT_EQ(count("POST", "/api/account/devices/master/request"), 2u);

    // Accepted: the code goes by SMS, the code screen covers the hub and the request screen leaves.
    service().serve("POST", "api/account/devices/master/request", [this](const sim::Request&) {
        // The service names another phone as the main client before it accepts, so the account is
        // already changed when the screen gets the answer.
        service().accounts().setMainClient(kPhone, "another-phone");
        return sim::webServiceJson(plat::Json::object());
    });
    tap(*request->registerButton);
    waitFor([&] { return top() == hub; });
    // Gives the code screen time to be presented after the request screen has left the hub on top.
    loop().runFor(0.6s);
    // Presented over everything, from the root of the window.
    auto code = presentedRoot<VLMAuthenticationChallengeViewController>(root);
    ASSERT_TRUE(code);
}

}  // namespace
}  // namespace vtest
