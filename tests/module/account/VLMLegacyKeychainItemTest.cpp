/*
 * Exercises the keychain item that keeps a JSON value as an archive. Some tests write through the
 * item and read back with a second one, others plant raw archive bytes in the keychain and let the
 * item read them, and the last two check deletion and single attributes. The keychain is the only
 * link between writer and reader, so each result shows what was really stored.
 */
#include "module/account/VLMLegacyKeychainItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/storage/Keychain.h"
#include "tests/module/account/AccountTestSupport.h"
#include "tests/support/PlatformFixture.h"

namespace {

using namespace vtest;
using plat::Json;
using Attribute = VLMLegacyKeychainItem::Attribute;

class LegacyKeychainItemTest : public PlatformFixture {
protected:
    // Puts bytes into the keychain directly, without storeData(), so that a test can choose an
    // archive the item itself would not write. A failed ASSERT leaves only this helper; the
    // calling test runs on.
    static void putArchive(const std::string& data) {
        ASSERT_EQ(plat::Keychain::add({"", "", "", kV1Identifier, data}), plat::KeychainStatus::Success);
    }
};

TEST_F(LegacyKeychainItemTest, StoredObjectsReadBack) {
    // Covers the value kinds the archive must keep apart: negative and fractional numbers, a
    // boolean, null, raw bytes, text beyond ASCII, and empty containers, which must not come back
    // as null.
    Json object = {{"13800000000", "密码"},
                   {"nested", {{"list", {1, -2, 3.5, true, nullptr, "text"}}, {"empty", Json::object()}}},
                   {"bytes", Json::binary({0, 1, 254, 255})},
                   {"emptyList", Json::array()}};
    {
        // With nothing stored the answer is nullopt. The block ends this item's life before the
        // next is made, so the read below cannot be served from its memory.
        VLMLegacyKeychainItem item(kV1Identifier, std::nullopt);
        EXPECT_EQ(item.readData(), std::nullopt);
        ASSERT_TRUE(item.storeData(object));
    }
    VLMLegacyKeychainItem again(kV1Identifier, std::nullopt);
    EXPECT_EQ(again.readData(), object);
    EXPECT_EQ(again.readData()->begin().key(), "13800000000");  // order kept: the first entry is the account
}

TEST_F(LegacyKeychainItemTest, ReadsThePlatformArchiverForm) {
    // This archive comes from a test helper and not from storeData(), so reading must not depend
    // on the form the item writes itself.
    putArchive(keyedArchiveXml("13900000001", "v1-secret"));
    VLMLegacyKeychainItem item(kV1Identifier, std::nullopt);
    EXPECT_EQ(item.readData(), (Json{{"13900000001", "v1-secret"}}));
}

TEST_F(LegacyKeychainItemTest, DamagedArchivesReadAsNothing) {
    // Wraps the given objects into a whole archive. $null takes position 0, so the first object
    // passed in is number 1, which is also the default root.
    auto archive = [](const std::string& objects, const std::string& root = "1") {
        return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>
<key>$archiver</key><string>NSKeyedArchiver</string><key>$version</key><integer>100000</integer>
<key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>)" +
               root + R"(</integer></dict></dict><key>$objects</key><array><string>$null</string>)" +
               objects + "</array></dict></plist>";
    };
    const std::string uid2 = "<dict><key>CF$UID</key><integer>2</integer></dict>";
    const std::string dictClass =
        "<dict><key>$classname</key><string>NSDictionary</string><key>$classes</key><array>"
        "<string>NSDictionary</string></array></dict>";
    // Builds one archived dictionary. Keys and values are lists of references that are paired by
    // position, and cls is the position of the class entry.
    auto dict = [&](const std::string& keys, const std::string& values, const std::string& cls) {
        return "<dict><key>$class</key><dict><key>CF$UID</key><integer>" + cls +
               "</integer></dict><key>NS.keys</key><array>" + keys + "</array><key>NS.objects</key><array>" +
               values + "</array></dict>";
    };
    const std::string uid1 = "<dict><key>CF$UID</key><integer>1</integer></dict>";
    const std::string uid3 = "<dict><key>CF$UID</key><integer>3</integer></dict>";
    {
        // The same building blocks, well formed, do read: the cases below fail for their one fault.
        putArchive(archive(dict(uid2, uid3, "4") + "<string>k</string><string>v</string>" + dictClass));
        // Positions here are 1 for the dictionary, 2 for "k", 3 for "v" and 4 for the class.
        // Without this control a mistake in the building blocks would let every damaged case pass.
        VLMLegacyKeychainItem control(kV1Identifier, std::nullopt);
        ASSERT_EQ(control.readData(), (Json{{"k", "v"}}));
    }
    struct Case {
        std::string name, data;
    };
    // Where a row leaves out the value text, the class moves up from 4 to 3. The faults are in the
    // references as much as in the form: root 9 and reference 77 point past the table, a value of
    // uid1 leads back to the dictionary that holds it, and one key without a value leaves the
    // pairing incomplete. None of them may crash or loop.
    const std::vector<Case> cases = {
        {"not a property list", "\x01\x02 not a plist"},
        {"binary header only", "bplist00"},
        {"a plain property list",
         "<plist version=\"1.0\"><dict><key>a</key><string>b</string></dict></plist>"},
        {"root out of range", archive("<string>x</string>", "9")},
        {"reference out of range",
         archive(dict(uid2, "<dict><key>CF$UID</key><integer>77</integer></dict>", "3") +
                 "<string>k</string>" + dictClass)},
        {"dictionary containing itself", archive(dict(uid2, uid1, "3") + "<string>k</string>" + dictClass)},
        {"keys and values differ in number", archive(dict(uid2, "", "3") + "<string>k</string>" + dictClass)},
        {"a key that is no text", archive(dict(uid2, uid2, "3") + "<integer>5</integer>" + dictClass)},
        {"unknown class",
         archive(dict("", "", "2") + "<dict><key>$classname</key><string>NSSecretThing</string></dict>")},
        {"class missing", archive("<dict><key>NS.keys</key><array/></dict>")},
        {"class reference to itself", archive(dict(uid3, uid3, "1") + "<string>k</string>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each archive needs an empty keychain, because putArchive() expects its add to succeed
        // under the same identifier.
        TearDown();
        SetUp();
        putArchive(c.data);
        VLMLegacyKeychainItem item(kV1Identifier, std::nullopt);
        EXPECT_EQ(item.readData(), std::nullopt);
    }
}

TEST_F(LegacyKeychainItemTest, RemoveDataDeletesOnlyThisItem) {
    putArchive(keyedArchiveXml("13900000001", "v1-secret"));
    // The neighbour's identifier starts with the whole of this item's identifier, so a removal
    // that matched by prefix would delete it too.
    ASSERT_EQ(plat::Keychain::add({"", "", "other.group", kV1Identifier + ".other", "other"}),
              plat::KeychainStatus::Success);
    putShared(kUsernameKey, "13900000001");

    VLMLegacyKeychainItem item(kV1Identifier, std::nullopt);
    EXPECT_TRUE(item.removeData());
    // The copy held in memory must go along with the stored one, otherwise the item would still
    // show the old data.
    EXPECT_EQ(item.keychainItemData, std::nullopt);
    EXPECT_EQ(dataOf({.generic = kV1Identifier}), std::nullopt);
    EXPECT_EQ(dataOf({.generic = kV1Identifier + ".other"}), "other");
    EXPECT_EQ(sharedValue(kUsernameKey), "13900000001");
}

TEST_F(LegacyKeychainItemTest, AttributesWriteThroughAndResetDeletes) {
    VLMLegacyKeychainItem item(kV1Identifier, "group.a");
    // A missing value is refused, while an empty string is a valid value; the next line shows that
    // setting what is already there counts as success.
    EXPECT_FALSE(item.setObject(std::nullopt, Attribute::Account));
    EXPECT_TRUE(item.setObject(std::string(), Attribute::Account));  // already holds it: nothing written
    EXPECT_EQ(dataOf({.generic = kV1Identifier}), std::nullopt);

    // The first real change creates the keychain item, the second updates it. Both values must be
    // found in one stored item, together with the group given to the constructor.
    EXPECT_TRUE(item.setObject(std::string("acct"), Attribute::Account));
    EXPECT_TRUE(item.setObject(std::string("bytes"), Attribute::Data));
    plat::KeychainItem stored;
    ASSERT_EQ(plat::Keychain::find({.generic = kV1Identifier}, &stored), plat::KeychainStatus::Success);
    EXPECT_EQ(stored.account, "acct");
    EXPECT_EQ(stored.accessGroup, "group.a");
    EXPECT_EQ(stored.data, "bytes");
    EXPECT_EQ(item.objectForKey(Attribute::Data), "bytes");

    item.resetKeychainItem();
    EXPECT_EQ(dataOf({.generic = kV1Identifier}), std::nullopt);
    // After the reset the account is back to empty but the identifier stays, so the object still
    // refers to the same keychain item.
    EXPECT_EQ(item.objectForKey(Attribute::Account), "");
    EXPECT_EQ(item.objectForKey(Attribute::Generic), kV1Identifier);
}

}  // namespace
