#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "module/account/VLMAccountManager.h"
#include "module/finance/VLMFinanceDataGetter.h"
#include "module/statistics/TLStatistics.h"
#include "platform/core/BuildSettings.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/ui/MainStackFixture.h"
#include "tools/sim/FinanceEndpoints.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"
#include "ui/common/VLMWebContentViewController.h"

namespace vtest {

// The main screen's stack with the simulator's finance service behind it.
class FinanceScreenFixture : public MainStackFixture {
protected:
    VLMFinanceDataGetter& getter() { return VLMFinanceDataGetter::sharedInstance(); }
    std::string financeAddress() {
        return "http://" + plat::BuildSettings::shared().string("financeServiceHost");
    }
    void logIn() {
        ASSERT_TRUE(VLMAccountManager::sharedInstance().saveAccount(
            VLMAccount(sim::kFinanceDemoUser, "secret", std::nullopt, 1)));
    }
    // The screen on top of the stack, once its push has settled.
    template <class Screen>
    std::shared_ptr<Screen> top() {
        loop().runFor(std::chrono::milliseconds(600));
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<Screen>(stack->topViewController());
    }
    void backToRoot() {
        while (stack->topViewController() != container) stack->popViewControllerAnimated(false);
        loop().runFor(std::chrono::milliseconds(100));
    }
    std::string topAddress() {
        auto web = top<VLMWebContentViewController>();
        return web && web->url ? web->url->absoluteString() : "";
    }
    // Whether a page view of this name is open now.
    bool pageOpen(const std::string& name) {
        auto kit = TLStatistics::existingInstance();
        return kit && kit->viewAccessTimeDic.contains(name);
    }
};

}  // namespace vtest
