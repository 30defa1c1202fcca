#pragma once

#include <optional>
#include <string>

#include "module/account/VLMAccount.h"
#include "module/account/VLMKeychainStore.h"
#include "platform/core/Observation.h"

// The keychain service and access group shared with the operator's other applications.
inline constexpr const char* kVLMSharedKeychainService = "com.tarvelion.shared.service";
inline constexpr const char* kVLMSharedKeychainAccessGroup = "QX58RMV204.com.tarvelion.keychain.sharing";

// The stored account of each environment (1 production, 0 test) in the shared keychain. Main thread
// only. Creating it moves an account of an older layout over, once per installation.
class VLMAccountManager {
public:
    static VLMAccountManager& sharedInstance();

    // Any non-zero environment is production.
    std::optional<VLMAccount> getAccountInEnviron(long environ);
    std::optional<VLMAccount> getCurrentEnvironAccount();
    bool accountCanLogin();
    // Also refreshes the cached accounts, so the next login uses what was saved.
    bool saveAccount(const VLMAccount& account);
    // Log-out: both environments. The device identifier stays.
    void deleteAccount();
    // The password and token of one environment; the user name stays.
    void deleteCredentialInEnvironment(long environ);
    // After the portal refused `token` at login: removes the token of one environment while it is still
    // that token, so that the next login sends the password. The user name and password stay.
    bool deleteRefusedAuthToken(long environ, const std::string& token);
    // The finance service's user id: the current phone number under the finance pass phrase.
    std::optional<std::string> encryptedPhonenumber();

    // Trimmed of white space and new lines, 11 characters or more.
    static bool isValidPhoneNumber(const std::optional<std::string>& phoneNumber);
    // Trimmed of white space and new lines, 4 characters or more.
    static bool isValidPassword(const std::optional<std::string>& password);
    // `text` without the white space and line breaks at either end (Unicode ones included).
    static std::string trimmedText(const std::string& text);

    static std::string passwordStorageKey(long environ);
    static std::string authTokenStorageKey(long environ);

    const std::optional<VLMAccount>& accountData() const { return accountData_; }
    const std::optional<VLMAccount>& accountDataDev() const { return accountDataDev_; }
    VLMKeychainStore keychain;

    VLMAccountManager();  // use sharedInstance()
    ~VLMAccountManager();
    VLMAccountManager(const VLMAccountManager&) = delete;
    VLMAccountManager& operator=(const VLMAccountManager&) = delete;

private:
    void migrate();
    bool migrateFromV2();
    bool migrateFromV1();
    void readStorage();
    void applicationDidBecomeActive();

    std::optional<VLMAccount> accountData_;
    std::optional<VLMAccount> accountDataDev_;
    plat::Subscription becameActive_;
};
