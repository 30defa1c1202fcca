/*
 * Runs the account manager and the device identifier manager over prepared keychain states and
 * checks what they return, store, cache and log. Tests seed items directly, act through the shared
 * managers, then read the keychain again without them, so that cache and storage are judged
 * separately. Creating the managers is part of the behaviour under test: older layouts are moved
 * then, so items must be in place before the first access or before a restart(). Table-driven
 * tests rebuild the fixture for a case whenever leftovers of the previous one would disturb it.
 */
#include "module/account/VLMAccountManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "module/account/VLMLegacyKeychainItem.h"
#include "module/account/VLMUUIDManager.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Bundle.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/Keychain.h"
#include "platform/text/Regex.h"
#include "tests/module/account/AccountTestSupport.h"
#include "tests/platform/storage/StorageTestSupport.h"
#include "tests/support/PlatformFixture.h"

// Readable failures for account comparisons.
static void PrintTo(const VLMAccount& account, std::ostream* os) {
    *os << account.username() << "/" << account.password() << "/" << account.authToken().value_or("-")
        << " env " << account.environ();
}

namespace {

using namespace vtest;
using plat::Keychain;
using plat::KeychainItem;
using plat::KeychainQuery;
namespace fs = std::filesystem;

// Three different numbers let a check tell which layout an account came from: in the starting
// states the first belongs to the current layout, the next to the second and the last to the
// oldest.
const std::string kPhone = "13800000000";
const std::string kOtherPhone = "13900000002";
const std::string kOldestPhone = "13900000001";

// The shared keychain as five optional values, and the means to set it, read it and start the
// managers anew.
class AccountStoreTest : public PlatformFixture {
protected:
    // Looks the instance up at each call. A reference kept across restart() would still mean the
    // instance from before it.
    VLMAccountManager& manager() { return VLMAccountManager::sharedInstance(); }
    // A new start of the application: fresh singletons over the same keychain and defaults.
    void restart() { plat::resetSharedInstances(); }

    // The five shared items in a fixed order that the brace lists below rely on: user name,
    // production password and token, test password and token. Nothing means that the item is
    // absent, which differs from an empty text.
    struct Stored {
        std::optional<std::string> username, password, authToken, testPassword, testAuthToken;
        bool operator==(const Stored&) const = default;
    };
    // Adds or overwrites the values that are given and leaves the others alone. It does not
    // delete, so a case that needs an item to be absent must start from a clean keychain.
    static void store(const Stored& s) {
        auto put = [](const std::string& key, const std::optional<std::string>& value) {
            if (value) putShared(key, *value);
        };
        put(kUsernameKey, s.username);
        put(kPasswordKey, s.password);
        put(kAuthTokenKey, s.authToken);
        put(kTestPasswordKey, s.testPassword);
        put(kTestAuthTokenKey, s.testAuthToken);
    }
    // Reads the keychain itself and not the manager, so a comparison shows what was really
    // written. The order must match the members of Stored.
    static Stored stored() {
        return {sharedValue(kUsernameKey), sharedValue(kPasswordKey), sharedValue(kAuthTokenKey),
                sharedValue(kTestPasswordKey), sharedValue(kTestAuthTokenKey)};
    }
};

// ---------------------------------------------------------------------------------------------
// Starting keychain states.

KeychainItem v2Item(const std::string& account, const std::string& value) {
    // The second layout uses two items: one under a fixed account name holds the phone number, and
    // another, whose account name is that phone number, holds the password.
    return {kV2Service, account, "QX58RMV204.com.tarvelion.velmora", std::nullopt, value};
}
// The oldest layout is marked by its generic attribute alone; service, account and access group
// are empty, and the data is an archived dictionary from phone number to password.
KeychainItem v1Item(const std::string& archive) {
    return {"", "", "", kV1Identifier, archive};
}
// The service is the bundle identifier of the running program, so it has to be asked for at run
// time; olderUUIDQuery() must use the same one.
KeychainItem olderUUIDItem(const std::string& value) {
    return {plat::Bundle::bundleIdentifier(), kOlderUUIDAccount, "", std::nullopt, value};
}

// One item to look up once the managers have run, with the data it must then hold.
struct ItemAfterwards {
    KeychainQuery query;
    std::optional<std::string> data;  // nothing: the item must be gone
};

// One keychain as the application finds it at launch, and everything expected after that launch.
// The rows are filled by position, so a new member in the middle shifts the meaning of every row.
struct StartCase {
    std::string name;
    std::vector<KeychainItem> items;
    // Extra set-up for states that a plain list of items cannot express; an empty function is
    // skipped.
    std::function<void()> prepare;
    // Expected accounts for environment 1 and environment 0. Nothing means that no account may be
    // reported, even if some of its items exist.
    std::optional<VLMAccount> production;
    std::optional<VLMAccount> test;
    std::optional<std::string> uuid;  // nothing: a fresh identifier
    std::vector<ItemAfterwards> afterwards;
};

KeychainQuery sharedKey(const std::string& key) {
    return {.service = kSharedService, .account = key, .accessGroup = kSharedGroup};
}
// No access group is named, so the lookup depends on service and account only.
KeychainQuery v2Key(const std::string& key) {
    return {.service = kV2Service, .account = key};
}
const KeychainQuery kV1Query{.generic = kV1Identifier};
KeychainQuery olderUUIDQuery() {
    return {.service = plat::Bundle::bundleIdentifier(), .account = kOlderUUIDAccount};
}

// The rows fix the order of precedence. A usable current account leaves older items untouched.
// Otherwise the second layout is tried, then the oldest: with 13900000002 stored but no password
// under it, the account becomes 13900000001 with "v1-secret". Older items go even when they gave
// no account, as the "unrelated" item and the text that is not a property list show. The generic
// attribute must match exactly: the item whose attribute has ".x" appended is kept. A device
// identifier in the older place beats the shared one.
std::vector<StartCase> startCases() {
    const VLMAccount prod(kPhone, "p-prod", "t-prod", 1);
    return {
        {"empty keychain", {}, {}, std::nullopt, std::nullopt, std::nullopt, {{sharedKey(kUsernameKey), {}}}},
        {"current layout, production with token",
         {sharedItem(kUsernameKey, kPhone), sharedItem(kPasswordKey, "p-prod"),
          sharedItem(kAuthTokenKey, "t-prod")},
         {},
         prod,
         std::nullopt,
         std::nullopt,
         {{sharedKey(kPasswordKey), "p-prod"}}},
        {"current layout, both environments",
         {sharedItem(kUsernameKey, kPhone), sharedItem(kPasswordKey, "p-prod"),
          sharedItem(kAuthTokenKey, "t-prod"), sharedItem(kTestPasswordKey, "p-test"),
          sharedItem(kTestAuthTokenKey, "t-test")},
         {},
         prod,
         VLMAccount(kPhone, "p-test", "t-test", 0),
         std::nullopt,
         {{sharedKey(kTestAuthTokenKey), "t-test"}}},
        {"current layout, test environment only",
         {sharedItem(kUsernameKey, kPhone), sharedItem(kTestPasswordKey, "p-test")},
         {},
         std::nullopt,
         VLMAccount(kPhone, "p-test", std::nullopt, 0),
         std::nullopt,
         {{sharedKey(kUsernameKey), kPhone}}},
        {"user name without passwords",
         {sharedItem(kUsernameKey, kPhone)},
         {},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {{sharedKey(kUsernameKey), kPhone}}},
        {"passwords without user name",
         {sharedItem(kPasswordKey, "p-prod"), sharedItem(kTestPasswordKey, "p-test")},
         {},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {{sharedKey(kPasswordKey), "p-prod"}}},
        {"second layout",
         {v2Item(kV2PhoneNumberKey, kOtherPhone), v2Item(kOtherPhone, "v2-secret")},
         {},
         VLMAccount(kOtherPhone, "v2-secret", std::nullopt, 1),
         std::nullopt,
         std::nullopt,
         {{sharedKey(kUsernameKey), kOtherPhone},
          {sharedKey(kPasswordKey), "v2-secret"},
          {sharedKey(kAuthTokenKey), {}},
          {v2Key(kV2PhoneNumberKey), {}},  // moved: the older layout's items go
          {v2Key(kOtherPhone), {}}}},
        {"second layout without password falls back to the oldest",
         {v2Item(kV2PhoneNumberKey, kOtherPhone), v2Item("unrelated", "x"),
          v1Item(keyedArchiveXml(kOldestPhone, "v1-secret"))},
         {},
         VLMAccount(kOldestPhone, "v1-secret", std::nullopt, 1),
         std::nullopt,
         std::nullopt,
         {{v2Key(kV2PhoneNumberKey), {}}, {v2Key("unrelated"), {}}, {kV1Query, {}}}},
        {"oldest layout, archive in XML form",
         {v1Item(keyedArchiveXml(kOldestPhone, "v1-secret"))},
         {},
         VLMAccount(kOldestPhone, "v1-secret", std::nullopt, 1),
         std::nullopt,
         std::nullopt,
         {{sharedKey(kUsernameKey), kOldestPhone}, {sharedKey(kPasswordKey), "v1-secret"}}},
        {"oldest layout, archive in binary form",
         {},
         [] {
             // Stores the dictionary through the legacy item class instead of a prepared text, so
             // the migration must also read what that class writes.
             VLMLegacyKeychainItem item(kV1Identifier, std::nullopt);
             ASSERT_TRUE(item.storeData(plat::Json{{kOldestPhone, "v1-binary"}}));
         },
         VLMAccount(kOldestPhone, "v1-binary", std::nullopt, 1),
         std::nullopt,
         std::nullopt,
         {{sharedKey(kPasswordKey), "v1-binary"}}},
        {"oldest layout with an empty dictionary",
         {v1Item(keyedArchiveXml("", "")), sharedItem(kUUIDKey, "SHARED-UUID"), v2Item("other", "x")},
         {},
         std::nullopt,
         std::nullopt,
         "SHARED-UUID",
         {{kV1Query, {}}, {sharedKey(kUUIDKey), "SHARED-UUID"}, {v2Key("other"), {}}}},
        {"oldest layout that is no archive",
         {v1Item("not a property list"), {"other.service", "other", "", kV1Identifier + ".x", "keep"}},
         {},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {{kV1Query, {}}, {{.service = "other.service"}, "keep"}}},
        {"current account wins over the older layouts",
         {sharedItem(kUsernameKey, kPhone), sharedItem(kPasswordKey, "p-prod"),
          sharedItem(kAuthTokenKey, "t-prod"), v2Item(kV2PhoneNumberKey, kOtherPhone),
          v2Item(kOtherPhone, "v2-secret")},
         {},
         prod,
         std::nullopt,
         std::nullopt,
         {{sharedKey(kUsernameKey), kPhone}, {v2Key(kV2PhoneNumberKey), kOtherPhone}}},
        {"older device identifier replaces the shared one",
         {olderUUIDItem("OLDER-UUID"), sharedItem(kUUIDKey, "SHARED-UUID")},
         {},
         std::nullopt,
         std::nullopt,
         "OLDER-UUID",
         {{olderUUIDQuery(), {}}, {sharedKey(kUUIDKey), "OLDER-UUID"}}},
        {"older device identifier alone",
         {olderUUIDItem("OLDER-UUID")},
         {},
         std::nullopt,
         std::nullopt,
         "OLDER-UUID",
         {{olderUUIDQuery(), {}}}},
        {"shared device identifier",
         {sharedItem(kUUIDKey, "SHARED-UUID")},
         {},
         std::nullopt,
         std::nullopt,
         "SHARED-UUID",
         {}},
    };
}

// Takes each starting state through one launch and checks accounts, device identifier and
// remaining items, in that order.
TEST_F(AccountStoreTest, StartingKeychainStates) {
    // The form of a random (version 4) UUID in capitals: the third group starts with 4 and the
    // fourth with 8, 9, A or B.
    const auto uuidForm =
        plat::Regex::make("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    ASSERT_TRUE(uuidForm);
    for (const auto& c : startCases()) {
        SCOPED_TRACE(c.name);
        // The test framework has already called SetUp() and will call TearDown() at the end, so
        // tearing down first keeps the calls paired. Each state then starts without the items and
        // managers of the one before.
        TearDown();
        SetUp();
        // The items must be in the keychain before either manager is touched, because its creation
        // decides what is moved.
        for (const auto& item : c.items) ASSERT_EQ(Keychain::add(item), plat::KeychainStatus::Success);
        if (c.prepare) c.prepare();

        VLMUUIDManager::sharedInstance();  // both are created at launch
        EXPECT_EQ(manager().getAccountInEnviron(1), c.production);
        EXPECT_EQ(manager().getAccountInEnviron(0), c.test);
        // Login depends on the production account here: in the state with a test password only, an
        // account exists for environment 0 and yet this is false.
        EXPECT_EQ(manager().accountCanLogin(), c.production.has_value());

        auto uuid = VLMUUIDManager::sharedInstance().getUUIDString();
        ASSERT_TRUE(uuid);
        if (c.uuid) {
            EXPECT_EQ(*uuid, *c.uuid);
        } else {
            EXPECT_TRUE(uuidForm->matchesWholeText(*uuid)) << *uuid;
        }
        // Wherever the identifier came from, older item, shared item or newly made, it must also
        // be the one in the shared keychain, or the next start would return another.
        EXPECT_EQ(sharedValue(kUUIDKey), uuid);

        for (const auto& after : c.afterwards)
            EXPECT_EQ(dataOf(after.query), after.data)
                << (after.query.service ? *after.query.service : "") << " / "
                << (after.query.account ? *after.query.account : "");
    }
}

// The migration runs at every start without a stored account; an account it moved is not brought
// back after a log-out, since its older items went with the move.
TEST_F(AccountStoreTest, MigrationRunsAtEveryStartWithoutAnAccount) {
    // This first access creates the manager over an empty keychain, so a migration has already
    // found nothing before the older items appear.
    EXPECT_FALSE(manager().accountCanLogin());
    // An older layout's items that appear later (another application of the group) are moved then.
    ASSERT_EQ(Keychain::add(v2Item(kV2PhoneNumberKey, kOtherPhone)), plat::KeychainStatus::Success);
    ASSERT_EQ(Keychain::add(v2Item(kOtherPhone, "v2-secret")), plat::KeychainStatus::Success);
    // The running manager has made its attempt; the new items are picked up by the one created
    // next.
    restart();
    EXPECT_EQ(manager().getCurrentEnvironAccount(), VLMAccount(kOtherPhone, "v2-secret", std::nullopt, 1));
    EXPECT_EQ(dataOf(v2Key(kOtherPhone)), std::nullopt);

    // The moved account now lives in the shared items only. If the older items had survived the
    // move, the restart would sign the user in again.
    manager().deleteAccount();
    restart();
    EXPECT_FALSE(manager().accountCanLogin());
}

// Older items may be deleted only once the account is stored in its new place; otherwise a failed
// write would lose the account for good.
TEST_F(AccountStoreTest, MigrationWhoseSaveFailedIsTriedAgain) {
    ASSERT_EQ(Keychain::add(v2Item(kV2PhoneNumberKey, kOtherPhone)), plat::KeychainStatus::Success);
    ASSERT_EQ(Keychain::add(v2Item(kOtherPhone, "v2-secret")), plat::KeychainStatus::Success);
    {
        // Makes keychain writes fail while the block lasts. The manager is first created inside
        // it, so the migration itself meets the failure.
        FileSizeLimit full(64);
        EXPECT_FALSE(manager().accountCanLogin());
    }
    // The limit has gone, and a new manager finds the second layout still complete and moves it.
    restart();
    EXPECT_EQ(manager().getCurrentEnvironAccount(), VLMAccount(kOtherPhone, "v2-secret", std::nullopt, 1));
}

// ---------------------------------------------------------------------------------------------
// Saving.

TEST_F(AccountStoreTest, SaveWritesWhatChangedAndRefreshesTheCache) {
    // A keychain before the save, the account to save, the expected answer and the keychain
    // afterwards.
    struct Case {
        std::string name;
        Stored before;
        VLMAccount saved;
        bool result;
        Stored after;
    };
    // Serves as a starting state and also as an expected result, in the row that adds test values
    // to a production account.
    const Stored full{kPhone, "p1", "t1", "pt", "tt"};
    // A missing token means "leave the stored one": saving p2 without a token over p1 and t1 gives
    // p2 and t1. That holds for the same user name only. Saving 13900000002 with p9 over the full
    // state leaves just that name and p9, as t1, pt and tt belong to the former user. A refused
    // save changes nothing, so t9 does not arrive beside the empty password.
    const std::vector<Case> cases = {
        {"first save", {}, VLMAccount(kPhone, "p1", "t1", 1), true, {kPhone, "p1", "t1", {}, {}}},
        {"new password, no token keeps the stored token",
         {kPhone, "p1", "t1", {}, {}},
         VLMAccount(kPhone, "p2", std::nullopt, 1),
         true,
         {kPhone, "p2", "t1", {}, {}}},
        {"new token",
         {kPhone, "p1", "t1", {}, {}},
         VLMAccount(kPhone, "p1", "t2", 1),
         true,
         {kPhone, "p1", "t2", {}, {}}},
        {"other user name clears both environments first",
         full,
         VLMAccount(kOtherPhone, "p9", std::nullopt, 1),
         true,
         {kOtherPhone, "p9", {}, {}, {}}},
        {"test environment keeps production",
         {kPhone, "p1", "t1", {}, {}},
         VLMAccount(kPhone, "pt", "tt", 0),
         true,
         full},
        {"empty password is refused", full, VLMAccount(kPhone, "", "t9", 1), false, full},
        {"empty user name is refused", {}, VLMAccount("", "p1", "t1", 1), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        store(c.before);
        EXPECT_EQ(manager().saveAccount(c.saved), c.result);
        EXPECT_EQ(stored(), c.after);
        // Builds the account a cache should show from the expected keychain. User name and
        // password are both required, while the token may be absent. After the test environment
        // row this gives 13800000000 with p1 and t1 for environment 1, and the same number with pt
        // and tt for environment 0.
        auto expected = [&](const std::optional<std::string>& password,
                            const std::optional<std::string>& token,
                            long environ) -> std::optional<VLMAccount> {
            if (!c.after.username || !password) return std::nullopt;
            return VLMAccount(*c.after.username, *password, token, environ);
        };
        // The caches show the saved values at once, without an activation.
        EXPECT_EQ(manager().accountData(), expected(c.after.password, c.after.authToken, 1));
        EXPECT_EQ(manager().accountDataDev(), expected(c.after.testPassword, c.after.testAuthToken, 0));
    }
}

// Goes from p1 to p2 and back. A save that compared with the values read at the start would take
// p1 for unchanged and leave p2 in the keychain.
TEST_F(AccountStoreTest, SavingAnEarlierPasswordAgainWritesIt) {
    store({kPhone, "p1", {}, {}, {}});
    ASSERT_TRUE(manager().saveAccount(VLMAccount(kPhone, "p2", std::nullopt, 1)));
    ASSERT_TRUE(manager().saveAccount(VLMAccount(kPhone, "p1", std::nullopt, 1)));
    EXPECT_EQ(sharedValue(kPasswordKey), "p1");
    EXPECT_EQ(manager().getCurrentEnvironAccount()->password(), "p1");
}

TEST_F(AccountStoreTest, FailedSaveReturnsNoAndKeepsTheStoredAccount) {
    store({kPhone, "p1", "t1", {}, {}});
    const VLMAccount before(kPhone, "p1", "t1", 1);
    // Reading first fills the cache, so the last check below can show that a failed save does not
    // put p2 and t2 there.
    ASSERT_EQ(manager().getCurrentEnvironAccount(), before);
    {
        FileSizeLimit full(64);
        EXPECT_FALSE(manager().saveAccount(VLMAccount(kPhone, "p2", "t2", 1)));
    }
    // Both values must be the old ones: a new password beside the old token would be a
    // half-finished save.
    EXPECT_EQ(stored(), (Stored{kPhone, "p1", "t1", {}, {}}));
    EXPECT_EQ(manager().getCurrentEnvironAccount(), before);
}

// An unreadable keychain must not be taken for an empty one. If it were, the save would write a
// new file over the account that is still there.
TEST_F(AccountStoreTest, SaveFailsInAHomeThatCannotKeepTheKeychainAndNothingStoredIsLost) {
    struct Case {
        const char* name;
        std::function<void()> breakHome;
        std::function<void()> repairHome;
        // The reason that must follow the path in the log; it differs per case, so one case cannot
        // pass on the message of the other.
        const char* logged;
    };
    // The file that holds the items of the shared access group. Both ways of breaking the home act
    // on it, so store() must have created it first.
    const fs::path group = plat::Paths::keychainDir() / (kSharedGroup + ".keychain.json");
    const Case cases[] = {
        {"keychain file may not be read", [&] { ASSERT_TRUE(cannotBeOpened(group)); },
         [&] { fs::permissions(group, fs::perms(0600)); }, ": permission denied"},
        {"a folder where the keychain file belongs",
         [&] {
             // The real file is set aside, not deleted, so that the repair can put it back and its
             // content can be compared.
             fs::rename(group, home() / "kept");
             fs::create_directory(group);
         },
         [&] {
             fs::remove(group);
             fs::rename(home() / "kept", group);
         },
         ": it is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store({kPhone, "p1", "t1", {}, {}});
        // Drops the cached account, so the answers below have to come from the broken home.
        restart();
        {
            ObeyFilePermissions asUser;
            c.breakHome();
            EXPECT_FALSE(manager().accountCanLogin());
            EXPECT_FALSE(manager().saveAccount(VLMAccount(kOtherPhone, "p2", std::nullopt, 1)));
            // Asked again after the save, since a refused account must not linger in the cache and
            // allow a login.
            EXPECT_FALSE(manager().accountCanLogin());
        }
        const std::string log = allLogText();
        EXPECT_NE(log.find("cannot read " + group.string() + c.logged), std::string::npos) << log;
        // A file that cannot be opened says nothing about its content, so the log must not call it
        // damaged.
        EXPECT_EQ(log.find("damaged"), std::string::npos);

        c.repairHome();
        // With the home repaired, a new manager must find the first account in full, token
        // included, and no trace of 13900000002.
        restart();
        EXPECT_EQ(manager().getCurrentEnvironAccount(), VLMAccount(kPhone, "p1", "t1", 1));
    }
}

TEST_F(AccountStoreTest, SaveFailsWhenTheDataFolderIsAFile) {
    // A plain file takes the path of the data folder, so no keychain folder can be made beneath
    // it.
    ASSERT_TRUE(plat::writeFileAtomically(plat::Paths::dataDir(), "not a folder"));
    restart();
    EXPECT_FALSE(manager().saveAccount(VLMAccount(kPhone, "p1", std::nullopt, 1)));
    EXPECT_FALSE(manager().accountCanLogin());
    // The failed save must not clear its way by replacing the file.
    EXPECT_EQ(plat::readFile(plat::Paths::dataDir()), "not a folder");
}

// ---------------------------------------------------------------------------------------------
// Deleting and reading.

TEST_F(AccountStoreTest, DeleteRemovesWhatItShouldAndKeepsTheDeviceIdentifier) {
    struct Case {
        std::string name;
        std::function<void(VLMAccountManager&)> action;
        Stored after;
    };
    // A log-out removes all five items. Deleting one environment's credential removes its password
    // and token but keeps the user name, which the other environment shares.
    const std::vector<Case> cases = {
        {"log-out", [](VLMAccountManager& m) { m.deleteAccount(); }, {}},
        {"production credential",
         [](VLMAccountManager& m) { m.deleteCredentialInEnvironment(1); },
         {kPhone, {}, {}, "pt", "tt"}},
        {"test credential",
         [](VLMAccountManager& m) { m.deleteCredentialInEnvironment(0); },
         {kPhone, "p1", "t1", {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        store({kPhone, "p1", "t1", "pt", "tt"});
        // The identifier sits under the same service and access group as the account, so a
        // deletion that went by service alone would take it along.
        putShared(kUUIDKey, "SHARED-UUID");
        c.action(manager());
        EXPECT_EQ(stored(), c.after);
        // A cache must lose its account exactly when the password item is gone: after the
        // production credential is deleted, only the test account is left.
        EXPECT_EQ(manager().accountData().has_value(), c.after.password.has_value());
        EXPECT_EQ(manager().accountDataDev().has_value(), c.after.testPassword.has_value());
        EXPECT_EQ(VLMUUIDManager::sharedInstance().getUUIDString(), "SHARED-UUID");
    }
}

TEST_F(AccountStoreTest, ActivationRereadsButAMissingUserNameKeepsTheCache) {
    store({kPhone, "p1", {}, {}, {}});
    // Creates the manager and fills its cache before the keychain is changed underneath it.
    ASSERT_TRUE(manager().accountCanLogin());

    // Written straight to the keychain, as another application would do; the manager is not told
    // and goes on answering p1.
    putShared(kPasswordKey, "changed elsewhere");
    EXPECT_EQ(manager().getCurrentEnvironAccount()->password(), "p1");
    // The notification makes the manager read again. The next line expects the new value at once,
    // so the observer has to run before post() returns.
    plat::NotificationCenter::defaultCenter().post("UIApplicationDidBecomeActiveNotification");
    EXPECT_EQ(manager().getCurrentEnvironAccount()->password(), "changed elsewhere");

    // With the user name gone, a reread finds no complete account. The manager then keeps the last
    // one it had and does not log the user out.
    Keychain::remove(sharedKey(kUsernameKey));
    plat::NotificationCenter::defaultCenter().post("UIApplicationDidBecomeActiveNotification");
    EXPECT_EQ(manager().getCurrentEnvironAccount(), VLMAccount(kPhone, "changed elsewhere", std::nullopt, 1));
}

// A lookup that found nothing must not be remembered. The second call has to go to the keychain
// again, with neither a restart nor an activation between them.
TEST_F(AccountStoreTest, LookupWithoutCachedAccountReadsTheKeychain) {
    EXPECT_FALSE(manager().accountCanLogin());
    store({kPhone, "p1", {}, {}, {}});  // written by another application of the group
    EXPECT_TRUE(manager().accountCanLogin());
}

TEST_F(AccountStoreTest, PhoneNumberAndPasswordValidation) {
    struct Case {
        std::optional<std::string> text;
        bool phone, password;
    };
    // Lengths are taken after trimming: 11 characters pass as a phone number and 10 do not, 4 pass
    // as a password and 3 do not. " 1380000000 " has 12 characters but 10 once trimmed, so it is
    // only a password. Digits are not required, as the row of eleven Chinese characters shows. Two
    // such characters take six bytes in UTF-8 and would pass as a password if bytes were counted.
    const std::vector<Case> cases = {
        {std::nullopt, false, false},
        {"", false, false},
        {" 1380000000 ", false, true},
        {"13800000000", true, true},
        {"\n13800000000\t", true, true},
        {"abc\n", false, false},
        {"abcd", false, true},
        {"   \n  ", false, false},
        // Characters count, not bytes; the ideographic space and no-break space are trimmed.
        {"密码", false, false},
        {"密码密码", false, true},
        {"\u3000abc\u3000", false, false},
        {"\u00a0abcd\u00a0", false, true},
        {"一二三四五六七八九十", false, true},
        {"一二三四五六七八九十一", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(nil)"));
        EXPECT_EQ(VLMAccountManager::isValidPhoneNumber(c.text), c.phone);
        EXPECT_EQ(VLMAccountManager::isValidPassword(c.text), c.password);
    }
}

// The result needs both the pass phrase from the build settings and a stored account; with the
// phrase alone there is nothing to encrypt. The expected text is fixed, so a change in the
// encryption or its output form shows up here.
TEST_F(AccountStoreTest, EncryptedPhoneNumberIsTheFinanceUserId) {
    plat::BuildSettings::shared().set("financePassPhrase", "abcdefghijklmnopqrs");
    EXPECT_EQ(manager().encryptedPhonenumber(), std::nullopt);
    store({kPhone, "p1", {}, {}, {}});
    EXPECT_EQ(manager().encryptedPhonenumber(), "817D336F0A5EFB547CDCC4973E31FE08");
}

// Walks through the steps that handle private values, namely migration, saving, making a
// credential, encryption, a failed save and a new identifier, and then searches the whole log
// once.
TEST_F(AccountStoreTest, SecretsNeverReachTheLog) {
    // Unusual texts, so that a match in the log can only come from the value itself.
    const std::string phone = "13712345678", password = "pw-9f8e7d", token = "tok-5a4b3c",
                      olderId = "OLDER-ID-77";
    ASSERT_EQ(Keychain::add(v2Item(kV2PhoneNumberKey, phone)), plat::KeychainStatus::Success);
    ASSERT_EQ(Keychain::add(v2Item(phone, password)), plat::KeychainStatus::Success);
    ASSERT_EQ(Keychain::add(olderUUIDItem(olderId)), plat::KeychainStatus::Success);
    ASSERT_EQ(VLMUUIDManager::sharedInstance().getUUIDString(), olderId);
    ASSERT_TRUE(manager().saveAccount(VLMAccount(phone, password, token, 1)));
    auto credential = manager().getCurrentEnvironAccount()->makeCredential();
    ASSERT_TRUE(credential && credential->qcredential);
    ASSERT_TRUE(manager().encryptedPhonenumber());
    {
        FileSizeLimit full(64);
        // The new values extend the old ones: "pw-9f8e7d2" contains "pw-9f8e7d", so the search for
        // the original also finds a leaked new value.
        EXPECT_FALSE(manager().saveAccount(VLMAccount(phone, password + "2", token + "2", 1)));
    }
    // A fresh identifier must not be logged either.
    restart();
    // Removed before the identifier manager is used again, so that it has to make a new identifier
    // instead of reading OLDER-ID-77.
    Keychain::remove(sharedKey(kUUIDKey));
    auto fresh = VLMUUIDManager::sharedInstance().getUUIDString();
    ASSERT_TRUE(fresh);

    const std::string log = allLogText();
    // An empty log would pass the search below without proving anything, so a line from the
    // migration must be present.
    EXPECT_NE(log.find("migrateFromV2"), std::string::npos);  // logging did run
    for (const std::string& secret : {phone, password, token, olderId, *fresh})
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds a secret";
}

}  // namespace
