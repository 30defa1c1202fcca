/*
 * Converts between JSON values and the keyed archive held as the data of one keychain item. Such
 * an archive is a flat table, "$objects", whose entries refer to each other by index: decoding
 * follows the indexes from the root and builds a tree, encoding flattens a tree into a new table.
 * The item is looked up once, on construction, and kept in keychainItemData; reads are answered
 * from that copy, while changes go into the copy first and are then written to the keychain.
 * Removing the item empties the copy, and the next change starts again from the defaults.
 */
#include "module/account/VLMLegacyKeychainItem.h"

#include <plist/plist.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Log.h"

namespace {

using plat::Json;

// Frees a whole tree, so a Plist may hold only a root. The nodes that the plist getters return are
// borrowed from their tree and must not be wrapped in one.
struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// Archives are small; anything larger is not one of ours.
constexpr std::size_t kMaxArchiveSize = 1 << 20;
// Bounds the recursion when reading and when writing. It also ends reference cycles: an array that
// contains itself goes one level deeper on each round until level 33 is refused.
constexpr int kMaxDepth = 32;
// Objects may be shared by reference, so a small archive can describe a huge tree: cap the work, and
// the bytes of the texts and data it copies out.
constexpr int kMaxDecodedObjects = 10000;
// Comes to 4194304 bytes, four times the largest archive accepted, which leaves room for texts
// that are referenced more than once.
constexpr std::size_t kMaxDecodedBytes = 4 * kMaxArchiveSize;

// An object reference: a UID in the binary form; the XML form writes it as {"CF$UID": n}.
bool referenceIndex(plist_t node, uint64_t& index) {
    // A null node has no type and lands in the default branch, so callers may pass the result of a
    // failed dictionary lookup without testing it.
    switch (plist_get_node_type(node)) {
        case PLIST_UID:
            plist_get_uid_val(node, &index);
            return true;
        case PLIST_DICT: {
            plist_t value = plist_dict_get_item(node, "CF$UID");
            // The lone key is what marks a reference: {"CF$UID": 5} yields index 5, while a
            // dictionary with a second entry is refused.
            if (plist_dict_get_size(node) != 1 || plist_get_node_type(value) != PLIST_UINT) return false;
            plist_get_uint_val(value, &index);
            return true;
        }
        default:
            return false;
    }
}

// Decodes one archive. The object table is borrowed and must outlive the decoder; the two counters
// run over the whole decode, so each archive needs a fresh instance.
class Unarchiver {
public:
    explicit Unarchiver(plist_t objects) : objects_(objects) {}

    // Resolves one reference to its table entry. Scalars are copied out directly; dictionaries go
    // to decodeObject, which comes back here through decodeList for each member. Nothing means
    // failure, whereas an archived null is a Json null inside the optional.
    std::optional<Json> decode(plist_t reference, int depth) {
        uint64_t index = 0;
        // Counts visits, not distinct entries: an entry referenced from three lists costs three.
        // The counter comes last in the condition, so a reference refused for its form or depth is
        // not counted.
        if (!referenceIndex(reference, index) || depth > kMaxDepth || ++decoded_ > kMaxDecodedObjects)
            return std::nullopt;
        // Compared in 64 bits, before the cast below: index 4294967297 would otherwise be cut to 1
        // and pick an unrelated entry.
        if (index >= plist_array_get_size(objects_)) return std::nullopt;
        plist_t node = plist_array_get_item(objects_, static_cast<uint32_t>(index));
        switch (plist_get_node_type(node)) {
            case PLIST_STRING: {
                uint64_t length = 0;
                const char* text = plist_get_string_ptr(node, &length);
                if (!spend(length)) return std::nullopt;
                std::string value(text ? text : "", text ? length : 0);
                // Only slot 0 stands for null; the same text in another slot is an ordinary
                // string.
                if (index == 0 && value == "$null") return Json();
                return Json(std::move(value));
            }
            case PLIST_UINT: {
                uint64_t value = 0;
                plist_get_uint_val(node, &value);
                // The binary format keeps signed integers; negative ones come back as their two's complement.
                return Json(static_cast<int64_t>(value));
            }
            case PLIST_REAL: {
                double value = 0;
                plist_get_real_val(node, &value);
                return Json(value);
            }
            case PLIST_BOOLEAN:
                return Json(plist_bool_val_is_true(node) != 0);
            case PLIST_DATA:
                return bytes(node);
            case PLIST_DICT:
                return decodeObject(node, depth);
            default:
                return std::nullopt;
        }
    }

private:
    // False once the copied texts and data would pass the budget.
    bool spend(uint64_t length) {
        // Written as a subtraction because bytes_ + length could wrap for a huge length. bytes_
        // never passes the limit, so the difference cannot go below zero: with 4194300 spent, a
        // length of 4 still fits and 5 is refused.
        if (length > kMaxDecodedBytes - bytes_) return false;
        bytes_ += length;
        return true;
    }

    std::optional<Json> bytes(plist_t node) {
        uint64_t length = 0;
        const char* data = plist_get_data_ptr(node, &length);
        if (!spend(length)) return std::nullopt;
        const auto* begin = reinterpret_cast<const std::uint8_t*>(data);
        // Without a data pointer the range is empty, whatever length was reported.
        return Json::binary(std::vector<std::uint8_t>(begin, begin + (data ? length : 0)));
    }

    // Follows the entry's "$class" reference to the class description in the same table and
    // returns the name stored there. That index comes from the archive too, so it gets the same
    // range check as in decode.
    std::optional<std::string> className(plist_t object) {
        uint64_t index = 0;
        if (!referenceIndex(plist_dict_get_item(object, "$class"), index)) return std::nullopt;
        if (index >= plist_array_get_size(objects_)) return std::nullopt;
        plist_t cls = plist_array_get_item(objects_, static_cast<uint32_t>(index));
        plist_t name =
            plist_get_node_type(cls) == PLIST_DICT ? plist_dict_get_item(cls, "$classname") : nullptr;
        if (plist_get_node_type(name) != PLIST_STRING) return std::nullopt;
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(name, &length);
        return std::string(text ? text : "", text ? length : 0);
    }

    std::optional<std::vector<Json>> decodeList(plist_t list, int depth) {
        if (plist_get_node_type(list) != PLIST_ARRAY) return std::nullopt;
        std::vector<Json> values;
        for (uint32_t i = 0; i < plist_array_get_size(list); ++i) {
            // The depth grows here and nowhere else in the decoder, so members sit one level below
            // their container.
            auto value = decode(plist_array_get_item(list, i), depth + 1);
            // One member that cannot be decoded fails the list, and with it each container above,
            // so readData never returns a partial object.
            if (!value) return std::nullopt;
            values.push_back(std::move(*value));
        }
        return values;
    }

    std::optional<Json> decodeObject(plist_t object, int depth) {
        auto cls = className(object);
        if (!cls) return std::nullopt;
        // The mutable and immutable class names give the same JSON, here and in the branches
        // below.
        if (*cls == "NSDictionary" || *cls == "NSMutableDictionary") {
            auto keys = decodeList(plist_dict_get_item(object, "NS.keys"), depth);
            auto values = decodeList(plist_dict_get_item(object, "NS.objects"), depth);
            // Keys and values are two separate lists paired by position, so different lengths
            // leave no valid pairing.
            if (!keys || !values || keys->size() != values->size()) return std::nullopt;
            Json dictionary = Json::object();
            for (std::size_t i = 0; i < keys->size(); ++i) {
                if (!(*keys)[i].is_string()) return std::nullopt;
                // If a key occurs twice, the later value replaces the earlier one.
                dictionary[(*keys)[i].get<std::string>()] = std::move((*values)[i]);
            }
            return dictionary;
        }
        if (*cls == "NSArray" || *cls == "NSMutableArray") {
            auto values = decodeList(plist_dict_get_item(object, "NS.objects"), depth);
            if (!values) return std::nullopt;
            return Json(std::move(*values));
        }
        // A string can be a bare entry, handled in decode, or an object wrapping its text, handled
        // here.
        if (*cls == "NSString" || *cls == "NSMutableString") {
            plist_t text = plist_dict_get_item(object, "NS.string");
            if (plist_get_node_type(text) != PLIST_STRING) return std::nullopt;
            uint64_t length = 0;
            const char* chars = plist_get_string_ptr(text, &length);
            if (!spend(length)) return std::nullopt;
            return Json(std::string(chars ? chars : "", chars ? length : 0));
        }
        if (*cls == "NSData" || *cls == "NSMutableData") {
            plist_t data = plist_dict_get_item(object, "NS.data");
            if (plist_get_node_type(data) != PLIST_DATA) return std::nullopt;
            return bytes(data);
        }
        // An object of another class, NSDate for instance, makes the whole archive unreadable
        // instead of being skipped.
        return std::nullopt;
    }

    plist_t objects_;
    int decoded_ = 0;
    std::size_t bytes_ = 0;
};

// Builds one archive from a JSON tree. An instance serves for a single archive call, because that
// call gives the object table away.
class Archiver {
public:
    Archiver() : objects_(plist_new_array()) {
        // Must be the first entry: encode returns index 0 for a null without appending anything.
        plist_array_append_item(objects_.get(), plist_new_string("$null"));
    }

    std::optional<plat::Data> archive(const Json& root) {
        auto reference = encode(root, 0);
        if (!reference) return std::nullopt;
        Plist top(plist_new_dict());
        plist_dict_set_item(top.get(), "$version", plist_new_uint(100000));
        plist_dict_set_item(top.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_t topEntry = plist_new_dict();
        plist_dict_set_item(topEntry, "root", plist_new_uid(*reference));
        plist_dict_set_item(top.get(), "$top", topEntry);
        // Ownership of the table passes to `top`, which frees it with the rest. Until this line
        // objects_ still owns it, so the early return above leaks nothing.
        plist_dict_set_item(top.get(), "$objects", objects_.release());
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(top.get(), &bytes, &length);
        if (!bytes) return std::nullopt;
        // The bytes are copied before the library's buffer is released on the next line.
        plat::Data data(bytes, length);
        plist_to_bin_free(bytes);
        return data;
    }

private:
    // Hands the node over to the table and returns its index. As slot 0 is taken, the first node
    // appended gets 1.
    uint64_t append(plist_t node) {
        plist_array_append_item(objects_.get(), node);
        return plist_array_get_size(objects_.get()) - 1;
    }

    // Each class is described once per archive; later containers of the same class reuse the
    // index. The linear search is enough, since encode asks for just two names.
    uint64_t classReference(const std::string& name) {
        for (auto& [known, index] : classes_)
            if (known == name) return index;
        plist_t cls = plist_new_dict();
        plist_dict_set_item(cls, "$classname", plist_new_string(name.c_str()));
        plist_t chain = plist_new_array();
        plist_array_append_item(chain, plist_new_string(name.c_str()));
        plist_array_append_item(chain, plist_new_string("NSObject"));
        plist_dict_set_item(cls, "$classes", chain);
        uint64_t index = append(cls);
        classes_.emplace_back(name, index);
        return index;
    }

    std::optional<plist_t> encodeList(const std::vector<const Json*>& values, int depth) {
        plist_t list = plist_new_array();
        for (const Json* value : values) {
            auto reference = encode(*value, depth + 1);
            if (!reference) {
                // The list belongs to no tree yet, so it has to be freed by hand when a member
                // fails.
                plist_free(list);
                return std::nullopt;
            }
            plist_array_append_item(list, plist_new_uid(*reference));
        }
        return list;
    }

    // Appends the value, and for a container its members, then returns the index of its entry. For
    // {"a": 1} the dictionary takes slot 1, the key "a" slot 2, the number slot 3 and the class
    // description slot 4; the result is 1, which archive stores as the root.
    std::optional<uint64_t> encode(const Json& value, int depth) {
        if (depth > kMaxDepth) return std::nullopt;
        switch (value.type()) {
            case Json::value_t::null:
                return 0;
            case Json::value_t::string:
                return append(plist_new_string(value.get_ref<const std::string&>().c_str()));
            case Json::value_t::boolean:
                return append(plist_new_bool(value.get<bool>()));
            case Json::value_t::number_integer:
                // The cast wraps -5 to 18446744073709551611, and the opposite cast in
                // Unarchiver::decode turns that number back into -5.
                return append(plist_new_uint(static_cast<uint64_t>(value.get<int64_t>())));
            case Json::value_t::number_unsigned:
                return append(plist_new_uint(value.get<uint64_t>()));
            case Json::value_t::number_float:
                return append(plist_new_real(value.get<double>()));
            case Json::value_t::binary: {
                const auto& bytes = value.get_binary();
                return append(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            }
            case Json::value_t::object:
            case Json::value_t::array: {
                // Reserve the container's slot first, as the platform's archiver numbers it before its
                // members.
                uint64_t index = append(plist_new_dict());
                plist_t object = plist_array_get_item(objects_.get(), static_cast<uint32_t>(index));
                std::vector<const Json*> keys, values;
                std::vector<Json> keyTexts;
                // Needed for correctness, not just speed: `keys` holds the addresses of these
                // elements, and a reallocation while the vector grows would leave them dangling.
                keyTexts.reserve(value.size());
                // Keys and values are gathered in one pass, so that equal positions in the two
                // lists belong together, as the reader expects.
                for (auto it = value.begin(); it != value.end(); ++it) {
                    if (value.is_object()) {
                        keyTexts.emplace_back(it.key());
                        keys.push_back(&keyTexts.back());
                    }
                    values.push_back(&it.value());
                }
                if (value.is_object()) {
                    auto keyList = encodeList(keys, depth);
                    if (!keyList) return std::nullopt;
                    plist_dict_set_item(object, "NS.keys", *keyList);
                }
                auto valueList = encodeList(values, depth);
                // The key list already hangs on `object`, which the table owns, so this return
                // needs no clean-up.
                if (!valueList) return std::nullopt;
                plist_dict_set_item(object, "NS.objects", *valueList);
                const char* name = value.is_object() ? "NSDictionary" : "NSArray";
                plist_dict_set_item(object, "$class", plist_new_uid(classReference(name)));
                return index;
            }
            default:
                return std::nullopt;
        }
    }

    Plist objects_;
    std::vector<std::pair<std::string, uint64_t>> classes_;
};

// Parses the data, checks that it has the outer form of a keyed archive and decodes the object
// under "root". The result holds copies, so it stays valid after the parsed tree is freed on
// return.
std::optional<Json> unarchive(const plat::Data& data) {
    if (data.empty() || data.size() > kMaxArchiveSize) return std::nullopt;
    plist_t parsed = nullptr;
    // The size limit above ensures that the length fits in 32 bits. If parsing fails, `parsed`
    // stays null and the type check below rejects it.
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &parsed);
    Plist root(parsed);
    if (plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
    plist_t archiver = plist_dict_get_item(root.get(), "$archiver");
    plist_t objects = plist_dict_get_item(root.get(), "$objects");
    plist_t top = plist_dict_get_item(root.get(), "$top");
    if (plist_get_node_type(archiver) != PLIST_STRING ||
        plist_string_val_compare(archiver, "NSKeyedArchiver") != 0 ||
        plist_get_node_type(objects) != PLIST_ARRAY || plist_get_node_type(top) != PLIST_DICT)
        return std::nullopt;
    return Unarchiver(objects).decode(plist_dict_get_item(top, "root"), 0);
}

}  // namespace

VLMLegacyKeychainItem::VLMLegacyKeychainItem(std::string identifier, std::optional<std::string> accessGroup)
    : identifier_(std::move(identifier)), accessGroup_(std::move(accessGroup)) {
    // The query is kept as a member because removeData deletes by it later.
    genericPasswordQuery.generic = identifier_;
    genericPasswordQuery.accessGroup = accessGroup_;
    plat::KeychainItem found;
    if (plat::Keychain::find(genericPasswordQuery, &found) == plat::KeychainStatus::Success)
        keychainItemData = std::move(found);
    else
        setDefaults();
}

// Fills the copy in memory with just the identifier and the access group; the keychain is not
// touched.
void VLMLegacyKeychainItem::setDefaults() {
    plat::KeychainItem item;
    item.generic = identifier_;
    if (accessGroup_) item.accessGroup = *accessGroup_;
    keychainItemData = std::move(item);
}

bool VLMLegacyKeychainItem::storeData(const Json& object) {
    auto data = Archiver().archive(object);
    // A value that cannot be archived, such as one nested too deeply, leaves the stored item as it
    // was.
    if (!data) return false;
    return setObject(*data, Attribute::Data);
}

std::optional<Json> VLMLegacyKeychainItem::readData() const {
    if (!keychainItemData || keychainItemData->data.empty()) return std::nullopt;
    return unarchive(keychainItemData->data);
}

std::optional<plat::Data> VLMLegacyKeychainItem::objectForKey(Attribute key) const {
    if (!keychainItemData) return std::nullopt;
    const plat::KeychainItem& item = *keychainItemData;
    switch (key) {
        case Attribute::Account:
            return item.account;
        case Attribute::Service:
            return item.service;
        case Attribute::Generic:
            return item.generic;
        case Attribute::AccessGroup:
            return item.accessGroup;
        case Attribute::Data:
            return item.data;
    }
    return std::nullopt;
}

bool VLMLegacyKeychainItem::setObject(const std::optional<plat::Data>& object, Attribute key) {
    if (!object) return false;
    // An unchanged value costs no keychain write. After removeData the left side is empty and
    // `object` is not, so the call goes on to write.
    if (objectForKey(key) == object) return true;
    // Must come before the reference below is taken, as removeData may have emptied the copy.
    if (!keychainItemData) setDefaults();
    plat::KeychainItem& item = *keychainItemData;
    switch (key) {
        case Attribute::Account:
            item.account = *object;
            break;
        case Attribute::Service:
            item.service = *object;
            break;
        case Attribute::Generic:
            item.generic = *object;
            break;
        case Attribute::AccessGroup:
            item.accessGroup = *object;
            break;
        case Attribute::Data:
            item.data = *object;
            break;
    }
    return writeToKeychain();
}

// Updates the item if the keychain has one with these attributes, otherwise adds it. The copy must
// be set, which setObject sees to before calling.
bool VLMLegacyKeychainItem::writeToKeychain() {
    const plat::KeychainItem& item = *keychainItemData;
    plat::KeychainQuery existing{.service = item.service, .account = item.account, .generic = item.generic};
    // An empty group is left out of the query, which then is not limited to one group, instead of
    // being matched as a name.
    if (!item.accessGroup.empty()) existing.accessGroup = item.accessGroup;
    if (plat::Keychain::find(existing) == plat::KeychainStatus::Success) {
        // Only the data and the generic attribute are passed on; the other attributes served to
        // find the item.
        auto status = plat::Keychain::update(existing, item.data, item.generic);
        if (status != plat::KeychainStatus::Success) {
            LOG_ERROR("VLMLegacyKeychainItem::writeToKeychain - SecItemUpdate error {}",
                      static_cast<int>(status));
            return false;
        }
        return true;
    }
    auto status = plat::Keychain::add(item);
    if (status != plat::KeychainStatus::Success) {
        LOG_ERROR("VLMLegacyKeychainItem::writeToKeychain - SecItemAdd error {}", static_cast<int>(status));
        return false;
    }
    return true;
}

void VLMLegacyKeychainItem::resetKeychainItem() {
    if (keychainItemData) {
        const plat::KeychainItem& item = *keychainItemData;
        plat::KeychainQuery query{.service = item.service, .account = item.account, .generic = item.generic};
        if (!item.accessGroup.empty()) query.accessGroup = item.accessGroup;
        auto status = plat::Keychain::remove(query);
        // An item that was never written is no error here. Other failures are only logged, and the
        // copy goes back to the defaults in either case.
        if (status != plat::KeychainStatus::Success && status != plat::KeychainStatus::ItemNotFound)
            LOG_ERROR(
                "VLMLegacyKeychainItem::resetKeychainItem - problem deleting current dictionary with error "
                "{}",
                static_cast<int>(status));
    }
    setDefaults();
}

bool VLMLegacyKeychainItem::removeData() {
    auto status = plat::Keychain::remove(genericPasswordQuery);
    // Cleared before the status is checked, so the old data is no longer readable through this
    // object even when the deletion fails.
    keychainItemData.reset();
    if (status != plat::KeychainStatus::Success && status != plat::KeychainStatus::ItemNotFound) {
        LOG_ERROR("VLMLegacyKeychainItem::removeData - SecItemDelete error {}", static_cast<int>(status));
        return false;
    }
    return true;
}
