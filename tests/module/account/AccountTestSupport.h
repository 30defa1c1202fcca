/*
 * Gives account tests the keychain names of the current and older storage layouts, plus helpers
 * that write and read items behind the account manager's back. Tests seed a state with the put
 * helpers, run the manager, then read single items back as optional text, where nothing means the
 * lookup did not succeed. The archive builder supplies the data of the oldest layout.
 */
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "module/account/VLMAccountManager.h"
#include "platform/storage/Keychain.h"

namespace vtest {

inline const std::string kSharedService = kVLMSharedKeychainService;
inline const std::string kSharedGroup = kVLMSharedKeychainAccessGroup;
inline const std::string kUsernameKey = "com.tarvelion.shared.username";
inline const std::string kPasswordKey = "com.tarvelion.shared.password";
inline const std::string kAuthTokenKey = "com.tarvelion.shared.authtoken";
inline const std::string kTestPasswordKey = "com.tarvelion.shared.password.testenv";
inline const std::string kTestAuthTokenKey = "com.tarvelion.shared.authtoken.testenv";
inline const std::string kUUIDKey = "com.tarvelion.shared.uuid";
inline const std::string kV2Service = "com.tarvelion.velmora.login.account";
inline const std::string kV2PhoneNumberKey = "com.tarvelion.velmora.login.account.phonenumber";
inline const std::string kV1Identifier = "com.tarvelion.velmora.phonenumberpassword";
inline const std::string kOlderUUIDAccount = "com.tarvelion.velmora.uuid";

// The fourth field, the generic attribute, stays unset here; the oldest layout is the one found by
// it.
inline plat::KeychainItem sharedItem(const std::string& key, const std::string& value) {
    return {kSharedService, key, kSharedGroup, std::nullopt, value};
}

// A failed assertion leaves only this function, because ASSERT_EQ merely returns; the calling test
// carries on with the item unwritten.
inline void putShared(const std::string& key, const std::string& value) {
    ASSERT_EQ(plat::Keychain::set(sharedItem(key, value)), plat::KeychainStatus::Success);
}

// Every status other than success becomes nothing, so a missing item and a keychain that cannot be
// read look the same to the caller.
inline std::optional<std::string> dataOf(const plat::KeychainQuery& query) {
    plat::KeychainItem item;
    if (plat::Keychain::find(query, &item) != plat::KeychainStatus::Success) return std::nullopt;
    return item.data;
}

inline std::optional<std::string> sharedValue(const std::string& key) {
    return dataOf({.service = kSharedService, .account = key, .accessGroup = kSharedGroup});
}

// A dictionary of one phone number and its password as the platform's keyed archiver writes it
// (XML form).
inline std::string keyedArchiveXml(const std::string& phoneNumber, const std::string& password) {
    // An empty phone number gives an archive of an empty dictionary, and the password is then
    // ignored. References are positions in $objects: 0 is $null, 1 the dictionary, 2 the number, 3
    // the password and 4 the class. Without the two strings the class moves up to position 2, so
    // its reference has to change with them. Both texts go in unescaped, so they must not hold XML
    // characters such as & or <.
    const bool empty = phoneNumber.empty();
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>$archiver</key><string>NSKeyedArchiver</string>
  <key>$objects</key>
  <array>
    <string>$null</string>
    <dict>
      <key>$class</key><dict><key>CF$UID</key><integer>)" +
           std::string(empty ? "2" : "4") + R"(</integer></dict>
      <key>NS.keys</key><array>)" +
           (empty ? "" : "<dict><key>CF$UID</key><integer>2</integer></dict>") + R"(</array>
      <key>NS.objects</key><array>)" +
           (empty ? "" : "<dict><key>CF$UID</key><integer>3</integer></dict>") + R"(</array>
    </dict>)" +
           (empty ? "" : "<string>" + phoneNumber + "</string><string>" + password + "</string>") + R"(
    <dict>
      <key>$classes</key><array><string>NSMutableDictionary</string><string>NSDictionary</string><string>NSObject</string></array>
      <key>$classname</key><string>NSMutableDictionary</string>
    </dict>
  </array>
  <key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
  <key>$version</key><integer>100000</integer>
</dict>
</plist>
)";
}

}  // namespace vtest
