/*
 * Prepares a simulated web service and a stored local account that agree with each other, so a
 * test can start from a working login. SetUp writes the same phone and password to the simulator's
 * account service and to the account manager, then reads the device id that a quick credential
 * needs. login() sends a credential through the login manager and runs the loop until the callback
 * has filled a shared outcome. Portal logoffs and notifications are kept in lists that tests can
 * inspect. TearDown searches the log for the session's secrets while the base fixture is still up.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "module/account/VLMAccount.h"
#include "module/account/VLMAccountManager.h"
#include "module/account/VLMUUIDManager.h"
#include "module/login/VLMLoginManager.h"
#include "module/webservice/VLMPortalLogoff.h"
#include "platform/core/NotificationCenter.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/WebService.h"

namespace vtest {

inline constexpr const char* kPhone = "13812345678";
inline constexpr const char* kPassword = "pw-8731";
inline constexpr const char* kAuthToken = "tok-5520";

// Records each portal logoff instead of sending it.
class RecordingPortalLogoff : public VLMPortalLogoff {
public:
    void doLogoff(PortalFamily family, const std::optional<std::string>& logoffURL) override {
        calls.emplace_back(family, logoffURL);
    }
    std::vector<std::pair<PortalFamily, std::optional<std::string>>> calls;
};

// Collects every post of the given notification names.
class NotificationRecorder {
public:
    // Each observer captures `this`, so the recorder must stay at one address while its
    // subscriptions live.
    explicit NotificationRecorder(std::vector<std::string> names) {
        for (const auto& name : names)
            observations_.push_back(plat::NotificationCenter::defaultCenter().addObserver(
                name, [this](const plat::Notification& n) { posted.push_back(n); }));
    }
    std::size_t count(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& p : posted) n += p.name == name;
        return n;
    }
    std::vector<plat::Notification> posted;

private:
    // Declared last: the observations end before `posted` goes.
    std::vector<plat::Subscription> observations_;
};

// The simulator with a stored account, and a way to log it into the web service. Every test ends by
// checking that no secret of the session reached the log.
class SessionFixture : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        portal = std::make_shared<RecordingPortalLogoff>();
        VLMPortalLogoff::registerPortalLogoff(portal);
        accounts().addAccount(kPhone, kPassword);
        accounts().setAuthToken(kPhone, kAuthToken);
        ASSERT_TRUE(
            VLMAccountManager::sharedInstance().saveAccount(VLMAccount(kPhone, kPassword, std::nullopt, 1)));
        // A missing id becomes an empty string, which the assertion below turns into a failed
        // SetUp, so the test body does not run.
        deviceId = VLMUUIDManager::sharedInstance().getUUIDString().value_or("");
        ASSERT_FALSE(deviceId.empty());
    }
    void TearDown() override {
        const std::string log = allLogText();
        // An override must not return an empty string: find("") gives 0, not npos, and the check
        // would fail on any log.
        for (const auto& secret : secrets()) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        SimFixture::TearDown();
    }

    // An override replaces the whole list, so it has to repeat the password and token to keep them
    // checked.
    virtual std::vector<std::string> secrets() const { return {kPassword, kAuthToken}; }

    sim::WebService& service() { return sim().webService(); }
    sim::AccountService& accounts() { return sim().webService().accounts(); }
    VLMLoginManager& loginManager() { return VLMLoginManager::sharedInstance(); }

    VLMAuthCredential credential(std::optional<std::string> token = std::nullopt) const {
        VLMAuthCredential c{kPhone, kPassword, std::nullopt};
        // The password stays set beside the quick credential, and the token is tied to the device
        // id read in SetUp.
        if (token) c.qcredential = VLMQuickCredential{deviceId, *token};
        return c;
    }

    struct LoginOutcome {
        bool done = false;
        bool result = false;
        std::optional<plat::Error> error;
    };

    // Sends a login and runs the loop until it is answered.
    LoginOutcome login(const VLMAuthCredential& c) {
        // Shared with the callback, which may still run after a timed-out login() has returned; a
        // local on the stack would be gone by then.
        auto outcome = std::make_shared<LoginOutcome>();
        EXPECT_TRUE(loginManager().doWebserviceLoginWithCredential(
            c, [outcome](bool result, const std::optional<plat::Error>& error) {
                outcome->done = true;
                outcome->result = result;
                outcome->error = error;
            }));
        // A time-out marks the test failed but does not stop it: the caller then gets done ==
        // false, result == false and no error.
        EXPECT_TRUE(loop().runUntil([&] { return outcome->done; }, 10s));
        return *outcome;
    }
    LoginOutcome login() { return login(credential()); }

    std::shared_ptr<RecordingPortalLogoff> portal;
    std::string deviceId;
};

}  // namespace vtest
