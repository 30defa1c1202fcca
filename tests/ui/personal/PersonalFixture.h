#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "module/account/VLMAccount.h"
#include "module/account/VLMAccountManager.h"
#include "module/devices/VLMDeviceManager.h"
#include "module/devices/VLMSafeMessageManager.h"
#include "module/devices/VLMUserManager.h"
#include "module/login/VLMLoginManager.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "tests/support/ShownAlert.h"
#include "tests/ui/wifi/WifiScreenFixture.h"
#include "tools/sim/PersonalEndpoints.h"
#include "ui/common/NavigationBarStyle.h"

namespace vtest {

using namespace std::chrono_literals;

inline constexpr const char* kPhone = "13912345678";
inline constexpr const char* kPassword = "sms-4821";

// The simulator's web service with an account, the phone logged into it (the main device unless a
// test says otherwise), and a navigation controller under the window's root for the screens.
class PersonalFixture : public WifiScreenFixture {
protected:
    void SetUp() override {
        WifiScreenFixture::SetUp();
        // The bars as the application has them: opaque, the screens start below them.
        vlm_styleNavigationBars();
        service().accounts().addAccount(kPhone, kPassword);
        service().accounts().setDevices(kPhone, sim::sampleDevices());
    }
    void TearDown() override {
        for (const auto& alert : plat::AlertView::visibleAlertViews())
            alert->dismissWithClickedButtonIndex(0, false);
        if (navigation) {
            navigation->view()->removeFromSuperview();
            navigation->removeFromParentViewController();
        }
        navigation.reset();
        WifiScreenFixture::TearDown();
    }

    // Stores the account and logs into the web service; `main` false makes another client the main device.
    void logIn(bool main = true) {
        if (!main) service().accounts().setMainClient(kPhone, "another-phone");
        ASSERT_TRUE(
            VLMAccountManager::sharedInstance().saveAccount(VLMAccount(kPhone, kPassword, std::nullopt, 1)));
        std::optional<bool> result;
        ASSERT_TRUE(VLMLoginManager::sharedInstance().doWebserviceLoginWithCredential(
            *VLMAccountManager::sharedInstance().getCurrentEnvironAccount()->makeCredential(),
            [&](bool ok, const std::optional<plat::Error>&) { result = ok; }));
        ASSERT_TRUE(loop().runUntil([&] { return result.has_value(); }, 10s));
        ASSERT_TRUE(*result);
        ASSERT_EQ(VLMDeviceManager::sharedInstance().isMainDevice, main);
        std::optional<bool> profile;
        VLMUserManager::sharedManager().retriveUserInfomationWithSuccess([&] { profile = true; },
                                                                         [&] { profile = false; });
        ASSERT_TRUE(loop().runUntil([&] { return profile.has_value(); }, 10s));
        ASSERT_TRUE(*profile);
        // The login fetches the profile too; its answer must not land in the middle of a test.
        settle();
    }
    void loadDevices() {
        std::optional<bool> loaded;
        VLMDeviceManager::sharedInstance().updateDeviceList([&](bool ok) { loaded = ok; });
        ASSERT_TRUE(loop().runUntil([&] { return loaded.has_value(); }, 10s));
        ASSERT_TRUE(*loaded);
    }

    // `screen` as the root of a navigation controller inside the window's root controller.
    void show(const std::shared_ptr<plat::ViewController>& screen) {
        navigation = std::make_shared<plat::NavigationController>(screen);
        root->addChildViewController(navigation);
        navigation->view()->setFrame(root->view()->bounds());
        root->view()->addSubview(navigation->view());
        navigation->didMoveToParentViewController(root.get());
        loop().runFor(0.1s);
    }
    void push(const std::shared_ptr<plat::ViewController>& screen) {
        navigation->pushViewController(screen, false);
        loop().runFor(0.6s);
    }
    std::shared_ptr<plat::ViewController> top() const { return navigation->topViewController(); }

    // The navigation controller presented over `presenter`, and its root screen.
    template <class T>
    std::shared_ptr<T> presentedRoot(const std::shared_ptr<plat::ViewController>& presenter) {
        auto presented =
            std::dynamic_pointer_cast<plat::NavigationController>(presenter->presentedViewController());
        if (!presented || presented->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<T>(presented->viewControllers().front());
    }

    // Taps a row of a table as a person does (the row is scrolled into view first).
    void tapRow(plat::TableView& table, int section, int row) {
        table.scrollToRowAtIndexPath(plat::IndexPath::forRow(row, section),
                                     plat::TableViewScrollPosition::Middle, false);
        table.layoutIfNeeded();
        auto cell = table.cellForRowAtIndexPath(plat::IndexPath::forRow(row, section));
        ASSERT_TRUE(cell);
        tap(*cell);
        loop().runFor(0.6s);
    }

    // Lets the answers on their way arrive without moving the clock.
    void waitFor(const std::function<bool()>& condition) { ASSERT_TRUE(loop().runUntil(condition, 10s)); }
    // The same, with the clock moving on, for what an answer animates (a dismissal).
    void waitAnimated(const std::function<bool()>& condition) {
        for (int i = 0; i < 50 && !condition(); ++i) {
            settle();
            loop().runFor(0.2s);
        }
        ASSERT_TRUE(condition());
    }

    static void pressAlertButton(int index) { vtest::pressAlertButton(index, plat::Seconds(0.5)); }

    std::shared_ptr<plat::NavigationController> navigation;
};

}  // namespace vtest
