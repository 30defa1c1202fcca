/*
 * Checks where the device identifier comes from and that it stays the same across starts. A new
 * start is played by plat::resetSharedInstances(), which drops the manager but leaves the
 * keychain, and the identifierForVendor hook then offers a different value to show whether the
 * stored one wins.
 */
#include "module/account/VLMUUIDManager.h"

#include <gtest/gtest.h>

#include "module/account/VLMAccountManager.h"
#include "platform/core/Bundle.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "tests/module/account/AccountTestSupport.h"
#include "tests/support/PlatformFixture.h"

namespace {

using namespace vtest;

class UUIDManagerTest : public PlatformFixture {};

TEST_F(UUIDManagerTest, AFreshIdentifierIsKeptForLaterStarts) {
    auto first = VLMUUIDManager::sharedInstance().getUUIDString();
    ASSERT_TRUE(first);
    // 36 characters is the usual text form of a UUID: 32 hex digits and four hyphens.
    EXPECT_EQ(first->size(), 36u);
    EXPECT_EQ(sharedValue(kUUIDKey), first);

    plat::resetSharedInstances();
    // Had the stored identifier been passed over, the answer would now be "NEW".
    VLMUUIDManager::sharedInstance().identifierForVendor = [] { return std::optional<std::string>("NEW"); };
    EXPECT_EQ(VLMUUIDManager::sharedInstance().getUUIDString(), first);
}

// One unreadable item beside it in the shared group's file leaves the identifier as it was.
TEST_F(UUIDManagerTest, AnUnreadableNeighbourItemKeepsTheIdentifier) {
    auto first = VLMUUIDManager::sharedInstance().getUUIDString();
    ASSERT_TRUE(first);
    const auto file =
        plat::Paths::keychainDir() / (std::string(kVLMSharedKeychainAccessGroup) + ".keychain.json");
    auto text = plat::readFile(file);
    ASSERT_TRUE(text);
    auto parsed = plat::Json::parse(*text);
    // The added item is wrong twice, with a number as its account and data that is not base64. It
    // is still well-formed JSON, so only this item is unreadable and not the file.
    parsed["items"].push_back({{"service", "x"}, {"account", 7}, {"data", "not base64!"}});
    ASSERT_TRUE(plat::writeFileAtomically(file, parsed.dump()));

    plat::resetSharedInstances();
    VLMUUIDManager::sharedInstance().identifierForVendor = [] { return std::optional<std::string>("NEW"); };
    EXPECT_EQ(VLMUUIDManager::sharedInstance().getUUIDString(), first);
    EXPECT_EQ(sharedValue(kUUIDKey), first);
}

TEST_F(UUIDManagerTest, WithoutAnyIdentifierNothingIsStored) {
    // An empty result must reach the caller as nullopt and must not be stored as an identifier.
    VLMUUIDManager::sharedInstance().identifierForVendor = [] { return std::optional<std::string>(); };
    EXPECT_EQ(VLMUUIDManager::sharedInstance().getUUIDString(), std::nullopt);
    EXPECT_EQ(sharedValue(kUUIDKey), std::nullopt);
}

TEST_F(UUIDManagerTest, OlderIdentifierMovesOnceAndLaterStartsKeepTheShared) {
    const plat::KeychainItem older{plat::Bundle::bundleIdentifier(), kOlderUUIDAccount, "", std::nullopt,
                                   "OLDER"};
    ASSERT_EQ(plat::Keychain::add(older), plat::KeychainStatus::Success);
    // Both places hold a value, and the older one has to win on this first start.
    putShared(kUUIDKey, "SHARED");
    EXPECT_EQ(VLMUUIDManager::sharedInstance().getUUIDString(), "OLDER");

    plat::resetSharedInstances();
    // A different shared value tells the two outcomes apart: "OLDER" here would mean that the old
    // item was still consulted after its move.
    putShared(kUUIDKey, "SHARED-LATER");
    EXPECT_EQ(VLMUUIDManager::sharedInstance().getUUIDString(), "SHARED-LATER");
}

}  // namespace
