/*
 * Reads, writes and removes text items; all three calls address an item by the same service,
 * account and access group, so they meet on one item.
 */
#include "module/account/VLMKeychainStore.h"

#include "platform/storage/Keychain.h"

VLMKeychainStore::VLMKeychainStore(std::string service, std::string accessGroup)
    : service_(std::move(service)), accessGroup_(std::move(accessGroup)) {}

std::optional<std::string> VLMKeychainStore::stringForKey(const std::string& key) const {
    plat::KeychainItem item;
    // Each status but Success gives nothing, so a caller cannot tell an absent item from a failed
    // read.
    if (plat::Keychain::find({.service = service_, .account = key, .accessGroup = accessGroup_}, &item) !=
        plat::KeychainStatus::Success)
        return std::nullopt;
    return item.data;
}

bool VLMKeychainStore::setString(const std::string& value, const std::string& key, plat::Error* error) {
    auto status = plat::Keychain::set({service_, key, accessGroup_, std::nullopt, value});
    if (status == plat::KeychainStatus::Success) return true;
    if (error) *error = plat::Error{"VLMKeychainStore", static_cast<long>(status), plat::describe(status)};
    return false;
}

bool VLMKeychainStore::removeItemForKey(const std::string& key) {
    auto status = plat::Keychain::remove({.service = service_, .account = key, .accessGroup = accessGroup_});
    // A missing item counts as removed, so a removal can be repeated.
    return status == plat::KeychainStatus::Success || status == plat::KeychainStatus::ItemNotFound;
}
