/*
 * Keeps keyed JSON values in memory under one mutex and mirrors them to a file. The constructor
 * loads the file; after that, getters look only at memory, and an accepted change rewrites the
 * whole file before the lock is released. The typed setters go through setObject, which refuses
 * what JSON text cannot carry, while the typed getters convert on the way out and leave the stored
 * value alone. A failed write keeps the change in memory and marks it as pending for a later
 * retry. Methods ending in Locked need the caller to hold the mutex, which is not recursive.
 */
#include "platform/storage/UserDefaults.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "platform/core/Files.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/StoredFile.h"
#include "platform/text/Crypto.h"
#include "platform/text/TextValue.h"

namespace plat {
namespace fs = std::filesystem;
namespace {

// On disk: {"values": {key: JSON value}, "data": {key: base64 bytes}}. Bytes live apart so that no
// JSON value set by a caller can be mistaken for them.
constexpr const char* kValues = "values";
constexpr const char* kData = "data";

// JSON text cannot carry bytes nested in other values, nor NaN or infinities.
bool storableInside(const Json& value) {
    // Bytes are refused at any depth here; setObject lets a top-level binary value through without
    // asking this function.
    if (value.is_binary()) return false;
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured())
        for (const auto& item : value)
            if (!storableInside(item)) return false;
    return true;
}

// Casting a double outside the int64 range is undefined, so such values are clamped first. The
// bound is 2^63, because the largest int64, 2^63 - 1, has no exact double; hence >= rather than >.
// 1e19 gives the maximum and -2.7 gives -2.
std::int64_t integerOf(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);  // truncates toward zero
}

// Builds the in-memory form: plain values first, then the decoded bytes merged in as binary.
// Either section may be absent. The first unacceptable item fails the whole file, with the reason
// in problem, so the caller never starts from part of one.
std::optional<Json> parseFile(const std::string& text, std::string& problem) {
    // Checked on the raw text, before the parser builds a tree from it.
    if (!jsonNestingWithin(text)) {
        problem = fmt::format("nested deeper than {} levels or holding more than {} values", kMaxJsonDepth,
                              kMaxJsonValues);
        return std::nullopt;
    }
    // With exceptions off, invalid JSON yields a discarded value, which is not an object, so the
    // next test covers bad syntax as well as a wrong top-level type.
    Json file = Json::parse(text, nullptr, false);
    if (!file.is_object()) {
        problem = "not a JSON object";
        return std::nullopt;
    }
    Json values = Json::object();
    if (auto it = file.find(kValues); it != file.end()) {
        if (!it->is_object()) {
            problem = "\"values\" is not an object";
            return std::nullopt;
        }
        values = *it;
    }
    if (auto it = file.find(kData); it != file.end()) {
        if (!it->is_object()) {
            problem = "\"data\" is not an object";
            return std::nullopt;
        }
        for (const auto& [key, encoded] : it->items()) {
            auto bytes = encoded.is_string() ? base64Decode(encoded.get<std::string>()) : std::nullopt;
            if (!bytes) {
                problem = "bytes of a key are not base64";
                return std::nullopt;
            }
            // A key present in both sections ends up with its bytes, since this step runs second.
            values[key] = Json::binary(Json::binary_t::container_type(bytes->begin(), bytes->end()));
        }
    }
    return values;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    return sharedInstance<UserDefaults>();
}

UserDefaults::UserDefaults() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

// Any outcome but a successful parse leaves values_ empty. blocked_ then separates the cases where
// the file must not be replaced from those where a new one may be written: no file yet, or a
// damaged one moved aside.
void UserDefaults::loadLocked() {
    values_ = Json::object();
    const fs::path path = Paths::userDefaultsFile();
    removeStaleTempFiles(path.parent_path());
    const auto contents = stored::read(path, "UserDefaults");
    if (contents.state == stored::Contents::State::Missing) return;
    if (contents.state == stored::Contents::State::Unreadable) {
        // What it holds may be fine: it must survive until it can be read again.
        blocked_ = true;
        return;
    }
    std::string problem;
    std::optional<Json> values = parseFile(contents.text, problem);
    if (!values) {
        // Never write over a file whose content could not be saved elsewhere.
        blocked_ = !stored::moveDamagedFileAside(path, "UserDefaults", problem);
        return;
    }
    values_ = std::move(*values);
}

// Splits values_ into the two sections of the file and replaces the file as a whole. False means
// the disk does not hold the current values.
bool UserDefaults::writeLocked() {
    Json values = Json::object();
    Json data = Json::object();
    for (const auto& [key, value] : values_.items()) {
        if (value.is_binary()) {
            const auto& bytes = value.get_binary();
            data[key] = base64Encode(Data(bytes.begin(), bytes.end()));
        } else {
            values[key] = value;
        }
    }
    Json file = Json::object();
    file[kValues] = std::move(values);
    file[kData] = std::move(data);
    const fs::path path = Paths::userDefaultsFile();
    // Nothing resets blocked_ after loading, so a blocked instance refuses each write and its
    // changes stay pending.
    if (blocked_) {
        LOG_ERROR("not writing over {}, which could not be read", path.string());
        return false;
    }
    // The replace handler substitutes invalid UTF-8 in strings, where the default handler would
    // make dump throw. Mode 0600 keeps the file to its owner.
    if (!writeFileAtomically(path, file.dump(2, ' ', false, Json::error_handler_t::replace), 0600)) {
        LOG_ERROR("cannot write {}; the previous file stays", path.string());
        return false;
    }
    return true;
}

// To be called after each edit of values_. As the file is written whole, one success also covers
// earlier changes whose write failed.
void UserDefaults::changedLocked() {
    dirty_ = !writeLocked();
}

// The pointer leads into values_, so it holds only while the mutex is held and the key is not
// removed; the getters copy what they need before returning.
const Json* UserDefaults::findLocked(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &*it;
}

std::optional<Json> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (const Json* v = findLocked(key)) return *v;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const Json* v = findLocked(key);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    if (v->is_boolean()) return std::string(v->get<bool>() ? "1" : "0");
    // Also true for unsigned numbers, so dump handles both kinds of integer.
    if (v->is_number_integer()) return v->dump();
    if (v->is_number_float()) return fmt::format("{}", v->get<double>());
    return std::nullopt;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const Json* v = findLocked(key);
    if (!v) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    // is_number_integer is true for unsigned values too, so they must be handled first. A stored
    // 2^63 would otherwise come out negative; here it gives 2^63 - 1.
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) return integerOf(v->get<double>());
    if (v->is_string()) return integerValue(v->get_ref<const std::string&>());
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const Json* v = findLocked(key);
    if (!v) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    // Integers beyond 2^53 may be rounded to the nearest double.
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) return doubleValue(v->get_ref<const std::string&>());
    return 0;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const Json* v = findLocked(key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    // Compared as a double, so 0.5 is true here although integerForKey gives 0 for it.
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) return boolValue(v->get_ref<const std::string&>());
    return false;
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const Json* v = findLocked(key);
    if (!v || !v->is_binary()) return std::nullopt;
    const auto& bytes = v->get_binary();
    return Data(bytes.begin(), bytes.end());
}

std::optional<Json> UserDefaults::dictionaryForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const Json* v = findLocked(key);
    if (!v || !v->is_object()) return std::nullopt;
    return *v;
}

std::optional<Json> UserDefaults::arrayForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const Json* v = findLocked(key);
    if (!v || !v->is_array()) return std::nullopt;
    return *v;
}

void UserDefaults::setObject(const Json& value, const std::string& key) {
    if (value.is_null()) {
        // Must happen before the lock below is taken: removeObjectForKey locks the same mutex and
        // would deadlock.
        removeObjectForKey(key);
        return;
    }
    if (!value.is_binary() && !storableInside(value)) {
        // Keys may be phone numbers: never logged.
        LOG_ERROR("refused a value that JSON cannot hold (nested bytes, NaN or infinity)");
        return;
    }
    std::lock_guard lock(mutex_);
    values_[key] = value;
    changedLocked();
}

void UserDefaults::setString(const std::string& value, const std::string& key) {
    setObject(Json(value), key);
}
void UserDefaults::setInteger(std::int64_t value, const std::string& key) {
    setObject(Json(value), key);
}
// NaN and infinities are refused in setObject, which leaves any earlier value under the key in
// place.
void UserDefaults::setDouble(double value, const std::string& key) {
    setObject(Json(value), key);
}
void UserDefaults::setBool(bool value, const std::string& key) {
    setObject(Json(value), key);
}

void UserDefaults::setData(const Data& bytes, const std::string& key) {
    setObject(Json::binary(Json::binary_t::container_type(bytes.begin(), bytes.end())), key);
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    // Removing an absent key writes nothing, unless an earlier change is still pending; then the
    // call serves as a retry.
    if (values_.erase(key) == 0 && !dirty_) return;
    changedLocked();
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    // Touches the disk only when a change is pending, so repeated calls are cheap.
    if (dirty_) changedLocked();
    return !dirty_;
}

}  // namespace plat
