/*
 * Stores, finds, changes and removes items through the static Keychain calls, then checks returned
 * statuses, the order of listings and the files left on disk. The fixture turns a query into plain
 * values: dataOf gives one item's data, accountsOf gives "group/account" lines that show which
 * group an item came from. Tests add items first, because later checks compare against the whole
 * content of the keychain. The later tests also look beneath the calls, at file names,
 * permissions, damaged files and failed writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/BuildSettings.h"
#include "platform/Files.h"
#include "platform/Keychain.h"
#include "platform/Paths.h"
#include "tests/platform/StorageTestSupport.h"
#include "tests/support/PlatformFixture.h"

namespace {

using plat::Keychain;
using plat::KeychainItem;
using plat::KeychainQuery;
using plat::KeychainStatus;
namespace fs = std::filesystem;

const std::string kShared = "QX58RMV204.com.tarvelion.keychain.sharing";
const std::string kService = "com.tarvelion.shared.service";

class KeychainTest : public vtest::PlatformFixture {
protected:
    // The fourth member stays unset here; a test that needs the generic attribute assigns it on
    // the returned item.
    static KeychainItem item(std::string service, std::string account, std::string group, std::string data) {
        return KeychainItem{std::move(service), std::move(account), std::move(group), std::nullopt, std::move(data)};
    }
    // Gives nothing for every status other than Success, so an absent item can be told from one
    // whose data is empty.
    static std::optional<std::string> dataOf(const KeychainQuery& query) {
        KeychainItem found;
        if (Keychain::find(query, &found) != KeychainStatus::Success) return std::nullopt;
        return found.data;
    }
    // Keeps the order findAll delivers, so comparing with a list also checks sorting. The status
    // is dropped: a failed search and one without matches both end in whatever findAll left in the
    // vector.
    static std::vector<std::string> accountsOf(const KeychainQuery& query) {
        std::vector<KeychainItem> items;
        Keychain::findAll(query, &items);
        std::vector<std::string> accounts;
        for (const auto& i : items) accounts.push_back(i.accessGroup + "/" + i.account);
        return accounts;
    }
    fs::path dir() const { return plat::Paths::keychainDir(); }
};

TEST_F(KeychainTest, AddFindUpdateAndRemoveOneItem) {
    // The length is passed because the text holds a zero byte: built from the literal alone, the
    // string would stop at "pa". All 6 bytes, including the non-UTF-8 0xff, must come back from
    // the store.
    const std::string secret("pa\0ss\xff", 6);
    EXPECT_EQ(Keychain::find({.service = kService, .account = "u"}), KeychainStatus::ItemNotFound);
    EXPECT_EQ(Keychain::add(item(kService, "u", kShared, secret)), KeychainStatus::Success);
    EXPECT_EQ(Keychain::add(item(kService, "u", kShared, "other")), KeychainStatus::DuplicateItem);
    // Still the first secret, so the refused duplicate did not overwrite it with "other".
    EXPECT_EQ(dataOf({.service = kService, .account = "u", .accessGroup = kShared}), secret);

    EXPECT_EQ(Keychain::update({.service = kService, .account = "u"}, "new"), KeychainStatus::Success);
    EXPECT_EQ(Keychain::update({.service = kService, .account = "nobody"}, "x"), KeychainStatus::ItemNotFound);
    // set covers both cases: "u" exists and gets new data, while "v" is absent and is added.
    // Neither reports DuplicateItem or ItemNotFound.
    EXPECT_EQ(Keychain::set(item(kService, "u", kShared, "set")), KeychainStatus::Success);
    EXPECT_EQ(Keychain::set(item(kService, "v", kShared, "added by set")), KeychainStatus::Success);
    EXPECT_EQ(accountsOf({.service = kService}), (std::vector<std::string>{kShared + "/u", kShared + "/v"}));
    EXPECT_EQ(dataOf({.service = kService, .account = "u"}), "set");

    EXPECT_EQ(Keychain::remove({.service = kService, .account = "u"}), KeychainStatus::Success);
    EXPECT_EQ(Keychain::remove({.service = kService, .account = "u"}), KeychainStatus::ItemNotFound);
    EXPECT_EQ(Keychain::remove({}), KeychainStatus::Param);  // never "everything"
    EXPECT_EQ(accountsOf({.service = kService}), (std::vector<std::string>{kShared + "/v"}));
}

TEST_F(KeychainTest, SearchWithoutGroupCoversEveryGroupAndAGroupNarrowsIt) {
    const std::string v2 = "com.tarvelion.velmora.login.account";
    ASSERT_EQ(Keychain::add(item(v2, "phone", "group.b", "13800000000")), KeychainStatus::Success);
    ASSERT_EQ(Keychain::add(item(v2, "13800000000", "", "pw")), KeychainStatus::Success);  // default group
    ASSERT_EQ(Keychain::add(item(v2, "phone", "group.a", "13900000000")), KeychainStatus::Success);
    ASSERT_EQ(Keychain::add(item("other.service", "phone", "group.a", "x")), KeychainStatus::Success);

    const std::string app = Keychain::defaultAccessGroup();
    EXPECT_EQ(app, "com.tarvelion.velmora");
    // Sorted by group, not by time of adding: group.b went in first but is listed last, and
    // "com.tarvelion.velmora" sorts before "group.a".
    EXPECT_EQ(accountsOf({.service = v2}),
              (std::vector<std::string>{app + "/13800000000", "group.a/phone", "group.b/phone"}));
    EXPECT_EQ(dataOf({.service = v2, .account = "phone"}), "13900000000");  // first group by name
    EXPECT_EQ(dataOf({.service = v2, .account = "phone", .accessGroup = "group.b"}), "13800000000");
    EXPECT_EQ(dataOf({.service = v2, .account = "13800000000", .accessGroup = ""}), "pw");
    // Service and account both match an item, but that item lives in the default group, so naming
    // group.a must hide it.
    EXPECT_FALSE(dataOf({.service = v2, .account = "13800000000", .accessGroup = "group.a"}));

    // Removing by service reaches every group and leaves other services alone.
    EXPECT_EQ(Keychain::remove({.service = v2}), KeychainStatus::Success);
    // A query without any field lists everything that is left, although remove refuses the same
    // query with Param.
    EXPECT_EQ(accountsOf({}), (std::vector<std::string>{"group.a/phone"}));
}

TEST_F(KeychainTest, FindsAndRemovesByGenericAttributeAlone) {
    KeychainItem legacy = item("", "", "", "archive bytes");
    legacy.generic = "com.tarvelion.velmora.phonenumberpassword";
    ASSERT_EQ(Keychain::add(legacy), KeychainStatus::Success);
    ASSERT_EQ(Keychain::add(item(kService, "com.tarvelion.shared.uuid", kShared, "ID")), KeychainStatus::Success);

    KeychainItem found;
    ASSERT_EQ(Keychain::find({.generic = legacy.generic}, &found), KeychainStatus::Success);
    EXPECT_EQ(found.data, "archive bytes");
    EXPECT_EQ(found.generic, legacy.generic);
    // The third argument replaces the generic attribute itself. The item therefore stops matching
    // its old value on the next line and has to be removed under "changed".
    EXPECT_EQ(Keychain::update({.generic = legacy.generic}, "other", std::string("changed")), KeychainStatus::Success);
    EXPECT_EQ(Keychain::find({.generic = legacy.generic}), KeychainStatus::ItemNotFound);
    EXPECT_EQ(Keychain::remove({.generic = std::string("changed")}), KeychainStatus::Success);
    EXPECT_EQ(accountsOf({}), (std::vector<std::string>{kShared + "/com.tarvelion.shared.uuid"}));
}

TEST_F(KeychainTest, FilesAreReadableByTheUserAloneAndStayInsideTheFolder) {
    ASSERT_EQ(Keychain::add(item(kService, "u", kShared, "x")), KeychainStatus::Success);
    // Names that would leave the folder, be hidden or contain a separator if used as file names
    // unchanged. "a%2Fb" and "a/b" are a pair: escaping the slash but not the percent sign would
    // give both the same file.
    for (const std::string group : {"../escape", "/abs", ".hidden", "a%2Fb", "a/b"})
        ASSERT_EQ(Keychain::add(item(kService, "u", group, group)), KeychainStatus::Success) << group;

    EXPECT_EQ(vtest::permissionsOf(dir()), 0700u);
    int files = 0;
    // Walks the whole test home rather than dir(), so that a keychain file written beside or above
    // the folder is found and fails the parent check.
    for (const auto& entry : fs::recursive_directory_iterator(home())) {
        if (!entry.is_regular_file() || entry.path().string().find("keychain") == std::string::npos) continue;
        ++files;
        EXPECT_EQ(entry.path().parent_path(), dir()) << entry.path();
        EXPECT_EQ(vtest::permissionsOf(entry.path()), 0600u) << entry.path();
    }
    // One file for the shared group plus one for each of the five odd names. A lower count means
    // that two groups share a file or that one landed outside the home.
    EXPECT_EQ(files, 6);
    // Each group was given its own name as data, so a mix-up between two groups shows as the wrong
    // text.
    for (const std::string group : {"../escape", "/abs", ".hidden", "a%2Fb", "a/b"})
        EXPECT_EQ(dataOf({.account = "u", .accessGroup = group}), group);
}

TEST_F(KeychainTest, DamagedGroupFileIsMovedAsideAndOtherGroupsStayReadable) {
    ASSERT_EQ(Keychain::add(item(kService, "u", kShared, "kept")), KeychainStatus::Success);
    ASSERT_EQ(Keychain::add(item(kService, "u", "group.bad", "lost")), KeychainStatus::Success);
    fs::path bad;
    // The file is looked up by prefix, so the test depends on how the name starts and not on its
    // full form.
    for (const auto& entry : fs::directory_iterator(dir()))
        if (entry.path().filename().string().starts_with("group.bad")) bad = entry.path();
    ASSERT_FALSE(bad.empty());
    // This parses as JSON, but service is a number. Damage thus includes content of the wrong
    // shape, not just broken syntax.
    ASSERT_TRUE(plat::writeFileAtomically(bad, "{\"items\": [{\"service\": 1}]}", 0600));

    // This search is what meets the damaged file, so it has to run before the checks for the
    // renamed file and the log line.
    EXPECT_EQ(accountsOf({.account = "u"}), (std::vector<std::string>{kShared + "/u"}));
    EXPECT_EQ(vtest::filesStartingWith(dir(), bad.filename().string() + ".damaged-").size(), 1u);
    EXPECT_NE(allLogText().find("is damaged"), std::string::npos);
    // Success shows that the group starts again empty; the item "u" lost with the damaged file
    // does not count as a duplicate.
    EXPECT_EQ(Keychain::add(item(kService, "u", "group.bad", "new")), KeychainStatus::Success);
    EXPECT_EQ(dataOf({.account = "u", .accessGroup = "group.bad"}), "new");
}

TEST_F(KeychainTest, FailedWriteReportsAnErrorAndLeavesThePreviousItemsReadable) {
    ASSERT_EQ(Keychain::add(item(kService, "com.tarvelion.shared.username", kShared, "13800000000")),
              KeychainStatus::Success);
    {
        // The limit holds for the whole process, so it is confined to this block and lifted before
        // the store is read again. The 8192 bytes of data alone exceed the 1024 allowed, whatever
        // the format adds.
        vtest::FileSizeLimit diskFull(1024);
        EXPECT_EQ(Keychain::add(item(kService, "big", kShared, std::string(8192, 'x'))), KeychainStatus::IOError);
    }
    EXPECT_EQ(accountsOf({}), (std::vector<std::string>{kShared + "/com.tarvelion.shared.username"}));
    EXPECT_TRUE(vtest::filesStartingWith(dir(), kShared + ".keychain.json.tmp-").empty());
    // Stored data must not reach the log, even when a write fails and is reported.
    EXPECT_EQ(allLogText().find("13800000000"), std::string::npos);
}

TEST_F(KeychainTest, DefaultGroupFollowsTheBundleIdentifierSetting) {
    // Changed before the first add, so the item given no group of its own is filed under this
    // identifier.
    plat::BuildSettings::shared().set("bundleIdentifier", "com.example.other");
    ASSERT_EQ(Keychain::add(item("com.example.other", "com.tarvelion.velmora.uuid", "", "OLD")),
              KeychainStatus::Success);
    EXPECT_EQ(accountsOf({}), (std::vector<std::string>{"com.example.other/com.tarvelion.velmora.uuid"}));
}

}  // namespace
