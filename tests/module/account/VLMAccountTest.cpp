/*
 * Runs a table of accounts through makeCredential() and compares what comes out, field by field,
 * with the expected credential. The device identifier is not passed in: the account gets it from
 * the shared VLMUUIDManager, so each row replaces that manager's identifierForVendor hook before
 * it asks.
 */
#include "module/account/VLMAccount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/account/VLMUUIDManager.h"
#include "tests/module/account/AccountTestSupport.h"
#include "tests/support/PlatformFixture.h"

namespace {

using namespace vtest;

class AccountTest : public PlatformFixture {};

TEST_F(AccountTest, MakeCredential) {
    struct Case {
        std::string name;
        VLMAccount account;
        std::optional<std::string> deviceId;  // nothing: the platform gives no identifier
        std::optional<VLMAuthCredential> credential;
    };
    // User name and password are both required, and an empty one gives no credential at all. The
    // quick part needs both token and identifier; when either is missing the credential still
    // comes, only without it.
    const std::vector<Case> cases = {
        {"token and identifier give a quick credential", VLMAccount("13800000000", "pw", "tok", 1), "DEV-1",
         VLMAuthCredential{"13800000000", "pw", VLMQuickCredential{"DEV-1", "tok"}}},
        {"no token", VLMAccount("13800000000", "pw", std::nullopt, 1), "DEV-1",
         VLMAuthCredential{"13800000000", "pw", std::nullopt}},
        {"token but no device identifier", VLMAccount("13800000000", "pw", "tok", 0), std::nullopt,
         VLMAuthCredential{"13800000000", "pw", std::nullopt}},
        {"no password", VLMAccount("13800000000", "", "tok", 1), "DEV-1", std::nullopt},
        {"no user name", VLMAccount("", "pw", "tok", 1), "DEV-1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An identifier obtained in one row is kept in the keychain and would answer again in the
        // third row, where the platform gives none. TearDown() goes first because gtest has
        // already run SetUp() for the test.
        TearDown();
        SetUp();
        VLMUUIDManager::sharedInstance().identifierForVendor = [&] { return c.deviceId; };
        auto credential = c.account.makeCredential();
        // This has to be an ASSERT, since the lines below dereference both optionals.
        ASSERT_EQ(credential.has_value(), c.credential.has_value());
        if (!credential) continue;
        EXPECT_EQ(credential->username, c.credential->username);
        EXPECT_EQ(credential->password, c.credential->password);
        ASSERT_EQ(credential->qcredential.has_value(), c.credential->qcredential.has_value());
        if (credential->qcredential) {
            EXPECT_EQ(credential->qcredential->uuid, c.credential->qcredential->uuid);
            EXPECT_EQ(credential->qcredential->authToken, c.credential->qcredential->authToken);
        }
    }
}

}  // namespace
