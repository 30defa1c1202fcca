/*
 * Keeps generic-password items as JSON in one file per access group, and can empty those files
 * into another backend. FileBackend holds no state: its methods load the groups they need with
 * loadGroups, work on the items in memory and pass a changed group to saveGroup, which rewrites
 * the whole file. Nothing here guards the time between load and save; the lock held by the caller
 * does. Group::writable carries a failed read from loadGroup to saveGroup, so that content nobody
 * could read is not replaced by an empty list.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/JsonAccess.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/storage/KeychainBackend.h"
#include "platform/storage/StoredFile.h"
#include "platform/text/Crypto.h"

namespace plat::keychain {
namespace fs = std::filesystem;
namespace {

constexpr const char* kSuffix = ".keychain.json";

// One group file in memory. `items` has the order of the file, which is the order of adding,
// because new items go to the end and replaced ones keep their place.
struct Group {
    std::string name;
    fs::path path;
    std::vector<KeychainItem> items;
    bool writable =
        true;  // false when the file could not be read, or was damaged and could not be moved aside
};

// A file name that any group name maps to one-to-one and that cannot leave the folder.
std::string fileNameFor(const std::string& group) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < group.size(); ++i) {
        auto c = static_cast<unsigned char>(group[i]);
        // A leading dot is escaped so that no group file is hidden, and the percent sign is
        // escaped so that decoding has one reading. ".x" becomes "%2Ex.keychain.json" and "a/b"
        // becomes "a%2Fb.keychain.json".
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

// Upper case only, as fileNameFor writes it: 'E' gives 14, 'e' gives -1.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The reverse of fileNameFor. A bare suffix is refused as well, so an empty group name never comes
// out of it.
std::optional<std::string> groupFromFileName(const std::string& file) {
    const std::size_t suffix = std::string_view(kSuffix).size();
    if (file.size() <= suffix || !file.ends_with(kSuffix)) return std::nullopt;
    std::string name;
    for (std::size_t i = 0; i < file.size() - suffix; ++i) {
        if (file[i] != '%') {
            name += file[i];
            continue;
        }
        // The two digits may be looked for inside the suffix, but its dot is no hex digit:
        // "%4.keychain.json" gives high 4, low -1 and is refused. For "%2E" the result is 2 << 4 |
        // 14 = 46, the dot.
        int high = i + 2 < file.size() ? hexDigit(file[i + 1]) : -1;
        int low = high >= 0 ? hexDigit(file[i + 2]) : -1;
        if (low < 0) return std::nullopt;
        name += static_cast<char>(high << 4 | low);
        i += 2;
    }
    // Encoding the name again refuses other spellings of a group: "%41.keychain.json" decodes to
    // "A", whose file is "A.keychain.json". Without this, two files could load as the same group.
    if (fileNameFor(name) != file) return std::nullopt;
    return name;
}

// The mode is set on each save, not only on creation, so a folder that already existed with wider
// rights, or was made under a loose umask, is closed before secrets are written into it.
bool ensureFolder() {
    const fs::path dir = Paths::keychainDir();
    if (!createFolders(dir)) return false;
    return ::chmod(dir.c_str(), 0700) == 0;
}

// The readable items of a group file; `problem` tells why the file or some of its items could not be
// read (`skipped` counts the latter).
std::optional<std::vector<KeychainItem>> parseGroup(const std::string& text, const std::string& group,
                                                    std::string& problem, std::size_t& skipped) {
    // Checked on the raw text, before the parser builds anything from it.
    if (!jsonNestingWithin(text)) {
        problem = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels or holding more than " +
                  std::to_string(kMaxJsonValues) + " values";
        return std::nullopt;
    }
    // With exceptions off, broken JSON gives a discarded value, which ends in the "not a keychain
    // file" branch below.
    Json file = Json::parse(text, nullptr, false);
    const Json* entries = json::arrayMember(file, "items");
    if (!entries) {
        problem = "not a keychain file";
        return std::nullopt;
    }
    std::vector<KeychainItem> items;
    for (const auto& entry : *entries) {
        auto service = json::text(entry, "service");
        auto account = json::text(entry, "account");
        auto data = json::text(entry, "data");
        std::optional<Data> bytes = data ? base64Decode(*data) : std::nullopt;
        if (!service || !account || !bytes) {
            problem = "an item lacks service, account or data";
            ++skipped;
            continue;
        }
        // The group is the one the caller took from the file name. The "accessGroup" that
        // saveGroup writes into the file is not read back.
        KeychainItem item{std::move(*service), std::move(*account), group, std::nullopt, std::move(*bytes)};
        // An item without the attribute is fine; one whose attribute is present but unreadable is
        // skipped. Loading it without the attribute would lose the difference at the next save.
        if (json::member(entry, "generic")) {
            auto generic = json::text(entry, "generic");
            item.generic = generic ? base64Decode(*generic) : std::nullopt;
            if (!item.generic) {
                problem = "a generic attribute is not base64";
                ++skipped;
                continue;
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Declared ahead because loadGroup writes back the readable part of a damaged file.
KeychainStatus saveGroup(const Group& group);

// A missing file gives an empty, writable group, so the first add to a group creates its file.
// Text that cannot be parsed at all also gives an empty group, writable only if the damaged file
// could be moved out of the way.
Group loadGroup(const std::string& name, const fs::path& path) {
    Group group{name, path, {}, true};
    const auto contents = stored::read(path, "Keychain");
    if (contents.state == stored::Contents::State::Missing) return group;
    if (contents.state == stored::Contents::State::Unreadable) {
        // Its items count as absent, but they may be fine: never written over.
        group.writable = false;
        return group;
    }
    std::string problem;
    std::size_t skipped = 0;
    auto items = parseGroup(contents.text, name, problem, skipped);
    if (!items) {
        group.writable = stored::moveDamagedFileAside(path, "Keychain", problem).has_value();
        return group;
    }
    group.items = std::move(*items);
    if (skipped > 0) {
        // The copy moved aside keeps the unreadable items; the readable ones go back in place at once.
        problem += " (" + std::to_string(skipped) + " of " + std::to_string(skipped + group.items.size()) +
                   " items unreadable, the others kept)";
        group.writable = stored::moveDamagedFileAside(path, "Keychain", problem).has_value();
        if (group.writable) saveGroup(group);
    }
    return group;
}

// The group files a query can see: its own group, or every group in the folder in name order.
std::vector<Group> loadGroups(const std::optional<std::string>& accessGroup) {
    std::vector<Group> groups;
    const fs::path dir = Paths::keychainDir();
    // A named group yields exactly one entry, even when it has no file yet; add and set rely on
    // that when they take front().
    if (accessGroup) {
        groups.push_back(loadGroup(*accessGroup, dir / fileNameFor(*accessGroup)));
        return groups;
    }
    std::error_code ec;
    std::vector<fs::path> files;
    // The paths are collected before any file is loaded, because loadGroup may rename and rewrite
    // files in this folder, and a running directory iteration need not cope with that. A missing
    // folder only sets `ec` and gives no groups.
    for (const auto& entry : fs::directory_iterator(dir, ec)) files.push_back(entry.path());
    for (const auto& path : files) {
        auto name = groupFromFileName(path.filename().string());
        if (!name) continue;  // not a file this store wrote
        groups.push_back(loadGroup(*name, path));
    }
    // Directory order is unspecified, and find promises groups in name order. The decoded names
    // are compared, not the escaped file names.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.name < b.name; });
    return groups;
}

KeychainStatus saveGroup(const Group& group) {
    if (!group.writable) {
        LOG_ERROR("not writing over {}, which could not be read", group.path.string());
        return KeychainStatus::IOError;
    }
    if (!ensureFolder()) {
        LOG_ERROR("cannot make {} private", Paths::keychainDir().string());
        return KeychainStatus::IOError;
    }
    Json items = Json::array();
    for (const auto& item : group.items) {
        Json entry = {
            {"service", item.service}, {"account", item.account}, {"data", base64Encode(item.data)}};
        if (item.generic) entry["generic"] = base64Encode(*item.generic);
        items.push_back(std::move(entry));
    }
    Json file = {{"accessGroup", group.name}, {"items", std::move(items)}};
    // The atomic write leaves either the old file or the new one, never half of one. Invalid UTF-8
    // in a name is replaced, since dump would otherwise throw; data and generic are base64 by now
    // and not affected.
    if (!writeFileAtomically(group.path, file.dump(2, ' ', false, Json::error_handler_t::replace), 0600)) {
        LOG_ERROR("cannot write {}; the previous file stays", group.path.string());
        return KeychainStatus::IOError;
    }
    return KeychainStatus::Success;
}

// The access group is not compared: loadGroups has already limited the items to it. An item
// without a generic attribute does not match a query that names one.
bool matches(const KeychainItem& item, const KeychainQuery& query) {
    return (!query.service || item.service == *query.service) &&
           (!query.account || item.account == *query.account) &&
           (!query.generic || item.generic == query.generic);
}

bool sameIdentity(const KeychainItem& a, const KeychainItem& b) {
    return a.service == b.service && a.account == b.account;
}

class FileBackend : public Backend {
public:
    // In a group that could not be read no duplicate is seen, but saveGroup then refuses, so the
    // caller gets IOError and not a false Success.
    KeychainStatus add(const KeychainItem& item) override {
        auto groups = loadGroups(item.accessGroup);
        Group& group = groups.front();
        for (const auto& existing : group.items)
            if (sameIdentity(existing, item)) return KeychainStatus::DuplicateItem;
        group.items.push_back(item);
        return saveGroup(group);
    }

    // Groups are saved one at a time and the first failure ends the call, so groups earlier in
    // name order already have the new data by then. Groups without a match are not rewritten.
    KeychainStatus update(const KeychainQuery& query, const Data& data,
                          const std::optional<Data>& generic) override {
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

    // Unlike update, this also clears the generic attribute when the new item has none.
    KeychainStatus set(const KeychainItem& item) override {
        auto groups = loadGroups(item.accessGroup);
        Group& group = groups.front();
        auto it = std::find_if(group.items.begin(), group.items.end(),
                               [&](const KeychainItem& existing) { return sameIdentity(existing, item); });
        if (it == group.items.end()) {
            group.items.push_back(item);
        } else {
            it->data = item.data;
            it->generic = item.generic;
        }
        return saveGroup(group);
    }

    KeychainStatus findAll(const KeychainQuery& query, std::vector<KeychainItem>* items,
                           bool firstOnly) override {
        std::vector<KeychainItem> found;
        for (auto& group : loadGroups(query.accessGroup)) {
            for (auto& candidate : group.items) {
                if (!matches(candidate, query)) continue;
                // Moving out is fine, as the loaded groups are dropped after the search and never
                // saved from here.
                found.push_back(std::move(candidate));
                if (firstOnly) break;
            }
            if (firstOnly && !found.empty()) break;
        }
        const bool any = !found.empty();
        if (items) *items = std::move(found);
        return any ? KeychainStatus::Success : KeychainStatus::ItemNotFound;
    }

    KeychainStatus remove(const KeychainQuery& query) override {
        bool found = false;
        for (auto& group : loadGroups(query.accessGroup)) {
            auto kept = std::remove_if(group.items.begin(), group.items.end(),
                                       [&](const KeychainItem& item) { return matches(item, query); });
            // remove_if keeps the order of the remaining items. A group that loses its last item
            // is still saved, as a file with an empty list.
            if (kept == group.items.end()) continue;
            group.items.erase(kept, group.items.end());
            found = true;
            if (auto status = saveGroup(group); status != KeychainStatus::Success) return status;
        }
        return found ? KeychainStatus::Success : KeychainStatus::ItemNotFound;
    }
};

}  // namespace

std::unique_ptr<Backend> makeFileBackend() {
    // A temporary file left by a kill may hold items: it goes with the process that wrote it.
    removeStaleTempFiles(Paths::keychainDir());
    return std::make_unique<FileBackend>();
}

// DuplicateItem counts as moved but not in `moved`: with three items of which the target has one,
// the count is 2 and the file goes. This lets a move that stopped halfway be finished by a later
// run.
bool moveFileItemsInto(Backend& target, int* moved) {
    bool all = true;
    int count = 0;
    for (const auto& group : loadGroups(std::nullopt)) {
        if (!group.writable) {
            all = false;  // unreadable: left for a later start
            continue;
        }
        // One refused item keeps the whole file, though the other items are still tried. A damaged
        // file that was moved aside gives a group with no items and no file, which is why ENOENT
        // from unlink is accepted.
        bool groupMoved = true;
        for (const auto& item : group.items) {
            const auto status = target.add(item);
            if (status == KeychainStatus::Success) ++count;
            groupMoved =
                groupMoved && (status == KeychainStatus::Success || status == KeychainStatus::DuplicateItem);
        }
        // The secrets are in the new place now: no copy of them stays behind.
        if (groupMoved && ::unlink(group.path.c_str()) != 0 && errno != ENOENT) groupMoved = false;
        all = all && groupMoved;
    }
    if (moved) *moved = count;
    if (all) {
        // Nothing is read from the folder again: what is left (copies of damaged files, temporary files
        // of a killed write) would only keep secrets on disk.
        const fs::path dir = Paths::keychainDir();
        std::error_code ec;
        std::vector<fs::path> leftovers;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            // Finds names with something after the suffix: in "a.keychain.json.x" the suffix
            // starts at 1, and the first 15 characters must decode to a group. Other files stay,
            // and so does the folder then.
            const auto at = name.find(kSuffix);
            if (at != std::string::npos && at > 0 &&
                groupFromFileName(name.substr(0, at + std::string_view(kSuffix).size())))
                leftovers.push_back(entry.path());
        }
        for (const auto& path : leftovers) fs::remove(path, ec);
        fs::remove(dir, ec);  // only when empty
    }
    return all;
}

}  // namespace plat::keychain
