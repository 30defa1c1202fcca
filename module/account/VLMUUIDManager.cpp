/*
 * Hands out one device identifier and keeps it in the shared keychain so that it outlives the
 * process. A lookup goes from the in-memory copy to the keychain and only then to the generator,
 * and whatever is found is cached on the way back. The constructor first moves an identifier
 * stored under the older account, so a lookup sees it before a new one can be made. The mutex
 * guards the cached copy alone, not a whole lookup.
 */
#include "module/account/VLMUUIDManager.h"

#include "module/account/VLMAccountManager.h"
#include "platform/core/Bundle.h"
#include "platform/core/Log.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/Keychain.h"
#include "platform/text/Crypto.h"

namespace {

constexpr const char* kUUIDKey = "com.tarvelion.shared.uuid";
constexpr const char* kOlderUUIDAccount = "com.tarvelion.velmora.uuid";

// A random (version 4) UUID in the platform's text form: upper-case hex with hyphens.
std::optional<std::string> randomUUIDString() {
    // Sixteen bytes are 128 bits, of which version 4 fixes six: the top half of byte 6 becomes 4
    // (0xAB turns into 0x4B) and the top two bits of byte 8 become 10 (0xFF turns into 0xBF).
    auto bytes = plat::randomBytes(16);
    if (!bytes) return std::nullopt;
    (*bytes)[6] = static_cast<char>(((*bytes)[6] & 0x0F) | 0x40);
    (*bytes)[8] = static_cast<char>(((*bytes)[8] & 0x3F) | 0x80);
    // The 32 hex digits are cut into groups of 8, 4, 4, 4 and 12.
    std::string hex = plat::hexEncode(*bytes, true);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20);
}

}  // namespace

VLMUUIDManager& VLMUUIDManager::sharedInstance() {
    return plat::sharedInstance<VLMUUIDManager>();
}

VLMUUIDManager::VLMUUIDManager()
    : keychain(kVLMSharedKeychainService, kVLMSharedKeychainAccessGroup),
      identifierForVendor(randomUUIDString) {
    migrate();
}

std::optional<std::string> VLMUUIDManager::uuid() const {
    std::lock_guard lock(mutex_);
    return uuid_;
}

void VLMUUIDManager::setUuid(std::optional<std::string> uuid) {
    std::lock_guard lock(mutex_);
    uuid_ = std::move(uuid);
}

std::optional<std::string> VLMUUIDManager::getUUIDString() {
    // The lock is taken inside uuid() and setUuid(); holding mutex_ here as well would deadlock,
    // because std::mutex is not recursive.
    if (auto cached = uuid()) return cached;
    if (auto stored = keychain.stringForKey(kUUIDKey)) {
        setUuid(*stored);
        return stored;
    }
    auto fresh = identifierForVendor ? identifierForVendor() : std::nullopt;
    if (!fresh) {
        LOG_WARN("VLMUUIDManager::getUUIDString - the platform gives no identifier for vendor");
        return std::nullopt;
    }
    plat::Error error;
    // A failed save is only logged: the fresh value is still cached and returned, so callers in
    // this process keep getting the same one.
    if (!keychain.setString(*fresh, kUUIDKey, &error))
        LOG_WARN("VLMUUIDManager::getUUIDString - save uuid failed with error: {}",
                 error.localizedFailureReason);
    setUuid(*fresh);
    return fresh;
}

void VLMUUIDManager::migrate() {
    const plat::KeychainQuery older{.service = plat::Bundle::bundleIdentifier(),
                                    .account = kOlderUUIDAccount};
    plat::KeychainItem item;
    if (plat::Keychain::find(older, &item) != plat::KeychainStatus::Success || item.data.empty()) return;
    plat::Error error;
    if (!keychain.setString(item.data, kUUIDKey, &error)) {
        // Keep the older item so the next start tries again.
        LOG_WARN("VLMUUIDManager::migrate - save uuid failed with error: {}", error.localizedFailureReason);
        setUuid(item.data);
        return;
    }
    // Removed only after the shared copy has been saved, so that a failure in between cannot lose
    // the identifier.
    plat::Keychain::remove(older);
    setUuid(item.data);
    LOG_INFO("VLMUUIDManager::migrate - moved the device identifier to the shared keychain");
}
