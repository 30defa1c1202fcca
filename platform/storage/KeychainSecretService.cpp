/*
 * Keeps keychain items in the desktop's keyring through libsecret, whose functions are looked up
 * at run time. openSecretService tests the session bus, the library, the service and the default
 * collection in that order, and builds a SecretServiceBackend only when all are usable. The
 * backend's methods begin with search, which turns a query into an attribute table and the replies
 * into Found records, each an item with its libsecret handle; create and change do the writing.
 * GLib and libsecret objects sit in unique_ptrs with matching deleters, so early returns release
 * them.
 */
#include <libsecret/secret.h>

#include <algorithm>
#include <memory>

#include "platform/core/Bundle.h"
#include "platform/core/LazyLibrary.h"
#include "platform/core/Log.h"
#include "platform/storage/KeychainBackend.h"

namespace plat::keychain {
namespace {

// These names are stored with the items and searched for, so changing one makes items already in
// the keyring impossible to find.
constexpr const char* kService = "service";
constexpr const char* kAccount = "account";
constexpr const char* kAccessGroup = "access-group";
constexpr const char* kGeneric = "generic";

// libsecret, opened when the Secret Service is first used rather than linked: it and the cryptography
// it pulls in were loaded at every launch, long before the keychain is opened.
struct Secret final : LazySymbols {
    Secret() : LazySymbols("libsecret-1.so.0") {}
    // decltype only takes the signature from the header and does not refer to the symbol, so
    // nothing has to be linked. A further libsecret function needs a member here and is called
    // through lib().
    Function<decltype(&secret_collection_for_alias_sync)> collection_for_alias_sync{
        this, "secret_collection_for_alias_sync"};
    Function<decltype(&secret_collection_get_locked)> collection_get_locked{this,
                                                                            "secret_collection_get_locked"};
    Function<decltype(&secret_item_create_sync)> item_create_sync{this, "secret_item_create_sync"};
    Function<decltype(&secret_item_delete_sync)> item_delete_sync{this, "secret_item_delete_sync"};
    Function<decltype(&secret_item_get_attributes)> item_get_attributes{this, "secret_item_get_attributes"};
    Function<decltype(&secret_item_get_created)> item_get_created{this, "secret_item_get_created"};
    Function<decltype(&secret_item_get_secret)> item_get_secret{this, "secret_item_get_secret"};
    Function<decltype(&secret_item_set_attributes_sync)> item_set_attributes_sync{
        this, "secret_item_set_attributes_sync"};
    Function<decltype(&secret_item_set_secret_sync)> item_set_secret_sync{this,
                                                                          "secret_item_set_secret_sync"};
    Function<decltype(&secret_service_get_type)> service_get_type{this, "secret_service_get_type"};
    Function<decltype(&secret_service_open_sync)> service_open_sync{this, "secret_service_open_sync"};
    Function<decltype(&secret_service_search_sync)> service_search_sync{this, "secret_service_search_sync"};
    Function<decltype(&secret_service_unlock_sync)> service_unlock_sync{this, "secret_service_unlock_sync"};
    Function<decltype(&secret_value_get)> value_get{this, "secret_value_get"};
    Function<decltype(&secret_value_new)> value_new{this, "secret_value_new"};
    Function<decltype(&secret_value_unref)> value_unref{this, "secret_value_unref"};
};

// Null when libsecret cannot be opened (logged once).
const Secret* secret() {
    static Secret library;
    return library.load() ? &library : nullptr;
}

// Only reached through a store that was opened with libsecret, so it is there.
const Secret& lib() {
    return *secret();
}

const SecretSchema* schema() {
    static const SecretSchema s = [] {
        // Zeroed so that the entry after the last attribute has a null name, which ends the list
        // for libsecret.
        SecretSchema x{};
        // Static because the schema keeps only the pointer from c_str().
        static const std::string name = Bundle::vendorIdentifier() + ".keychain.GenericPassword";
        x.name = name.c_str();
        // Without the flag that ignores it, the schema name takes part in searches: items that
        // other programs stored under the same attribute names do not match, and a changed name
        // would hide the items already stored.
        x.flags = SECRET_SCHEMA_NONE;
        x.attributes[0] = {kService, SECRET_SCHEMA_ATTRIBUTE_STRING};
        x.attributes[1] = {kAccount, SECRET_SCHEMA_ATTRIBUTE_STRING};
        x.attributes[2] = {kAccessGroup, SECRET_SCHEMA_ATTRIBUTE_STRING};
        x.attributes[3] = {kGeneric, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return x;
    }();
    return &s;
}

// For GObject handles only. Hash tables and SecretValue have reference counts of their own and
// need the deleters below.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Ref = std::unique_ptr<T, Unref>;

struct HashUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashUnref>;

// Calls through lib(), so a Value may only exist once libsecret has been loaded.
struct ValueUnref {
    void operator()(SecretValue* value) const { lib().value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueUnref>;

// Frees the error and keeps its message.
std::string take(GError*& error, const char* fallback) {
    // A call can fail without an error, for instance when the default alias points to no
    // collection; the fallback text is used then.
    std::string message = error ? error->message : fallback;
    // Also sets the pointer to null, as GLib requires before the same variable is passed to
    // another call.
    g_clear_error(&error);
    return message;
}

// Attribute values travel as D-Bus strings: valid UTF-8 without NUL.
bool isText(const std::string& s) {
    // Given a length, g_utf8_validate also refuses a NUL inside the text, so "a\0b" fails, while
    // an empty string passes.
    return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

// Absent values are left out of the table. On false the table may be half filled, and the callers
// drop it.
bool putAll(GHashTable* table,
            std::initializer_list<std::pair<const char*, const std::optional<std::string>*>> items) {
    for (const auto& [name, value] : items) {
        if (!*value) continue;
        if (!isText(**value)) return false;
        // Name and value are both copied with GLib's allocator, because the table releases them
        // with g_free.
        g_hash_table_insert(table, g_strdup(name), g_strndup((*value)->data(), (*value)->size()));
    }
    return true;
}

Attributes newAttributes() {
    return Attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
}

// Nothing when an attribute cannot be kept by the service.
std::optional<Attributes> attributesOf(const KeychainItem& item) {
    auto table = newAttributes();
    // putAll takes pointers to optionals, so the plain strings are wrapped in locals that outlive
    // the call.
    const std::optional<std::string> service = item.service, account = item.account, group = item.accessGroup;
    if (!putAll(
            table.get(),
            {{kService, &service}, {kAccount, &account}, {kAccessGroup, &group}, {kGeneric, &item.generic}}))
        return std::nullopt;
    return table;
}

// An attribute the query lacks gets no key, and the service then accepts any value for it, or
// none.
std::optional<Attributes> attributesOf(const KeychainQuery& query) {
    auto table = newAttributes();
    if (!putAll(table.get(), {{kService, &query.service},
                              {kAccount, &query.account},
                              {kAccessGroup, &query.accessGroup},
                              {kGeneric, &query.generic}}))
        return std::nullopt;
    return table;
}

// A missing key reads as an empty string. Where absent and empty differ, as for the generic
// attribute, the caller has to ask the table first.
std::string attribute(GHashTable* table, const char* name) {
    auto value = static_cast<const char*>(g_hash_table_lookup(table, name));
    return value ? value : "";
}

Value secretOf(const Data& data) {
    // Texts stay readable as texts by other programs of the keyring.
    const bool text = isText(data);
    // The length is passed along, so NUL bytes in the data survive. The content type is a label
    // for other programs; search takes the bytes back without looking at it.
    return Value(lib().value_new(data.data(), static_cast<gssize>(data.size()),
                                 text ? "text/plain" : "application/octet-stream"));
}

// A search result. `handle` is what later changes and deletions act on; `created`, in seconds, and
// `path` serve only to order the results.
struct Found {
    KeychainItem item;
    Ref<SecretItem> handle;
    guint64 created = 0;
    std::string path;
};

// Items added in the same second keep their order by the service's object paths (".../9" before ".../10").
bool before(const Found& a, const Found& b) {
    // The group comes first, so that results have the same group order as in the file store.
    if (a.item.accessGroup != b.item.accessGroup) return a.item.accessGroup < b.item.accessGroup;
    if (a.created != b.created) return a.created < b.created;
    if (a.path.size() != b.path.size()) return a.path.size() < b.path.size();
    return a.path < b.path;
}

class SecretServiceBackend : public Backend {
public:
    explicit SecretServiceBackend(Ref<SecretService> service) : service_(std::move(service)) {}

    // The service would accept a second item with the same identity, so the search beforehand is
    // what enforces uniqueness. ItemNotFound is the good case here.
    KeychainStatus add(const KeychainItem& item) override {
        std::vector<Found> existing;
        if (auto status = search(identityOf(item), existing);
            status != KeychainStatus::Success && status != KeychainStatus::ItemNotFound)
            return status;
        if (!existing.empty()) return KeychainStatus::DuplicateItem;
        return create(item);
    }

    KeychainStatus update(const KeychainQuery& query, const Data& data,
                          const std::optional<Data>& generic) override {
        std::vector<Found> found;
        if (auto status = search(query, found); status != KeychainStatus::Success) return status;
        for (auto& f : found) {
            // The new attribute goes into the loaded item because change sends the complete
            // attribute set, built from f.item.
            if (generic) f.item.generic = generic;
            if (auto status = change(f, data, generic.has_value()); status != KeychainStatus::Success)
                return status;
        }
        return KeychainStatus::Success;
    }

    KeychainStatus set(const KeychainItem& item) override {
        std::vector<Found> found;
        auto status = search(identityOf(item), found);
        if (status == KeychainStatus::ItemNotFound) return create(item);
        if (status != KeychainStatus::Success) return status;
        // Success from search means at least one result, so front() exists.
        Found& f = found.front();
        // Comparing the optionals tells absent from empty. When nothing differs, change skips the
        // attribute call and writes only the secret.
        const bool genericChanges = f.item.generic != item.generic;
        f.item.generic = item.generic;
        return change(f, item.data, genericChanges);
    }

    // All matches are fetched even with `firstOnly`, since which one is first is known only after
    // sorting. On failure the caller's list is left empty.
    KeychainStatus findAll(const KeychainQuery& query, std::vector<KeychainItem>* items,
                           bool firstOnly) override {
        std::vector<Found> found;
        auto status = search(query, found);
        if (items) {
            items->clear();
            for (auto& f : found) {
                items->push_back(std::move(f.item));
                if (firstOnly) break;
            }
        }
        return status;
    }

    // Deletes one item per call to the service and stops at the first failure; items deleted
    // before it stay deleted.
    KeychainStatus remove(const KeychainQuery& query) override {
        std::vector<Found> found;
        if (auto status = search(query, found); status != KeychainStatus::Success) return status;
        for (auto& f : found) {
            GError* error = nullptr;
            if (!lib().item_delete_sync(f.handle.get(), nullptr, &error)) {
                LOG_ERROR("the Secret Service did not remove an item: {}", take(error, "no reason"));
                return KeychainStatus::IOError;
            }
        }
        return KeychainStatus::Success;
    }

private:
    // Leaves out the generic attribute, which is not part of the identity. With it, set would miss
    // an item whose generic value differs and create a second one.
    static KeychainQuery identityOf(const KeychainItem& item) {
        return {.service = item.service, .account = item.account, .accessGroup = item.accessGroup};
    }

    // Gives the matches sorted by `before`. Success goes with a list that is not empty, so callers
    // need no check of their own.
    KeychainStatus search(const KeychainQuery& query, std::vector<Found>& found) {
        auto attributes = attributesOf(query);
        if (!attributes) return KeychainStatus::ItemNotFound;  // no item can carry such an attribute
        GError* error = nullptr;
        // Never a prompt here: the keyring was unlocked, or asked to be, once when the store opened.
        const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
        GList* list =
            lib().service_search_sync(service_.get(), schema(), attributes->get(), flags, nullptr, &error);
        // A null list is also the normal answer for no matches, so only `error` tells a failure.
        if (error) {
            LOG_ERROR("the Secret Service cannot be searched: {}", take(error, "no reason"));
            return KeychainStatus::IOError;
        }
        bool locked = false;
        for (GList* l = list; l; l = l->next) {
            // Takes over the reference the list holds, so the item is released even when the loop
            // skips it. That is why g_list_free below frees just the list cells.
            Ref<SecretItem> handle(static_cast<SecretItem*>(l->data));
            Value secret(lib().item_get_secret(handle.get()));
            if (!secret) {
                locked = true;  // a locked collection the user did not open
                continue;
            }
            Attributes attrs(lib().item_get_attributes(handle.get()));
            Found f;
            f.item.service = attribute(attrs.get(), kService);
            f.item.account = attribute(attrs.get(), kAccount);
            f.item.accessGroup = attribute(attrs.get(), kAccessGroup);
            // Set only when the key exists, so an item stored without the attribute comes back
            // without it and not with an empty one.
            if (g_hash_table_contains(attrs.get(), kGeneric))
                f.item.generic = attribute(attrs.get(), kGeneric);
            gsize length = 0;
            const gchar* bytes = lib().value_get(secret.get(), &length);
            // The bytes belong to `secret`, which ends with this pass of the loop, so they are
            // copied, by length because they may contain NUL.
            f.item.data.assign(bytes ? bytes : "", bytes ? length : 0);
            f.created = lib().item_get_created(handle.get());
            f.path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(handle.get()));
            // Moved last: the lines above still read from the handle, which is null afterwards.
            f.handle = std::move(handle);
            found.push_back(std::move(f));
        }
        g_list_free(list);
        std::sort(found.begin(), found.end(), before);
        // With two matches and one of them locked, the other is returned with Success. With both
        // locked the answer is IOError, because ItemNotFound would make add and set create a
        // second item beside the hidden one.
        if (found.empty() && locked) {
            LOG_ERROR("the matching items are in a locked keyring");
            return KeychainStatus::IOError;
        }
        return found.empty() ? KeychainStatus::ItemNotFound : KeychainStatus::Success;
    }

    // Does not look for an existing item; add and set have searched before they call it.
    KeychainStatus create(const KeychainItem& item) {
        auto attributes = attributesOf(item);
        // Param, where search answers ItemNotFound: a value that is not text cannot be stored, but
        // it can be asked for and simply matches nothing.
        if (!attributes) return KeychainStatus::Param;
        GError* error = nullptr;
        // Looked up for each new item, so items follow the default keyring if the user picks
        // another one while the program runs.
        Ref<SecretCollection> collection(lib().collection_for_alias_sync(
            service_.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
        if (!collection) {
            LOG_ERROR("the Secret Service has no default keyring: {}", take(error, "none is set"));
            return KeychainStatus::IOError;
        }
        // The label shows in keyring managers: service and key, never the secret.
        const std::string label = item.service + " " + item.account;
        Value secret = secretOf(item.data);
        // SECRET_ITEM_CREATE_NONE never replaces. The replacing flag compares the whole attribute
        // set, generic included, and so would not go by identity.
        Ref<SecretItem> created(lib().item_create_sync(collection.get(), schema(), attributes->get(),
                                                       label.c_str(), secret.get(), SECRET_ITEM_CREATE_NONE,
                                                       nullptr, &error));
        if (!created) {
            LOG_ERROR("the Secret Service did not store an item: {}", take(error, "no reason"));
            return KeychainStatus::IOError;
        }
        return KeychainStatus::Success;
    }

    // Writes the data and, when asked, the attributes of an item that search returned; f.item must
    // already hold the new attributes.
    KeychainStatus change(Found& f, const Data& data, bool attributesChange) {
        GError* error = nullptr;
        // Attributes come first, so a generic value that is not text ends in Param before anything
        // about the item has changed.
        if (attributesChange) {
            auto attributes = attributesOf(f.item);
            if (!attributes) return KeychainStatus::Param;
            if (!lib().item_set_attributes_sync(f.handle.get(), schema(), attributes->get(), nullptr,
                                                &error)) {
                LOG_ERROR("the Secret Service did not change an item: {}", take(error, "no reason"));
                return KeychainStatus::IOError;
            }
        }
        Value secret = secretOf(data);
        if (!lib().item_set_secret_sync(f.handle.get(), secret.get(), nullptr, &error)) {
            LOG_ERROR("the Secret Service did not change an item: {}", take(error, "no reason"));
            return KeychainStatus::IOError;
        }
        return KeychainStatus::Success;
    }

    Ref<SecretService> service_;
};

}  // namespace

// `why` is filled on each path that returns nothing and is left alone on success.
std::unique_ptr<Backend> openSecretService(std::string& why) {
    GError* error = nullptr;
    // Where there is no session bus at all, say so at once.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) {
        why = "no session bus: " + take(error, "no address");
        return nullptr;
    }
    // The address was needed only to learn that there is a bus; the service call below makes its
    // own connection.
    g_free(address);
    if (!secret()) {
        why = "libsecret-1.so.0 cannot be opened";
        return nullptr;
    }
    // An instance of its own rather than libsecret's shared one, so that it goes with this store.
    Ref<SecretService> service(lib().service_open_sync(lib().service_get_type(), nullptr,
                                                       SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!service) {
        why = "no Secret Service on the session bus: " + take(error, "no reason");
        return nullptr;
    }
    // A session bus that goes away must not end the program.
    g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(service.get())), FALSE);
    // A service can run without a default collection, and create would then have no place for new
    // items, so this is settled before the store is chosen.
    Ref<SecretCollection> collection(lib().collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    if (!collection) {
        why = "the Secret Service has no default keyring: " + take(error, "none is set");
        return nullptr;
    }
    if (lib().collection_get_locked(collection.get())) {
        // The one request to unlock: a keyring left locked is as good as none, rather than a prompt
        // at every call.
        GList* objects = g_list_append(nullptr, collection.get());
        // `objects` only borrows the collection, so its cells alone are freed, while the entries
        // of `unlocked` carry references of their own and are released with the list.
        GList* unlocked = nullptr;
        lib().service_unlock_sync(service.get(), objects, nullptr, &unlocked, &error);
        // The list of unlocked objects decides, not the error: a prompt the user dismisses can
        // leave the list empty without an error.
        const bool opened = unlocked != nullptr;
        g_list_free(objects);
        g_list_free_full(unlocked, g_object_unref);
        if (!opened) {
            why = "the default keyring is locked and was not unlocked";
            if (error) why += " (" + take(error, "") + ")";
            LOG_WARN("{}; the keychain falls back to files", why);
            return nullptr;
        }
    }
    // The service moves into the store; the collection handle is released here, as create looks it
    // up again.
    return std::make_unique<SecretServiceBackend>(std::move(service));
}

}  // namespace plat::keychain
