/*
 * Keeps the login account in the keychain, with one cached copy for production and one for test.
 * Both share a single user name, while password and token have a key per environment. Lookups
 * answer from the caches, and readStorage refills these from the keychain after a save, on a cache
 * miss and when the application becomes active. Construction first moves an account over from two
 * older layouts. Calls that look up, save or delete an account must come from the main thread.
 */
#include "module/account/VLMAccountManager.h"

#include <algorithm>

#include "module/account/VLMHexAESCipher.h"
#include "module/account/VLMLegacyKeychainItem.h"
#include "module/common/VLMNetworkEnvironment.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/Keychain.h"
#include "platform/system/Application.h"
#include "platform/text/Utf8.h"

namespace {

constexpr const char* kUsernameKey = "com.tarvelion.shared.username";
constexpr const char* kPasswordKey = "com.tarvelion.shared.password";
constexpr const char* kAuthTokenKey = "com.tarvelion.shared.authtoken";
constexpr const char* kTestPasswordKey = "com.tarvelion.shared.password.testenv";
constexpr const char* kTestAuthTokenKey = "com.tarvelion.shared.authtoken.testenv";

// In this layout one item holds the phone number, and the password lies in a second item of the
// same service whose account name is that number.
constexpr const char* kV2Service = "com.tarvelion.velmora.login.account";
constexpr const char* kV2PhoneNumberKey = "com.tarvelion.velmora.login.account.phonenumber";
constexpr const char* kV1Identifier = "com.tarvelion.velmora.phonenumberpassword";

std::optional<std::string> readText(const plat::KeychainQuery& query) {
    plat::KeychainItem item;
    if (plat::Keychain::find(query, &item) != plat::KeychainStatus::Success) return std::nullopt;
    return item.data;
}

// One code point of UTF-8 at `i` (a stray byte counts as one), and where the next one starts.
char32_t codePointAt(const std::string& text, std::size_t i, std::size_t& next) {
    // The lead byte's high bits give the sequence length, and the mask below keeps its payload
    // bits. The ideographic space E3 80 80 has length 3: 0xE3 & 0x0F is 3, and two shifts by six
    // bits make it 0x3000.
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 1;
    // A sequence cut off by the end of the text yields its lead byte alone; `next` still moves on
    // by one, so the callers' loops end.
    if (length == 1 || i + length > text.size()) {
        next = i + 1;
        return lead;
    }
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        // A broken sequence uses up only its lead byte, so the byte that broke it is read again as
        // a character of its own: E3 41 gives 0xE3 and then "A".
        if (!plat::isUtf8Continuation(c)) {
            next = i + 1;
            return lead;
        }
        value = (value << 6) | (c & 0x3F);
    }
    next = i + length;
    return value;
}

// White space and line breaks as the platform's trimming knows them, the ideographic space included.
bool isBlankOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Characters, not bytes, once blanks and line breaks are trimmed from both ends.
std::size_t trimmedLength(const std::optional<std::string>& text) {
    if (!text) return 0;
    std::size_t characters = 0, trailingBlanks = 0;
    bool started = false;
    for (std::size_t i = 0, next = 0; i < text->size(); i = next) {
        const bool blank = isBlankOrNewline(codePointAt(*text, i, next));
        if (!started && blank) continue;
        started = true;
        ++characters;
        // Blanks inside the text count, because the next visible character resets this counter. "
        // a b  " counts five characters from the "a" on, two of them trailing, which leaves 3.
        trailingBlanks = blank ? trailingBlanks + 1 : 0;
    }
    return characters - trailingBlanks;
}

// Makes an empty stored token the same as a missing one in the accounts that readStorage builds.
std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

}  // namespace

VLMAccountManager& VLMAccountManager::sharedInstance() {
    return plat::sharedInstance<VLMAccountManager>();
}

VLMAccountManager::VLMAccountManager() : keychain(kVLMSharedKeychainService, kVLMSharedKeychainAccessGroup) {
    // Must come before the observer and the final read, so that a moved account is in the caches
    // from the start. It goes through calls that assert the main thread, so the manager must first
    // be created there.
    migrate();
    readStorage();
    // The handler captures a bare `this`, so the registration held in becameActive_ must not
    // outlive the manager.
    becameActive_ = plat::NotificationCenter::defaultCenter().addObserver(
        plat::kApplicationDidBecomeActiveNotification,
        [this](const plat::Notification&) { applicationDidBecomeActive(); });
}

VLMAccountManager::~VLMAccountManager() = default;

std::string VLMAccountManager::passwordStorageKey(long environ) {
    // Any value but 0 selects production. The choice between the two caches follows the same test,
    // and the two must agree.
    return environ != 0 ? kPasswordKey : kTestPasswordKey;
}

std::string VLMAccountManager::authTokenStorageKey(long environ) {
    return environ != 0 ? kAuthTokenKey : kTestAuthTokenKey;
}

void VLMAccountManager::readStorage() {
    auto username = keychain.stringForKey(kUsernameKey);
    // Returns before touching the caches, which keep what they held; deleteAccount therefore
    // resets them itself.
    if (!username || username->empty()) return;
    auto read = [&](long environ) -> std::optional<VLMAccount> {
        auto password = keychain.stringForKey(passwordStorageKey(environ));
        // The password decides whether an environment has an account; a token alone does not make
        // one.
        if (!password || password->empty()) return std::nullopt;
        return VLMAccount(*username, *password, nonEmpty(keychain.stringForKey(authTokenStorageKey(environ))),
                          environ);
    };
    accountData_ = read(VLMEnvironmentProduction);
    accountDataDev_ = read(VLMEnvironmentTest);
}

std::optional<VLMAccount> VLMAccountManager::getAccountInEnviron(long environ) {
    ASSERT_MAIN_THREAD();
    auto& cache = environ != 0 ? accountData_ : accountDataDev_;
    // A miss reads the keychain again and refreshes both environments, so an account stored since
    // the last read is found.
    if (!cache) readStorage();
    return cache;
}

std::optional<VLMAccount> VLMAccountManager::getCurrentEnvironAccount() {
    ASSERT_MAIN_THREAD();
    return getAccountInEnviron(VLMNetworkEnvironment::current());
}

bool VLMAccountManager::accountCanLogin() {
    ASSERT_MAIN_THREAD();
    return getCurrentEnvironAccount().has_value();
}

bool VLMAccountManager::saveAccount(const VLMAccount& account) {
    ASSERT_MAIN_THREAD();
    if (account.username().empty() || account.password().empty()) return false;
    // Whatever happens below, the caches must show what the keychain now holds.
    struct Refresh {
        VLMAccountManager* self;
        ~Refresh() { self->readStorage(); }
    } refresh{this};

    plat::Error error;
    // The user name is shared, so a new one clears both environments first; otherwise the old
    // number's passwords and tokens would stand beside the new number.
    if (!accountData_ || accountData_->username() != account.username()) {
        deleteAccount();
        // The previous account has already been deleted, so a failure here leaves none instead of
        // the old one.
        if (!keychain.setString(account.username(), kUsernameKey, &error)) {
            LOG_INFO("{} - save username failed with error: {}", "VLMAccountManager::saveAccount",
                     error.localizedFailureReason);
            return false;
        }
    }
    const long environ = account.environ();
    // Shows the state before this save, since the caches are re-read only on return. After the
    // deletion above it is empty, so the password is written, and a token if there is one;
    // otherwise unchanged values are not written again.
    const auto& cached = environ != 0 ? accountData_ : accountDataDev_;
    if (!cached || cached->password() != account.password()) {
        if (!keychain.setString(account.password(), passwordStorageKey(environ), &error)) {
            LOG_INFO("{} - save password failed with error: {}", "VLMAccountManager::saveAccount",
                     error.localizedFailureReason);
            return false;
        }
    }
    const auto& token = account.authToken();
    if (!token || token->empty()) return true;  // a stored token stays
    if (cached && cached->authToken() == token) return true;
    if (!keychain.setString(*token, authTokenStorageKey(environ), &error)) {
        LOG_INFO("{} - save authToken failed with error: {}", "VLMAccountManager::saveAccount",
                 error.localizedFailureReason);
        return false;
    }
    return true;
}

void VLMAccountManager::deleteAccount() {
    ASSERT_MAIN_THREAD();
    accountData_.reset();
    accountDataDev_.reset();
    // Removes the items of both environments along with the user name they share.
    for (const char* key : {kUsernameKey, kPasswordKey, kAuthTokenKey, kTestPasswordKey, kTestAuthTokenKey})
        keychain.removeItemForKey(key);
}

void VLMAccountManager::deleteCredentialInEnvironment(long environ) {
    ASSERT_MAIN_THREAD();
    (environ != 0 ? accountData_ : accountDataDev_).reset();
    // The user name stays, as the other environment may need it; without a password this
    // environment no longer has an account.
    keychain.removeItemForKey(passwordStorageKey(environ));
    keychain.removeItemForKey(authTokenStorageKey(environ));
}

bool VLMAccountManager::deleteRefusedAuthToken(long environ, const std::string& token) {
    ASSERT_MAIN_THREAD();
    auto account = getAccountInEnviron(environ);
    // Deletes only the very token that was refused. If a newer one was saved while the refused
    // login was under way, the texts differ and the newer one stays.
    if (token.empty() || !account || account->authToken() != token) return false;
    keychain.removeItemForKey(authTokenStorageKey(environ));
    // Rebuilds the cached account without its token; the password remains, so the account still
    // exists.
    readStorage();
    return true;
}

void VLMAccountManager::applicationDidBecomeActive() {
    // The items lie in a shared access group and may have changed while the application was
    // inactive.
    readStorage();
}

std::optional<std::string> VLMAccountManager::encryptedPhonenumber() {
    ASSERT_MAIN_THREAD();
    auto account = getCurrentEnvironAccount();
    if (!account) return std::nullopt;
    return VLMHexAESCipher::encrypt(account->username(),
                                    plat::BuildSettings::shared().string("financePassPhrase"));
}

bool VLMAccountManager::isValidPhoneNumber(const std::optional<std::string>& phoneNumber) {
    // Needs at least 11 characters after trimming: " 12345678901 " passes, ten do not. Whether
    // they are digits is not checked.
    return trimmedLength(phoneNumber) > 10;
}

bool VLMAccountManager::isValidPassword(const std::optional<std::string>& password) {
    // Needs at least four characters after trimming, so "123" fails and "1234" passes.
    return trimmedLength(password) > 3;
}

std::string VLMAccountManager::trimmedText(const std::string& text) {
    // These start values make a text of blanks alone give an empty result, as `begin` then stays
    // past `end`. For " ab " they become 1 and 3, which cuts out "ab".
    std::size_t begin = text.size(), end = 0;
    for (std::size_t i = 0, next = 0; i < text.size(); i = next) {
        if (isBlankOrNewline(codePointAt(text, i, next))) continue;
        begin = std::min(begin, i);
        end = next;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string();
}

void VLMAccountManager::migrate() {
    auto current = getCurrentEnvironAccount();
    // An account already stored for the current environment takes precedence over both older
    // layouts.
    if (current && !current->username().empty()) return;
    if (!migrateFromV2()) migrateFromV1();
}

// An older layout's items go once its account is stored, so an account that a log-out deleted is not
// brought back at the next start; a save that failed leaves them for the next start.
bool VLMAccountManager::migrateFromV2() {
    auto phoneNumber = readText({.service = kV2Service, .account = kV2PhoneNumberKey});
    std::optional<std::string> password;
    if (phoneNumber && !phoneNumber->empty())
        password = readText({.service = kV2Service, .account = *phoneNumber});
    if (!phoneNumber || phoneNumber->empty() || !password || password->empty()) {
        // Half a pair cannot become an account, so the remains are removed and migrate goes on to
        // the oldest layout. The query names the service alone because the password's account name
        // varies with the number.
        plat::Keychain::remove({.service = kV2Service});
        return false;
    }
    LOG_INFO("VLMAccountManager::migrateFromV2 - moving the account of the second layout");
    if (saveAccount(VLMAccount(*phoneNumber, *password, std::nullopt, VLMEnvironmentProduction)))
        plat::Keychain::remove({.service = kV2Service});
    // True even if the save failed: it reports that an account was found here, which keeps migrate
    // from storing an older one instead.
    return true;
}

bool VLMAccountManager::migrateFromV1() {
    VLMLegacyKeychainItem item(kV1Identifier, std::nullopt);
    std::string phoneNumber, password;
    // The first member's key is the phone number and its value the password, so {"12345678901":
    // "abcd"} gives that pair; further members are ignored.
    if (auto data = item.readData(); data && data->is_object() && !data->empty()) {
        auto first = data->begin();
        phoneNumber = first.key();
        if (first.value().is_string()) password = first.value().get<std::string>();
    }
    // A password that was not text is still empty here, so such an item is removed like an
    // incomplete one.
    if (phoneNumber.empty() || password.empty()) {
        item.removeData();
        return false;
    }
    LOG_INFO("VLMAccountManager::migrateFromV1 - moving the account of the oldest layout");
    if (saveAccount(VLMAccount(phoneNumber, password, std::nullopt, VLMEnvironmentProduction)))
        item.removeData();
    return true;
}
