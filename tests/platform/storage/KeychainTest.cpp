/*
 * Runs plat::Keychain against its two stores, files under the test's home and a private Secret
 * Service, and checks how one of them is chosen. KeychainStoreTest holds what both must do alike;
 * the KeychainTest cases cover damaged, unreadable and half-written files, the choice of the
 * store, and the move of items from files into the service. The store is picked from environment
 * variables and then kept, so a test that wants another one sets the variables, calls
 * plat::resetSharedInstances() and only then uses Keychain. The private service is shared by the
 * whole process, and its items outlive a test.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/Keychain.h"
#include "tests/platform/storage/PrivateSecretService.h"
#include "tests/platform/storage/StorageTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/PlatformFixture.h"

namespace plat {
// The storage by its name in the tests' output.
static void PrintTo(KeychainStorage storage, std::ostream* os) {
    *os << (storage == KeychainStorage::Files ? "Files" : "SecretService");
}
}  // namespace plat

namespace {

using plat::Keychain;
using plat::KeychainItem;
using plat::KeychainQuery;
using plat::KeychainStatus;
using plat::KeychainStorage;
namespace fs = std::filesystem;

const std::string kShared = "QX58RMV204.com.tarvelion.keychain.sharing";
const std::string kService = "com.tarvelion.shared.service";

class KeychainTest : public vtest::PlatformFixture {
protected:
    void TearDown() override {
        vtest::PlatformFixture::TearDown();  // the store goes with the shared instances
        // The variables are put back only now, so the base teardown still runs with the test's own
        // settings.
        env_.restore();
    }

    static KeychainItem item(std::string service, std::string account, std::string group, std::string data) {
        return KeychainItem{std::move(service), std::move(account), std::move(group), std::nullopt,
                            std::move(data)};
    }
    static std::optional<std::string> dataOf(const KeychainQuery& query) {
        KeychainItem found;
        // Every failure becomes nullopt, so this cannot tell a missing item from an error; tests
        // that care compare the status themselves.
        if (Keychain::find(query, &found) != KeychainStatus::Success) return std::nullopt;
        return found.data;
    }
    static std::vector<std::string> accountsOf(const KeychainQuery& query) {
        std::vector<KeychainItem> items;
        Keychain::findAll(query, &items);
        std::vector<std::string> accounts;
        // The group comes first, so the tests see where an item landed; the list keeps the order
        // that findAll gives.
        for (const auto& i : items) accounts.push_back(i.accessGroup + "/" + i.account);
        return accounts;
    }
    fs::path dir() const { return plat::Paths::keychainDir(); }

    // A private Secret Service, started by the first test that asks and kept until the process ends:
    // the process's session-bus connection stays with the first bus it reached.
    static vtest::PrivateSecretService& secretService() {
        static vtest::PrivateSecretService service;
        return service;
    }
    // Points the store at the private Secret Service; false when it could not start.
    bool useSecretService() {
        auto& service = secretService();
        if (!service.running()) return false;
        // The address leads to the private bus. The service must also be asked for by name,
        // because a moved home alone would choose files.
        env_.set("DBUS_SESSION_BUS_ADDRESS", service.address());
        env_.set("VELMORA_KEYCHAIN", "secret-service");
        plat::resetSharedInstances();  // choose the store again
        return true;
    }
    // Without VELMORA_HOME the stored files follow HOME and XDG: here, never the real user's.
    void unmovedHomeBelow(const fs::path& folder) {
        // The XDG variables are unset as well, because a value in them would take precedence over
        // the folders below HOME.
        env_.set("HOME", folder.string());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            env_.set(name, std::nullopt);
    }
    static void removeEverything() {
        std::vector<KeychainItem> items;
        // An empty query matches all items when listing, but remove({}) is refused with Param, so
        // the items are listed and removed one by one.
        Keychain::findAll({}, &items);
        for (const auto& i : items)
            Keychain::remove({.service = i.service, .account = i.account, .accessGroup = i.accessGroup});
    }

    vtest::EnvGuard env_;
};

// GTEST_SKIP returns from the function it stands in, so this is a macro: inside a helper it would
// leave only the helper, and the test would go on. For the same reason it fits only functions that
// return void.
#define SKIP_WITHOUT_SECRET_SERVICE()                                                                \
    if (!useSecretService())                                                                         \
    GTEST_SKIP()                                                                                     \
        << "skipped: no private Secret Service could start (dbus-daemon and gnome-keyring-daemon): " \
        << secretService().problem()

// ---------------------------------------------------------------------------------------------
// What every store does.

class KeychainStoreTest : public KeychainTest, public ::testing::WithParamInterface<KeychainStorage> {
protected:
    void SetUp() override {
        KeychainTest::SetUp();
        // A skip in SetUp also keeps the test body from running, so the Files half still runs on a
        // machine without the daemons.
        if (GetParam() == KeychainStorage::SecretService) {
            SKIP_WITHOUT_SECRET_SERVICE();
            removeEverything();  // items of an earlier test of this process
        }
        ASSERT_EQ(Keychain::storage(), GetParam());
    }
};

TEST_P(KeychainStoreTest, AddFindUpdateAndRemoveOneItem) {
    // Six bytes with a zero and one that is not valid UTF-8: the data must come back as bytes, not
    // as text cut at the zero.
    const std::string secret("pa\0ss\xff", 6);
    // Fields left out of a query do not narrow it, so this asks for the account in every group.
    EXPECT_EQ(Keychain::find({.service = kService, .account = "u"}), KeychainStatus::ItemNotFound);
    EXPECT_EQ(Keychain::add(item(kService, "u", kShared, secret)), KeychainStatus::Success);
    // add does not overwrite: the second call is refused and the lookup after it still gives the
    // first data. Replacing is the work of update and set, where update needs an existing item and
    // set adds a missing one.
    EXPECT_EQ(Keychain::add(item(kService, "u", kShared, "other")), KeychainStatus::DuplicateItem);
    EXPECT_EQ(dataOf({.service = kService, .account = "u", .accessGroup = kShared}), secret);

    EXPECT_EQ(Keychain::update({.service = kService, .account = "u"}, "new"), KeychainStatus::Success);
    EXPECT_EQ(dataOf({.service = kService, .account = "u"}), "new");
    EXPECT_EQ(Keychain::update({.service = kService, .account = "nobody"}, "x"),
              KeychainStatus::ItemNotFound);
    EXPECT_EQ(Keychain::set(item(kService, "u", kShared, "set")), KeychainStatus::Success);
    EXPECT_EQ(Keychain::set(item(kService, "v", kShared, "added by set")), KeychainStatus::Success);
    EXPECT_EQ(accountsOf({.service = kService}), (std::vector<std::string>{kShared + "/u", kShared + "/v"}));
    EXPECT_EQ(dataOf({.service = kService, .account = "u"}), "set");

    EXPECT_EQ(Keychain::remove({.service = kService, .account = "u"}), KeychainStatus::Success);
    EXPECT_EQ(Keychain::remove({.service = kService, .account = "u"}), KeychainStatus::ItemNotFound);
    EXPECT_EQ(Keychain::remove({}), KeychainStatus::Param);  // never "everything"
    EXPECT_EQ(accountsOf({.service = kService}), (std::vector<std::string>{kShared + "/v"}));
}

TEST_P(KeychainStoreTest, SearchWithoutGroupCoversEveryGroupAndAGroupNarrowsIt) {
    const std::string v2 = "com.tarvelion.velmora.login.account";
    // The groups are added as group.b, default, group.a but listed by name below, so the result
    // does not depend on the order of adding.
    ASSERT_EQ(Keychain::add(item(v2, "phone", "group.b", "13800000000")), KeychainStatus::Success);
    ASSERT_EQ(Keychain::add(item(v2, "13800000000", "", "pw")), KeychainStatus::Success);  // default group
    ASSERT_EQ(Keychain::add(item(v2, "phone", "group.a", "13900000000")), KeychainStatus::Success);
    ASSERT_EQ(Keychain::add(item("other.service", "phone", "group.a", "x")), KeychainStatus::Success);

    const std::string app = Keychain::defaultAccessGroup();
    EXPECT_EQ(app, "com.tarvelion.velmora");
    EXPECT_EQ(accountsOf({.service = v2}),
              (std::vector<std::string>{app + "/13800000000", "group.a/phone", "group.b/phone"}));
    EXPECT_EQ(dataOf({.service = v2, .account = "phone"}), "13900000000");  // first group by name
    EXPECT_EQ(dataOf({.service = v2, .account = "phone", .accessGroup = "group.b"}), "13800000000");
    // An empty group in a query means the default group, unlike a group left out, which means all
    // of them.
    EXPECT_EQ(dataOf({.service = v2, .account = "13800000000", .accessGroup = ""}), "pw");
    EXPECT_FALSE(dataOf({.service = v2, .account = "13800000000", .accessGroup = "group.a"}));

    // Removing by service reaches every group and leaves other services alone.
    EXPECT_EQ(Keychain::remove({.service = v2}), KeychainStatus::Success);
    EXPECT_EQ(accountsOf({}), (std::vector<std::string>{"group.a/phone"}));
}

TEST_P(KeychainStoreTest, FindsAndRemovesByGenericAttributeAlone) {
    // With no service and no account, this item can be told apart only by its generic attribute;
    // the second item has none and must not match it.
    KeychainItem legacy = item("", "", "", "archive bytes");
    legacy.generic = "com.tarvelion.velmora.phonenumberpassword";
    ASSERT_EQ(Keychain::add(legacy), KeychainStatus::Success);
    ASSERT_EQ(Keychain::add(item(kService, "com.tarvelion.shared.uuid", kShared, "ID")),
              KeychainStatus::Success);

    KeychainItem found;
    ASSERT_EQ(Keychain::find({.generic = legacy.generic}, &found), KeychainStatus::Success);
    EXPECT_EQ(found.data, "archive bytes");
    EXPECT_EQ(found.generic, legacy.generic);
    // The third argument replaces the generic attribute along with the data, so the old value
    // stops matching at once and the new one finds the item.
    EXPECT_EQ(Keychain::update({.generic = legacy.generic}, "other", std::string("changed")),
              KeychainStatus::Success);
    EXPECT_EQ(Keychain::find({.generic = legacy.generic}), KeychainStatus::ItemNotFound);
    EXPECT_EQ(dataOf({.generic = std::string("changed")}), "other");
    EXPECT_EQ(Keychain::remove({.generic = std::string("changed")}), KeychainStatus::Success);
    EXPECT_EQ(accountsOf({}), (std::vector<std::string>{kShared + "/com.tarvelion.shared.uuid"}));
}

TEST_P(KeychainStoreTest, DefaultGroupFollowsTheBundleIdentifierSetting) {
    // The setting changes before the add, and the item given with an empty group lands in
    // com.example.other: the default group is worked out from the setting and is not a constant.
    plat::BuildSettings::shared().set("bundleIdentifier", "com.example.other");
    ASSERT_EQ(Keychain::add(item("com.example.other", "com.tarvelion.velmora.uuid", "", "OLD")),
              KeychainStatus::Success);
    EXPECT_EQ(accountsOf({}), (std::vector<std::string>{"com.example.other/com.tarvelion.velmora.uuid"}));
}

INSTANTIATE_TEST_SUITE_P(Stores, KeychainStoreTest,
                         ::testing::Values(KeychainStorage::Files, KeychainStorage::SecretService),
                         [](const auto& info) {
                             return info.param == KeychainStorage::Files ? "Files" : "SecretService";
                         });

// ---------------------------------------------------------------------------------------------
// Files.

TEST_F(KeychainTest, FilesAreReadableByTheUserAloneAndStayInsideTheFolder) {
    ASSERT_EQ(Keychain::add(item(kService, "u", kShared, "x")), KeychainStatus::Success);
    // Names that would leave the folder or be hidden in it if used as file names directly. a/b and
    // a%2Fb must also stay two files, although escaping only the slash of the first would give the
    // second.
    for (const std::string group : {"../escape", "/abs", ".hidden", "a%2Fb", "a/b"})
        ASSERT_EQ(Keychain::add(item(kService, "u", group, group)), KeychainStatus::Success) << group;

    EXPECT_EQ(vtest::permissionsOf(dir()), 0700u);
    int files = 0;
    // The walk starts at the home folder, not at dir(), so that a file which climbed out through
    // ../ is met as well and fails the parent check.
    for (const auto& entry : fs::recursive_directory_iterator(home())) {
        if (!entry.is_regular_file() || entry.path().string().find("keychain") == std::string::npos) continue;
        ++files;
        EXPECT_EQ(entry.path().parent_path(), dir()) << entry.path();
        EXPECT_EQ(vtest::permissionsOf(entry.path()), 0600u) << entry.path();
    }
    // One file for kShared and one for each of the five names; a smaller count would mean that two
    // groups share a file.
    EXPECT_EQ(files, 6);
    for (const std::string group : {"../escape", "/abs", ".hidden", "a%2Fb", "a/b"})
        EXPECT_EQ(dataOf({.account = "u", .accessGroup = group}), group);
}

// A damaged group file goes aside whole, with the other groups untouched; a file with some unreadable
// items keeps its readable ones in place (written back at once) and its original in the copy aside.
TEST_F(KeychainTest, DamagedGroupFileIsMovedAsideKeepingEveryReadableItem) {
    const std::string good = R"({"service": "s", "account": "kept", "data": "a2VwdA=="})";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> accounts;  // of group.bad after the load
    };
    // In the first four cases nothing usable is left and the group ends up empty; in the last two
    // the bad item is dropped and its readable neighbours stay. The deeply nested case checks that
    // 100,000 open brackets are refused instead of overrunning the stack.
    const Case cases[] = {
        {"not JSON", "{\"items\": [", {}},
        {"no items", "{\"accessGroup\": \"group.bad\"}", {}},
        {"nested too deep",
         "{\"items\": [" + std::string(100'000, '[') + std::string(100'000, ']') + "]}",
         {}},
        {"the only item lacks its account", R"({"items": [{"service": "s", "data": "eA=="}]})", {}},
        {"one item of three is unreadable",
         R"({"items": [)" + good + R"(, {"service": 1, "account": "x", "data": "eA=="},)" +
             R"( {"service": "s", "account": "also", "data": "YWxzbw=="}]})",
         {"group.bad/also", "group.bad/kept"}},
        {"a generic attribute that is not base64",
         R"({"items": [)" + good + R"(, {"service": "s", "account": "g", "data": "eA==", "generic": "!"}]})",
         {"group.bad/kept"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty folder for each case keeps the copies set aside by an earlier one out of the
        // count below.
        fs::remove_all(dir());
        ASSERT_EQ(Keychain::add(item(kService, "u", kShared, "kept")), KeychainStatus::Success);
        ASSERT_EQ(Keychain::add(item(kService, "u", "group.bad", "lost")), KeychainStatus::Success);
        fs::path bad;
        for (const auto& entry : fs::directory_iterator(dir()))
            if (entry.path().filename().string().starts_with("group.bad")) bad = entry.path();
        ASSERT_FALSE(bad.empty());
        // The store is not reset after this write, so the next lookup must notice that the file
        // differs from what the last add left.
        ASSERT_TRUE(plat::writeFileAtomically(bad, c.text, 0600));

        std::vector<std::string> expected = c.accounts;
        expected.push_back(kShared + "/u");
        std::sort(expected.begin(), expected.end());
        auto accounts = accountsOf({});
        std::sort(accounts.begin(), accounts.end());
        EXPECT_EQ(accounts, expected);
        auto aside = vtest::filesStartingWith(dir(), bad.filename().string() + ".damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(plat::readFile(dir() / aside[0]), c.text) << "the original stays for recovery";
        EXPECT_NE(allLogText().find("is damaged"), std::string::npos);
        if (!c.accounts.empty()) {
            EXPECT_EQ(dataOf({.account = "kept", .accessGroup = "group.bad"}), "kept");
            EXPECT_EQ(vtest::filesStartingWith(dir(), bad.filename().string() + ".damaged-").size(), 1u)
                << "written back whole: a second load finds nothing damaged";
        }
        // Success and not DuplicateItem: the old u went with the overwritten text, and the group
        // takes new items again.
        EXPECT_EQ(Keychain::add(item(kService, "u", "group.bad", "new")), KeychainStatus::Success);
        EXPECT_EQ(dataOf({.account = "u", .accessGroup = "group.bad"}), "new");
    }
}

// A write killed before its rename leaves a temporary copy of the group's items: the next start removes
// it, and the group file itself stays as it was.
TEST_F(KeychainTest, TemporaryFilesOfAKilledWriteGoAtTheNextStart) {
    ASSERT_EQ(Keychain::add(item(kService, "u", kShared, "kept")), KeychainStatus::Success);
    const fs::path group = dir() / (kShared + ".keychain.json");
    const fs::path stale(group.string() + ".tmp-Q1w2E3");
    const fs::path fresh(group.string() + ".tmp-R4t5Y6");
    ASSERT_TRUE(plat::writeFileAtomically(stale, "{\"items\": [secret]}"));
    ASSERT_TRUE(plat::writeFileAtomically(fresh, "{\"items\": [secret]}"));
    // Both temporary files have the same content; moving this one's time back an hour is what
    // marks it as left behind.
    fs::last_write_time(stale, fs::last_write_time(stale) - std::chrono::hours(1));
    plat::resetSharedInstances();
    EXPECT_EQ(dataOf({.account = "u"}), "kept");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh)) << "a write of this process may still be under way";
}

TEST_F(KeychainTest, GroupFileThatCannotBeReadIsReportedAsSuchAndNeverWrittenOver) {
    ASSERT_EQ(Keychain::add(item(kService, "com.tarvelion.shared.username", kShared, "13800000000")),
              KeychainStatus::Success);
    const fs::path file = dir() / (kShared + ".keychain.json");
    ASSERT_TRUE(fs::exists(file));
    {
        vtest::ObeyFilePermissions asUser;
        // Guards the checks below: if the file could still be opened, they would only test an
        // ordinary read.
        ASSERT_TRUE(vtest::cannotBeOpened(file));
        // Reading treats the group as empty, but writing refuses: a file rebuilt without the items
        // that could not be read would lose them for good.
        EXPECT_EQ(Keychain::find({.service = kService}), KeychainStatus::ItemNotFound);
        EXPECT_EQ(Keychain::set(item(kService, "com.tarvelion.shared.password", kShared, "pw")),
                  KeychainStatus::IOError);
        EXPECT_EQ(Keychain::remove({.service = kService}), KeychainStatus::ItemNotFound);
    }
    const std::string log = allLogText();
    EXPECT_NE(log.find("cannot read " + file.string() + ": permission denied"), std::string::npos) << log;
    EXPECT_EQ(log.find("damaged"), std::string::npos);
    // Neither a .damaged- copy nor a temporary file appeared: being unreadable does not count as
    // damage, so the file stays where it is.
    EXPECT_TRUE(vtest::filesStartingWith(dir(), kShared + ".keychain.json.").empty());

    fs::permissions(file, fs::perms(0600));
    EXPECT_EQ(accountsOf({}), (std::vector<std::string>{kShared + "/com.tarvelion.shared.username"}));
}

TEST_F(KeychainTest, FailedWriteReportsAnErrorAndLeavesThePreviousItemsReadable) {
    ASSERT_EQ(Keychain::add(item(kService, "com.tarvelion.shared.username", kShared, "13800000000")),
              KeychainStatus::Success);
    {
        // The data alone has 8,192 bytes against a limit of 1,024, so the write cannot complete.
        // The limit object goes at the end of the block, before the checks that follow.
        vtest::FileSizeLimit diskFull(1024);
        EXPECT_EQ(Keychain::add(item(kService, "big", kShared, std::string(8192, 'x'))),
                  KeychainStatus::IOError);
    }
    // The old item survives because new content goes to a temporary file before it replaces the
    // group file, and that temporary file must not be left behind.
    EXPECT_EQ(accountsOf({}), (std::vector<std::string>{kShared + "/com.tarvelion.shared.username"}));
    EXPECT_TRUE(vtest::filesStartingWith(dir(), kShared + ".keychain.json.tmp-").empty());
    EXPECT_EQ(allLogText().find("13800000000"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Choosing the store.

TEST_F(KeychainTest, StoreIsChosenOnceAndTheChoiceIsLogged) {
    struct Case {
        const char* name;
        std::optional<std::string> keychain;  // VELMORA_KEYCHAIN
        bool movedHome;                       // VELMORA_HOME set
        KeychainStorage expected;
        // A piece of the log line that gives the reason, which is what tells the cases apart,
        // since all of them end in files.
        const char* logged;
    };
    // No case reaches a session bus: none is named and none can be found or started.
    const Case cases[] = {
        {"moved home", std::nullopt, true, KeychainStorage::Files, "(VELMORA_HOME moves every stored file)"},
        {"asked for files", "files", false, KeychainStorage::Files, "(VELMORA_KEYCHAIN=files)"},
        {"no session bus", std::nullopt, false, KeychainStorage::Files, "(no session bus: "},
        {"asked for the service without one", "secret-service", true, KeychainStorage::Files,
         "VELMORA_KEYCHAIN asks for the Secret Service, but no session bus: "},
        {"unknown value", "keyring", true, KeychainStorage::Files, "VELMORA_KEYCHAIN=keyring is neither"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env_.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        env_.set("XDG_RUNTIME_DIR", (home() / "no-runtime").string());
        env_.set("DISPLAY", std::nullopt);
        env_.set("VELMORA_KEYCHAIN", c.keychain);
        env_.set("VELMORA_HOME", c.movedHome ? std::optional(home().string()) : std::nullopt);
        unmovedHomeBelow(home() / "desktop");
        plat::resetSharedInstances();
        EXPECT_EQ(Keychain::storage(), c.expected);
        // The store was chosen by the call above, so setting the home back cannot change the
        // outcome any more.
        env_.set("VELMORA_HOME", home().string());
        EXPECT_NE(allLogText().find(c.logged), std::string::npos) << allLogText();
        EXPECT_NE(allLogText().find("items are kept in files under"), std::string::npos);
        // Once chosen, the store stays for the process.
        env_.set("VELMORA_KEYCHAIN", "files");
        EXPECT_EQ(Keychain::storage(), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// The Secret Service.

TEST_F(KeychainTest, SecretServiceIsChosenWhenTheSessionBusOffersOne) {
    SKIP_WITHOUT_SECRET_SERVICE();
    // The macro asked for the service by name. Dropping that wish and the moved home leaves the
    // automatic choice, with the private bus address still set, and the reset below makes the
    // choice happen again.
    env_.set("VELMORA_KEYCHAIN", std::nullopt);
    env_.set("VELMORA_HOME", std::nullopt);
    unmovedHomeBelow(home() / "desktop");
    plat::resetSharedInstances();
    EXPECT_EQ(Keychain::storage(), KeychainStorage::SecretService);
    env_.set("VELMORA_HOME", home().string());
    EXPECT_NE(allLogText().find("items are kept by the Secret Service of the session bus"),
              std::string::npos);
}

// A connection of its own to the private Secret Service (its sessions belong to the connection).
class SecretServiceCaller {
public:
    explicit SecretServiceCaller(const std::string& address) {
        // Both flags are needed to reach a bus daemon instead of a single peer: one authenticates
        // as a client, the other registers with the bus. A failure leaves bus_ null, which call()
        // reports as "no connection".
        bus_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }
    ~SecretServiceCaller() {
        if (bus_) g_object_unref(bus_);
    }
    SecretServiceCaller(const SecretServiceCaller&) = delete;
    SecretServiceCaller& operator=(const SecretServiceCaller&) = delete;

    // The reply (to unref), or null with the error in `problem`.
    GVariant* call(const char* interface, const char* method, GVariant* parameters, const char* replyType) {
        if (!bus_) {
            problem = "no connection";
            return nullptr;
        }
        GError* error = nullptr;
        // Waits at most 10,000 ms. The call takes over a floating parameters value, so callers can
        // pass g_variant_new() directly, and a reply of another type than replyType comes back as
        // an error.
        GVariant* result = g_dbus_connection_call_sync(
            bus_, "org.freedesktop.secrets", "/org/freedesktop/secrets", interface, method, parameters,
            G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr, &error);
        if (error) problem = error->message;
        g_clear_error(&error);
        return result;
    }
    std::string problem;

private:
    GDBusConnection* bus_ = nullptr;
};

// A keyring that stays locked is asked to unlock once, when the store is chosen, and then counts as
// no Secret Service: items go to files and the log says why, with no prompt at each call.
TEST_F(KeychainTest, LockedKeyringIsAskedOnceThenFilesAreUsed) {
    SKIP_WITHOUT_SECRET_SERVICE();
    SecretServiceCaller service(secretService().address());
    constexpr const char* kSecrets = "org.freedesktop.Secret.Service";
    GVariant* alias = service.call(kSecrets, "ReadAlias", g_variant_new("(s)", "default"), "(o)");
    ASSERT_TRUE(alias) << service.problem;
    const char* path = nullptr;
    // &o hands out a pointer into alias, so the path is copied before alias is released.
    g_variant_get(alias, "(&o)", &path);
    const std::string collection = path;
    g_variant_unref(alias);
    const char* paths[] = {collection.c_str()};
    GVariant* locked =
        service.call(kSecrets, "Lock", g_variant_new("(@ao)", g_variant_new_objv(paths, 1)), "(aoo)");
    ASSERT_TRUE(locked) << service.problem;
    g_variant_unref(locked);

    plat::resetSharedInstances();
    // VELMORA_KEYCHAIN still asks for the service here, so files are the fallback and not the
    // requested store.
    EXPECT_EQ(Keychain::storage(), KeychainStorage::Files);
    EXPECT_EQ(Keychain::add(item(kService, "u", kShared, "kept")), KeychainStatus::Success);
    EXPECT_EQ(dataOf({.account = "u"}), "kept");
    const std::string log = allLogText();
    EXPECT_NE(log.find("the default keyring is locked and was not unlocked"), std::string::npos) << log;
    EXPECT_NE(log.find("items are kept in files"), std::string::npos);

    // Open it again for the tests after this one, with the daemon's own empty password.
    GVariant* opened = service.call(kSecrets, "OpenSession",
                                    g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)");
    ASSERT_TRUE(opened) << service.problem;
    const char* session = nullptr;
    GVariant* output = nullptr;
    // v gives a new reference that must be released, while &o only points into opened; the session
    // path is copied before both go.
    g_variant_get(opened, "(v&o)", &output, &session);
    const std::string sessionPath = session;
    g_variant_unref(output);
    g_variant_unref(opened);
    // The daemon took its password from a line that it may have kept whole.
    GVariant* unlocked = nullptr;
    for (const std::string password : {"", "\n"}) {
        // The Secret Service form of a secret: session path, parameters, value and content type.
        // In a plain session the value travels unencrypted and the parameters are empty. It is
        // built anew in each round, because the call consumes it.
        GVariant* secret = g_variant_new(
            "(o@ay@ays)", sessionPath.c_str(), g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.data(), password.size(), 1),
            "text/plain");
        unlocked = service.call("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                                "UnlockWithMasterPassword",
                                g_variant_new("(o@(oayays))", collection.c_str(), secret), "()");
        if (unlocked) break;
    }
    // The service is shared by the whole process: with the keyring still locked, later tests would
    // be given files instead.
    EXPECT_TRUE(unlocked) << service.problem;
    if (unlocked) g_variant_unref(unlocked);
}

TEST_F(KeychainTest, SecretServiceItemsCarryServiceAccountAndAccessGroupForOtherApplications) {
    SKIP_WITHOUT_SECRET_SERVICE();
    removeEverything();
    ASSERT_EQ(Keychain::set(item(kService, "com.tarvelion.shared.username", kShared, "13800000000")),
              KeychainStatus::Success);
    // Another application of the group looks the item up by the same three attributes.
    std::string out;
    // gdbus runs as a separate process, so the item is found over the bus by its attributes,
    // without going through Keychain.
    ASSERT_EQ(secretService().run(
                  {"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                   "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.SearchItems",
                   "{'service': '" + kService +
                       "', 'account': 'com.tarvelion.shared.username', "
                       "'access-group': '" +
                       kShared + "'}"},
                  "", out),
              0);
    // Cuts from just after the opening quote; the closing quote is cut off where the path is used.
    // If nothing was found, npos + 1 wraps to 0 and path holds the whole output, but the assertion
    // below ends the test first.
    const auto path = out.substr(out.find("'/org/freedesktop/secrets/collection/login/") + 1);
    ASSERT_NE(out.find("/collection/login/"), std::string::npos) << out;  // in the default keyring, unlocked
    ASSERT_EQ(
        secretService().run({"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets",
                             "--object-path", path.substr(0, path.find('\'')), "--method",
                             "org.freedesktop.DBus.Properties.Get", "org.freedesktop.Secret.Item", "Label"},
                            "", out),
        0);
    EXPECT_EQ(out.find("13800000000"), std::string::npos) << out;  // the label names no secret
    EXPECT_FALSE(fs::exists(dir()));                               // and no file holds it
}

TEST_F(KeychainTest, ItemsOfEarlierFilesMoveIntoTheSecretServiceAndTheFilesGo) {
    SKIP_WITHOUT_SECRET_SERVICE();
    removeEverything();

    // Overrides what the macro set, so that the items are first written to files; the reset makes
    // the store be chosen again.
    env_.set("VELMORA_KEYCHAIN", "files");
    plat::resetSharedInstances();
    ASSERT_EQ(Keychain::storage(), KeychainStorage::Files);
    ASSERT_EQ(Keychain::add(item(kService, "com.tarvelion.shared.username", kShared, "13800000000")),
              KeychainStatus::Success);
    // This second item has neither service nor account, so the move must carry its generic
    // attribute over for it to be found again.
    KeychainItem legacy = item("", "", "", "archive");
    legacy.generic = "com.tarvelion.velmora.phonenumberpassword";
    ASSERT_EQ(Keychain::add(legacy), KeychainStatus::Success);
    // What a damaged file and a killed write left beside the files.
    const fs::path group = dir() / (kShared + ".keychain.json");
    // These leftovers hold no items to move, yet they lie in the same folder, which must be gone
    // afterwards.
    ASSERT_TRUE(plat::writeFileAtomically(fs::path(group.string() + ".damaged-100"), "{\"items\": 1}"));
    ASSERT_TRUE(plat::writeFileAtomically(fs::path(group.string() + ".tmp-AbC123"), "{\"items\": []}"));

    // The second round has no files left to move; it must read the same items from the service and
    // log no second move.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start with the service" : "next start");
        env_.set("VELMORA_KEYCHAIN", "secret-service");
        plat::resetSharedInstances();
        ASSERT_EQ(Keychain::storage(), KeychainStorage::SecretService);
        EXPECT_EQ(dataOf({.service = kService, .account = "com.tarvelion.shared.username"}), "13800000000");
        EXPECT_EQ(dataOf({.generic = legacy.generic}), "archive");
        EXPECT_EQ(accountsOf({}), (std::vector<std::string>{kShared + "/com.tarvelion.shared.username",
                                                            "com.tarvelion.velmora/"}));
        // No copy of the secrets stays in files, and they move once.
        EXPECT_FALSE(fs::exists(dir()));
        const std::string log = allLogText();
        EXPECT_NE(log.find("moved 2 items from files into the Secret Service"), std::string::npos) << log;
        // Searches on from just past the first match; a hit would be a second move.
        EXPECT_EQ(log.find("moved 2 items", log.find("moved 2 items") + 1), std::string::npos);
    }
}

}  // namespace
