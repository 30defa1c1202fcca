/*
 * Stores secret items in one JSON file per access group. Adding, changing, finding and removing
 * take one process-wide mutex, load the groups concerned from disk, work on those copies and write
 * each changed group back whole; nothing is cached between calls. A query without an access group
 * covers every group file in the folder, while an empty group name means the default group. A
 * damaged file is moved aside and its group starts empty; if it cannot be moved, the group refuses
 * to be saved.
 */
#include "platform/Keychain.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/Bundle.h"
#include "platform/Crypto.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StoredFile.h"

namespace plat {
namespace fs = std::filesystem;
namespace {

constexpr const char* kSuffix = ".keychain.json";

// Held from load to save, so that two threads changing the same group cannot overwrite each
// other's result.
std::mutex& keychainMutex() {
    static std::mutex m;
    return m;
}

struct Group {
    std::string name;
    fs::path path;
    std::vector<KeychainItem> items;
    bool writable = true;  // false when a damaged file could not be moved aside
};

// A file name that any group name maps to one-to-one and that cannot leave the folder.
std::string fileNameFor(const std::string& group) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < group.size(); ++i) {
        auto c = static_cast<unsigned char>(group[i]);
        // A leading dot is escaped, so ".." becomes "%2E." and "a/b" becomes "a%2Fb". The percent
        // sign is escaped too, which keeps the name reversible.
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || (c == '.' && i > 0);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + kSuffix;
}

// Takes upper-case digits only, the ones fileNameFor writes; -1 for anything else.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The inverse of fileNameFor: "a%2Fb.keychain.json" gives "a/b". Nothing for a name that
// fileNameFor would not produce, or for the bare suffix.
std::optional<std::string> groupFromFileName(const std::string& file) {
    const std::size_t suffix = std::string_view(kSuffix).size();
    if (file.size() <= suffix || !file.ends_with(kSuffix)) return std::nullopt;
    std::string name;
    for (std::size_t i = 0; i < file.size() - suffix; ++i) {
        if (file[i] != '%') {
            name += file[i];
            continue;
        }
        // An escape cut short before the suffix, such as "%4", runs into the suffix's dot, which
        // is no hex digit, and the name is refused.
        int high = i + 2 < file.size() ? hexDigit(file[i + 1]) : -1;
        int low = high >= 0 ? hexDigit(file[i + 2]) : -1;
        if (low < 0) return std::nullopt;
        name += static_cast<char>(high << 4 | low);
        i += 2;
    }
    // Refuses other spellings of a name: "%41.keychain.json" decodes to "A", whose file is
    // "A.keychain.json". Without this, two files could stand for one group.
    if (fileNameFor(name) != file) return std::nullopt;
    return name;
}

std::string groupOrDefault(const std::string& group) {
    return group.empty() ? Keychain::defaultAccessGroup() : group;
}

bool ensureFolder() {
    const fs::path dir = Paths::keychainDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) return false;
    // Runs before every write, so a folder that already existed with wider permissions is narrowed
    // to its owner as well.
    return ::chmod(dir.c_str(), 0700) == 0;
}

// All or nothing: one bad item rejects the whole file, because a later save would otherwise drop
// what could not be read. The group name comes from the caller, not from the file's "accessGroup"
// member.
std::optional<std::vector<KeychainItem>> parseGroup(const std::string& text, const std::string& group,
                                                    std::string& problem) {
    Json file = Json::parse(text, nullptr, false);
    if (!file.is_object() || !file.contains("items") || !file["items"].is_array()) {
        problem = "not a keychain file";
        return std::nullopt;
    }
    std::vector<KeychainItem> items;
    for (const auto& entry : file["items"]) {
        // Points into `file`, so the strings are valid only while it lives; null when the member
        // is missing or not a string.
        auto member = [&](const char* key) -> const std::string* {
            auto it = entry.find(key);
            return it != entry.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
        };
        const std::string* service = entry.is_object() ? member("service") : nullptr;
        const std::string* account = entry.is_object() ? member("account") : nullptr;
        const std::string* data = entry.is_object() ? member("data") : nullptr;
        std::optional<Data> bytes = data ? base64Decode(*data) : std::nullopt;
        if (!service || !account || !bytes) {
            problem = "an item lacks service, account or data";
            return std::nullopt;
        }
        KeychainItem item{*service, *account, group, std::nullopt, std::move(*bytes)};
        if (entry.contains("generic")) {
            const std::string* generic = member("generic");
            // A missing "generic" is fine and stays empty, but one that is present and not a
            // base64 string counts as damage.
            item.generic = generic ? base64Decode(*generic) : std::nullopt;
            if (!item.generic) {
                problem = "a generic attribute is not base64";
                return std::nullopt;
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

// A missing file gives an empty, writable group, which the first save creates. After a damaged
// file has been moved aside the group is also empty and writable.
Group loadGroup(const std::string& name, const fs::path& path) {
    Group group{name, path, {}, true};
    std::error_code ec;
    if (!fs::exists(path, ec)) return group;
    auto text = readFile(path);
    std::string problem = "unreadable";
    auto items = text ? parseGroup(*text, name, problem) : std::nullopt;
    if (items)
        group.items = std::move(*items);
    else
        group.writable = stored::moveDamagedFileAside(path, "Keychain", problem).has_value();
    return group;
}

// The group files a query can see: its own group, or every group in the folder in name order.
std::vector<Group> loadGroups(const std::optional<std::string>& accessGroup) {
    std::vector<Group> groups;
    const fs::path dir = Paths::keychainDir();
    if (accessGroup) {
        std::string name = groupOrDefault(*accessGroup);
        groups.push_back(loadGroup(name, dir / fileNameFor(name)));
        return groups;
    }
    std::error_code ec;
    std::vector<fs::path> files;
    // The paths are collected first because loadGroup may rename a damaged file in this same
    // folder. A missing folder only sets `ec` and yields no groups.
    for (const auto& entry : fs::directory_iterator(dir, ec)) files.push_back(entry.path());
    for (const auto& path : files) {
        // Files moved aside end in a stamp, not in the suffix, so they are passed over here.
        auto name = groupFromFileName(path.filename().string());
        if (!name) continue;  // not a file this store wrote
        groups.push_back(loadGroup(*name, path));
    }
    // The folder is listed in no fixed order; sorting makes the first match of find() repeatable.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.name < b.name; });
    return groups;
}

// Writes the whole group, even when its item list has become empty. Each check comes before the
// write, so a refusal leaves the file as it was.
KeychainStatus saveGroup(const Group& group) {
    if (!group.writable) {
        LOG_ERROR("Keychain: not writing over the damaged {}", group.path.string());
        return KeychainStatus::IOError;
    }
    if (!ensureFolder()) {
        LOG_ERROR("Keychain: cannot make {} private", Paths::keychainDir().string());
        return KeychainStatus::IOError;
    }
    Json items = Json::array();
    for (const auto& item : group.items) {
        Json entry = {{"service", item.service}, {"account", item.account}, {"data", base64Encode(item.data)}};
        if (item.generic) entry["generic"] = base64Encode(*item.generic);
        items.push_back(std::move(entry));
    }
    Json file = {{"accessGroup", group.name}, {"items", std::move(items)}};
    // Invalid UTF-8 in a name is written as the replacement character instead of making dump()
    // throw; data and generic are base64 and unaffected.
    if (!writeFileAtomically(group.path, file.dump(2, ' ', false, Json::error_handler_t::replace), 0600)) {
        LOG_ERROR("Keychain: cannot write {}; the previous file stays", group.path.string());
        return KeychainStatus::IOError;
    }
    return KeychainStatus::Success;
}

// An absent query member matches anything, so an empty query matches every item. A query with a
// generic attribute does not match an item that has none.
bool matches(const KeychainItem& item, const KeychainQuery& query) {
    return (!query.service || item.service == *query.service) && (!query.account || item.account == *query.account) &&
           (!query.generic || item.generic == query.generic);
}

// Data and generic are not part of the identity, so within a group a service and account pair
// stands for one item.
bool sameIdentity(const KeychainItem& a, const KeychainItem& b) {
    return a.service == b.service && a.account == b.account;
}

}  // namespace

const char* describe(KeychainStatus status) {
    switch (status) {
        case KeychainStatus::Success: return "success";
        case KeychainStatus::ItemNotFound: return "the item was not found";
        case KeychainStatus::DuplicateItem: return "the item already exists";
        case KeychainStatus::IOError: return "the keychain could not be read or written";
        case KeychainStatus::Param: return "invalid parameters";
    }
    return "unknown keychain status";
}

std::string Keychain::defaultAccessGroup() { return Bundle::bundleIdentifier(); }

KeychainStatus Keychain::add(const KeychainItem& item) {
    std::lock_guard lock(keychainMutex());
    auto groups = loadGroups(item.accessGroup);
    // With an access group given, loadGroups returns exactly one group, so front() is valid.
    Group& group = groups.front();
    for (const auto& existing : group.items)
        if (sameIdentity(existing, item)) return KeychainStatus::DuplicateItem;
    KeychainItem added = item;
    added.accessGroup = group.name;
    group.items.push_back(std::move(added));
    return saveGroup(group);
}

// Changes every matching item in all groups the query covers. Without a new generic attribute the
// old one stays. Groups are saved one by one, so when one fails, those before it are already
// written.
KeychainStatus Keychain::update(const KeychainQuery& query, const Data& data,
                                const std::optional<Data>& generic) {
    std::lock_guard lock(keychainMutex());
    bool found = false;
    for (auto& group : loadGroups(query.accessGroup)) {
        bool changed = false;
        for (auto& item : group.items) {
            if (!matches(item, query)) continue;
            item.data = data;
            if (generic) item.generic = generic;
            changed = true;
        }
        if (!changed) continue;
        found = true;
        if (auto status = saveGroup(group); status != KeychainStatus::Success) return status;
    }
    return found ? KeychainStatus::Success : KeychainStatus::ItemNotFound;
}

// Adds the item or replaces the one with the same identity. Unlike update(), it also clears the
// generic attribute when the new item has none.
KeychainStatus Keychain::set(const KeychainItem& item) {
    std::lock_guard lock(keychainMutex());
    auto groups = loadGroups(item.accessGroup);
    Group& group = groups.front();
    auto it = std::find_if(group.items.begin(), group.items.end(),
                           [&](const KeychainItem& existing) { return sameIdentity(existing, item); });
    if (it == group.items.end()) {
        group.items.push_back(item);
        // push_back may move the items, so the iterator is taken afresh.
        it = std::prev(group.items.end());
    } else {
        it->data = item.data;
        it->generic = item.generic;
    }
    it->accessGroup = group.name;
    return saveGroup(group);
}

// Gives the first match, by group name and then by order in the file. A null `item` just tests for
// existence; without a match `item` is left alone.
KeychainStatus Keychain::find(const KeychainQuery& query, KeychainItem* item) {
    std::lock_guard lock(keychainMutex());
    for (auto& group : loadGroups(query.accessGroup)) {
        for (auto& candidate : group.items) {
            if (!matches(candidate, query)) continue;
            if (item) *item = std::move(candidate);
            return KeychainStatus::Success;
        }
    }
    return KeychainStatus::ItemNotFound;
}

KeychainStatus Keychain::findAll(const KeychainQuery& query, std::vector<KeychainItem>* items) {
    std::lock_guard lock(keychainMutex());
    std::vector<KeychainItem> found;
    for (auto& group : loadGroups(query.accessGroup))
        for (auto& candidate : group.items)
            if (matches(candidate, query)) found.push_back(std::move(candidate));
    // The caller's list is replaced even when nothing matched, and is then empty.
    if (items) *items = found;
    return found.empty() ? KeychainStatus::ItemNotFound : KeychainStatus::Success;
}

KeychainStatus Keychain::remove(const KeychainQuery& query) {
    // An empty query would match every item of every group, so it is refused before anything is
    // loaded.
    if (!query.service && !query.account && !query.accessGroup && !query.generic) return KeychainStatus::Param;
    std::lock_guard lock(keychainMutex());
    bool found = false;
    for (auto& group : loadGroups(query.accessGroup)) {
        auto kept = std::remove_if(group.items.begin(), group.items.end(),
                                   [&](const KeychainItem& item) { return matches(item, query); });
        // A group without a match is not rewritten.
        if (kept == group.items.end()) continue;
        group.items.erase(kept, group.items.end());
        found = true;
        if (auto status = saveGroup(group); status != KeychainStatus::Success) return status;
    }
    return found ? KeychainStatus::Success : KeychainStatus::ItemNotFound;
}

}  // namespace plat
