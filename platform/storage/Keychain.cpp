/*
 * Passes keychain calls to one of two stores, the Secret Service of the session bus or plain
 * files, picked when the store is first needed. Each call that reaches the store takes one
 * process-wide mutex, fills in the default access group where an empty one was given, and hands
 * the result to the chosen backend. The choice happens under that same mutex, which is not
 * recursive, so code run while choosing must not call back into these locking methods.
 */
#include "platform/storage/Keychain.h"

#include <cstdlib>
#include <mutex>

#include "platform/core/BuildInfo.h"
#include "platform/core/Bundle.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/KeychainBackend.h"

namespace plat {
namespace {

// A function-local static is built on first use, so the mutex is ready even for calls made during
// static initialization.
std::mutex& keychainMutex() {
    static std::mutex m;
    return m;
}

// The store, chosen once (per set of shared instances, so each test chooses again).
struct Chosen {
    std::unique_ptr<keychain::Backend> backend;
    KeychainStorage storage = KeychainStorage::Files;

    // Order of precedence: an explicit "files" wins; a set HOME override then selects files unless
    // "secret-service" was asked for by name; otherwise the service is tried, with files as the
    // fallback. An unrecognized value is only logged and then behaves like an unset one.
    Chosen() {
        const std::string asked = buildinfo::environment("KEYCHAIN");
        if (!asked.empty() && asked != "files" && asked != "secret-service")
            LOG_WARN("{}_KEYCHAIN={} is neither \"files\" nor \"secret-service\"; ignored",
                     buildinfo::environmentPrefix(), asked);
        // Collects the reason for ending up with files, for the log lines below.
        std::string why;
        if (asked == "files") {
            why = std::string(buildinfo::environmentPrefix()) + "_KEYCHAIN=files";
        } else if (asked != "secret-service" && !buildinfo::environment("HOME").empty()) {
            // A moved home (tests, the simulator's runs) keeps everything below it, away from the
            // desktop's keyring.
            why = std::string(buildinfo::environmentPrefix()) + "_HOME moves every stored file";
        } else if (auto service = keychain::openSecretService(why)) {
            // Items kept in files are moved before the backend is put to use, so the first call
            // already sees them in the service. An incomplete move is logged but does not change
            // the choice.
            int moved = 0;
            if (!keychain::moveFileItemsInto(*service, &moved))
                LOG_ERROR("some items of {} could not be moved into the Secret Service; their files stay",
                          Paths::keychainDir().string());
            if (moved > 0) LOG_INFO("moved {} items from files into the Secret Service", moved);
            backend = std::move(service);
            storage = KeychainStorage::SecretService;
            LOG_INFO("items are kept by the Secret Service of the session bus");
            return;
        } else if (asked == "secret-service") {
            LOG_WARN("{}_KEYCHAIN asks for the Secret Service, but {}", buildinfo::environmentPrefix(), why);
        }
        // Reached on every path except the one that opened the service, so `storage` still has its
        // initial value, Files.
        backend = keychain::makeFileBackend();
        LOG_INFO("items are kept in files under {} ({})", Paths::keychainDir().string(), why);
    }
};

// Callers hold keychainMutex(), as the first call runs the constructor above, including any move
// of items.
Chosen& chosen() {
    return sharedInstance<Chosen>();
}
keychain::Backend& backend() {
    return *chosen().backend;
}

std::string groupOrDefault(const std::string& group) {
    return group.empty() ? Keychain::defaultAccessGroup() : group;
}

// Works on a copy, leaving the caller's item unchanged. An item always goes to the backend with
// its group filled in.
KeychainItem resolved(const KeychainItem& item) {
    KeychainItem out = item;
    out.accessGroup = groupOrDefault(item.accessGroup);
    return out;
}

KeychainQuery resolved(const KeychainQuery& query) {
    KeychainQuery out = query;
    // An unset group and an empty one differ: unset is passed on as unset, while an empty string
    // becomes the default group.
    if (out.accessGroup) out.accessGroup = groupOrDefault(*out.accessGroup);
    return out;
}

}  // namespace

const char* describe(KeychainStatus status) {
    switch (status) {
        case KeychainStatus::Success:
            return "success";
        case KeychainStatus::ItemNotFound:
            return "the item was not found";
        case KeychainStatus::DuplicateItem:
            return "the item already exists";
        case KeychainStatus::IOError:
            return "the keychain could not be read or written";
        case KeychainStatus::Param:
            return "invalid parameters";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "unknown keychain status";
}

// Must stay free of the keychain mutex, because `resolved` calls it while the lock is held.
std::string Keychain::defaultAccessGroup() {
    return Bundle::bundleIdentifier();
}

KeychainStorage Keychain::storage() {
    std::lock_guard lock(keychainMutex());
    return chosen().storage;
}

KeychainStatus Keychain::add(const KeychainItem& item) {
    std::lock_guard lock(keychainMutex());
    return backend().add(resolved(item));
}

KeychainStatus Keychain::update(const KeychainQuery& query, const Data& data,
                                const std::optional<Data>& generic) {
    std::lock_guard lock(keychainMutex());
    return backend().update(resolved(query), data, generic);
}

KeychainStatus Keychain::set(const KeychainItem& item) {
    std::lock_guard lock(keychainMutex());
    return backend().set(resolved(item));
}

KeychainStatus Keychain::find(const KeychainQuery& query, KeychainItem* item) {
    std::lock_guard lock(keychainMutex());
    std::vector<KeychainItem> found;
    const auto status = backend().findAll(resolved(query), &found, true);
    // `item` is written only on success with a result, so otherwise the caller's value survives.
    // It may be null, which makes the call a plain check for existence.
    if (status == KeychainStatus::Success && item && !found.empty()) *item = std::move(found.front());
    return status;
}

KeychainStatus Keychain::findAll(const KeychainQuery& query, std::vector<KeychainItem>* items) {
    std::lock_guard lock(keychainMutex());
    std::vector<KeychainItem> found;
    const auto status = backend().findAll(resolved(query), &found, false);
    // Unlike in `find`, the output is replaced whatever the status, so earlier contents of `items`
    // do not survive a failed call.
    if (items) *items = std::move(found);
    return status;
}

KeychainStatus Keychain::remove(const KeychainQuery& query) {
    // A query with none of these four set is refused before the backend is reached, so leaving
    // everything out cannot serve as a way to delete everything. An access group set to an empty
    // string does count as a criterion and means the default group.
    if (!query.service && !query.account && !query.accessGroup && !query.generic)
        return KeychainStatus::Param;
    std::lock_guard lock(keychainMutex());
    return backend().remove(resolved(query));
}

}  // namespace plat
