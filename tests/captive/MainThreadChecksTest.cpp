#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "captive/VLMAppMonitor.h"
#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "captive/VLMEvaluationDetector.h"
#include "module/login/VLMLoginManager.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

#ifndef NDEBUG

// The fixture makes the test's thread the main thread.
class MainThreadChecksDeathTest : public PlatformFixture {
protected:
    void SetUp() override {
        // The other thread of each case must not be forked into the child.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        PlatformFixture::SetUp();
    }
};

TEST_F(MainThreadChecksDeathTest, MainLoopOnlyEntriesStopWhenCalledFromAnotherThread) {
    // Made here, on the main thread, so that only the call itself runs elsewhere.
    auto& monitor = VLMAppMonitor::sharedInstance();
    auto& authenticator = VLMCaptiveAuthenticator::sharedInstance();
    auto& coordinator = VLMAuthenticationCoordinator::sharedInstance();
    auto& evaluation = VLMEvaluationDetector::sharedInstance();
    auto& login = VLMLoginManager::sharedInstance();
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"monitor cycle", [&] { monitor.beginWork(); }},
        {"monitor observers", [&] { auto ignored = monitor.addObserver(nullptr); }},
        {"portal logoff", [&] { authenticator.doLogoff(PortalFamily::None, std::nullopt); }},
        {"captive network check", [&] { authenticator.isOnCaptiveNetwork(); }},
        {"login screen", [&] { coordinator.isShowingConnectionViewController(); }},
        {"evaluation survey", [&] { evaluation.presentEvaluationView(); }},
        {"web-service logout", [&] { login.doLogoff(); }},
        {"stored portal", [&] { login.saveLogoffURL(std::nullopt, PortalFamily::None); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(std::thread(c.call).join(), "must be called on the main loop");
    }
}

#endif

}  // namespace
}  // namespace vtest
