/*
 * Checks the settings screen's switches against the stored settings, and the about screen's
 * version, terms page and hotline. The stored settings outlive a screen, so a settings test writes
 * them first and then opens a new screen that reads them; opening again shows what a tap really
 * stored. The about tests follow a tap outwards, either to the request for the terms page or
 * through an alert to the URL handed to the application.
 */
#include <gtest/gtest.h>

#include "module/common/VLMSettingConfig.h"
#include "module/common/VLMVersion.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "platform/ui/NavigationBar.h"
#include "platform/web/WebView.h"
#include "tests/ui/personal/PersonalFixture.h"
#include "ui/personal/VLMAboutTableViewController.h"
#include "ui/personal/VLMCompanyInfoView.h"
#include "ui/personal/VLMSettingSwitchCells.h"
#include "ui/personal/VLMSettingTableViewCell.h"
#include "ui/personal/VLMSettingViewController.h"
#include "ui/personal/VLMTermsViewController.h"

namespace vtest {
namespace {

class SettingsTest : public PersonalFixture {
protected:
    // Builds a new controller on every call, so the switches are read from the stored settings
    // again. An earlier screen is detached first, which lets one test open the settings several
    // times.
    void openSettings() {
        if (navigation) {
            navigation->view()->removeFromSuperview();
            navigation->removeFromParentViewController();
        }
        screen = std::make_shared<VLMSettingViewController>(plat::TableViewStyle::Grouped);
        show(screen);
        // Laid out at once so that the rows exist when cell() asks the table for them.
        screen->tableView->layoutIfNeeded();
    }
    // Each section has a single row, so the section number is enough to name a switch. The result
    // is null if the row holds some other kind of cell.
    std::shared_ptr<VLMSettingSwitchCell> cell(int section) {
        return std::dynamic_pointer_cast<VLMSettingSwitchCell>(
            screen->tableView->cellForRowAtIndexPath(plat::IndexPath::forRow(0, section)));
    }
    // The order is that of the sections: Wi-Fi warning, user improvement, device log.
    std::vector<bool> switches() {
        std::vector<bool> on;
        for (int section = 0; section < 3; ++section) on.push_back(cell(section)->valueSwitch->isOn());
        return on;
    }
    // An empty result means that nothing is stored, which is not the same as a stored false.
    static std::optional<plat::Json> stored(const char* key) {
        return VLMSettingConfig::getValueForSettingKey(key);
    }

    std::shared_ptr<VLMSettingViewController> screen;
};

// With nothing stored all three switches are on, so "on" is the default applied when reading and
// not a value written at first start.
TEST_F(SettingsTest, FirstStartShowsEverySwitchOn) {
    openSettings();
    EXPECT_EQ(screen->title(), plat::localized("setup"));
    ASSERT_EQ(screen->tableView->numberOfSections(), 3);
    const char* kinds[] = {VLMSettingWifiWarningTableViewCell::kReuseIdentifier,
                           VLMUserImprovementTableViewCell::kReuseIdentifier,
                           VLMDeviceLogMessageTableViewCell::kReuseIdentifier};
    for (int section = 0; section < 3; ++section) {
        SCOPED_TRACE(section);
        EXPECT_EQ(screen->tableView->numberOfRowsInSection(section), 1);
        ASSERT_TRUE(cell(section));
        EXPECT_EQ(cell(section)->reuseIdentifier(), kinds[section]);
        EXPECT_EQ(cell(section)->frame().height(), 44);
        // Only the middle section, user improvement, has a footer.
        EXPECT_EQ(screen->titleForFooterInSection(*screen->tableView, section).has_value(), section == 1);
    }
    EXPECT_EQ(*screen->titleForFooterInSection(*screen->tableView, 1),
              plat::localized("user_improvement_message"));
    EXPECT_EQ(switches(), (std::vector<bool>{true, true, true}));
    // Looking stores nothing.
    EXPECT_FALSE(stored(kVLMSettingKeyStatSend));
}

// Each switch flipped by a tap: what it stores, what the three show on the next opening.
TEST_F(SettingsTest, EachSwitchStoresItsOwnValue) {
    struct Case {
        int section;
        const char* key;  // null: stores nothing
        std::vector<bool> reopened;
    };
    // The reopened values show which setting each switch reads. Turning off section 1 gives {true,
    // false, false}, as section 2 follows the same flag. Turning off section 2 stores neither key,
    // so it is on again at the next opening.
    const Case cases[] = {
        {0, kVLMSettingKeyWifiWarningShow, {false, true, true}},
        // The device-log switch shows the user-improvement flag.
        {1, kVLMSettingKeyStatSend, {true, false, false}},
        {2, nullptr, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        // Null clears a setting. Both keys are cleared for each row, so every switch starts from
        // its default of on and the checks for absence hold.
        for (const char* key : {kVLMSettingKeyWifiWarningShow, kVLMSettingKeyStatSend})
            VLMSettingConfig::setValue(nullptr, key);
        openSettings();
        tap(*cell(c.section)->valueSwitch);
        EXPECT_FALSE(cell(c.section)->valueSwitch->isOn());
        if (c.key) {
            ASSERT_TRUE(stored(c.key));
            EXPECT_EQ(*stored(c.key), plat::Json(false));
        } else {
            EXPECT_FALSE(stored(kVLMSettingKeyWifiWarningShow));
            EXPECT_FALSE(stored(kVLMSettingKeyStatSend));
        }
        // The other switches on screen do not move.
        std::vector<bool> now = {true, true, true};
        // A tap changes only its own switch on the open screen. After a tap in section 1 the
        // device-log switch still shows on, and it follows only when the screen is opened again.
        now[c.section] = false;
        EXPECT_EQ(switches(), now);
        openSettings();
        EXPECT_EQ(switches(), c.reopened);
        // A switch that stores nothing has no value to read back. For the others a second tap must
        // store true explicitly, not just remove the false.
        if (!c.key) continue;
        tap(*cell(c.section)->valueSwitch);
        EXPECT_EQ(*stored(c.key), plat::Json(true));
    }
}

// The two settings get opposite values so that the result tells which one is read: the last switch
// is off although its own key holds true.
TEST_F(SettingsTest, DeviceLogSwitchShowsTheUserImprovementSetting) {
    VLMSettingConfig::setValue(true, kVLMSettingKeyDeviceLogMessage);
    VLMSettingConfig::setValue(false, kVLMSettingKeyStatSend);
    openSettings();
    EXPECT_EQ(switches(), (std::vector<bool>{true, false, false}));
}

// Only a boolean counts. The text "NO" is not read as false, so the switch falls back to its
// default of on.
TEST_F(SettingsTest, AStoredTextCountsAsAbsent) {
    VLMSettingConfig::setValue("NO", kVLMSettingKeyWifiWarningShow);
    openSettings();
    EXPECT_TRUE(cell(0)->valueSwitch->isOn());
}

TEST_F(SettingsTest, TheUpdateSwitchCellNeitherReadsNorStores) {
    VLMSettingConfig::setValue(false, kVLMSettingKeyStatSend);
    auto update = VLMSettingUpdateAppTableViewCell::make();
    EXPECT_EQ(update->selectionStyle, plat::TableViewCellSelectionStyle::None);
    EXPECT_FALSE(update->valueSwitch->isOn());
    // The switch is set from code and the event is sent by hand, which runs whatever handler the
    // cell has. The stored false must survive this.
    update->valueSwitch->setOn(true);
    update->valueSwitch->sendActionsForControlEvents(plat::ControlEventValueChanged);
    EXPECT_EQ(*stored(kVLMSettingKeyStatSend), plat::Json(false));
}

class AboutTest : public PersonalFixture {
protected:
    void openAbout() {
        about = std::make_shared<VLMAboutTableViewController>();
        show(about);
        about->view()->layoutIfNeeded();
    }
    std::shared_ptr<VLMAboutTableViewController> about;
};

// Needs a login before the screen opens, and then follows the one row to the terms page.
TEST_F(AboutTest, ShowsTheVersionAndOpensTheTerms) {
    logIn();
    openAbout();
    EXPECT_EQ(about->title(), plat::localized("about"));
    EXPECT_EQ(about->versionLabel->text(), VLMVersion::buildVersion());
    ASSERT_EQ(about->tableView->numberOfRowsInSection(0), 1);
    // The table takes the height from this method, so it has to agree with the header view's own
    // frame.
    EXPECT_EQ(about->heightForHeaderInSection(*about->tableView, 0), about->headerView->frame().height());
    EXPECT_EQ(about->termsCell->textLabel()->text(), plat::localized("user_instructions"));
    EXPECT_EQ(about->termsCell->accessoryType(), plat::TableViewCellAccessoryType::DisclosureIndicator);

    tapRow(*about->tableView, 0, 0);
    // The cast gives null if the tap led to some other screen, and the assertion ends the test
    // before the pointer is used.
    auto terms = std::dynamic_pointer_cast<VLMTermsViewController>(top());
    ASSERT_TRUE(terms);
    EXPECT_FALSE(about->tableView->indexPathForSelectedRow());
    EXPECT_EQ(terms->title(), plat::localized("user_instructions"));
    EXPECT_EQ(terms->webView->scrollView()->contentInset(), (plat::EdgeInsets{0, 0, 49, 0}));
    // Text from the page proves that the request was made and answered, so the journal can be read
    // without further waiting. Exactly one request over plain http is expected.
    waitFor([&] { return terms->webView->laidOutText().find("用户须知") != std::string::npos; });
    const auto page = sim().journal().matching("GET", "/app/terms.html");
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].scheme, "http");
    EXPECT_EQ(page[0].host, sim::kTermsHost);
}

TEST_F(AboutTest, ATermsPageThatFailsLeavesTheScreenBlank) {
    // The failing route has to be in place before the screen is shown, because showing it starts
    // the load.
    sim().route(sim::kTermsHost, "GET", "/app/terms.html",
                [](const sim::Request&) { return sim::Response::text("down", "text/plain", 503); });
    auto terms = std::make_shared<VLMTermsViewController>();
    show(terms);
    // The absence of "down" means something only once loading has ended; before that the page
    // would be empty anyway.
    waitFor([&] { return !terms->webView->isLoading(); });
    EXPECT_EQ(terms->webView->laidOutText().find("down"), std::string::npos);
    EXPECT_TRUE(plat::AlertView::visibleAlertViews().empty());
}

// The hotline at the foot: a tap asks, "call" dials, "cancel" does nothing.
TEST_F(AboutTest, TheHotlineAsksBeforeCalling) {
    openAbout();
    const auto& info = *about->companyInfoView;
    const std::string number = VLMCompanyInfoView::hotlineNumber();
    // An assertion and not an expectation, as the label, the message and the URL below are all
    // compared with this number.
    ASSERT_EQ(number.size(), 10u);
    EXPECT_EQ(info.numberLabel->text(), number);
    EXPECT_EQ(info.companyLabel->text(), plat::localized("tarvelion"));
    // Bottom-aligned, the phone label ending where the number begins, 20 points in from each side.
    EXPECT_EQ(info.companyLabel->frame().minX(), 20);
    // In a view 320 points wide, for example, the number would end at 300. The phone label's right
    // edge must then fall exactly where the number starts.
    EXPECT_EQ(info.numberLabel->frame().maxX(), info.bounds().width() - 20);
    EXPECT_EQ(info.phoneLabel->frame().maxX(), info.numberLabel->frame().minX());
    EXPECT_EQ(info.numberLabel->frame().maxY(), info.bounds().height() - 2);

    struct Case {
        int button;
        std::vector<std::string> opened;
    };
    // The value is the button's index in the alert: 0 cancels and must open nothing, 1 calls and
    // must open a single tel URL.
    for (const Case& c : {Case{0, {}}, Case{1, {"tel://" + number}}}) {
        SCOPED_TRACE(c.button);
        // The application keeps a growing list of opened URLs. This copy gives the length of the
        // part to cut off afterwards, so each round sees only its own.
        const auto before = plat::ApplicationCore::shared().openedURLs();
        tap(*info.numberLabel);
        loop().runFor(0.5s);
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        // The title must be present and empty. A missing one would turn into "?" and fail.
        EXPECT_EQ(alert->title.value_or("?"), "");
        EXPECT_EQ(alert->message, plat::localized("servicephone") + number);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), plat::localized("cancel"));
        EXPECT_EQ(alert->buttonTitleAtIndex(1), plat::localized("call"));
        pressAlertButton(c.button);
        auto opened = plat::ApplicationCore::shared().openedURLs();
        opened.erase(opened.begin(), opened.begin() + static_cast<long>(before.size()));
        EXPECT_EQ(opened, c.opened);
    }
}

}  // namespace
}  // namespace vtest
