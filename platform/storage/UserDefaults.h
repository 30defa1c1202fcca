#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Data.h"
#include "platform/core/Json.h"

namespace plat {

// The standard user defaults: typed values under text keys, kept in one JSON file
// (Paths::userDefaultsFile()) that is rewritten atomically after every change. Reads come from memory.
// Readers convert like the platform does: a number read as text gives its decimal text, a text read as
// an integer gives its leading number; a value of another kind gives 0, false or nothing.
// A damaged file is moved aside and reported, never overwritten; the defaults then start empty. A file
// that cannot be read (no permission) is reported as such and left alone: changes stay in memory.
class UserDefaults {
public:
    static UserDefaults& standard();

    // The value, or nothing when the key is absent. Bytes set by setData come back as a binary value.
    std::optional<Json> objectForKey(const std::string& key) const;
    // A text, or a number's decimal text (booleans "1" and "0").
    std::optional<std::string> stringForKey(const std::string& key) const;
    // A number (fractions truncated, booleans 0 and 1) or a text's leading integer; else 0.
    std::int64_t integerForKey(const std::string& key) const;
    // A number or a text's leading number; else 0.
    double doubleForKey(const std::string& key) const;
    // A number other than 0, or a text beginning with Y, y, T, t or 1-9 (after blanks, sign and zeros).
    bool boolForKey(const std::string& key) const;
    // Bytes stored with setData only.
    std::optional<Data> dataForKey(const std::string& key) const;
    std::optional<Json> dictionaryForKey(const std::string& key) const;
    std::optional<Json> arrayForKey(const std::string& key) const;

    // Setting null removes the key, as setting nil does on the platform. A binary value is stored as
    // bytes; binary values nested inside an object or array cannot be kept and are refused.
    void setObject(const Json& value, const std::string& key);
    void setString(const std::string& value, const std::string& key);
    void setInteger(std::int64_t value, const std::string& key);
    void setDouble(double value, const std::string& key);
    void setBool(bool value, const std::string& key);
    void setData(const Data& bytes, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Writes what an earlier change could not write. True when the file holds every change.
    bool synchronize();

    UserDefaults();

private:
    void loadLocked();
    bool writeLocked();
    void changedLocked();
    const Json* findLocked(const std::string& key) const;

    mutable std::mutex mutex_;
    Json values_ = Json::object();  // data values are held as binary
    bool dirty_ = false;            // the file lacks a change
    bool blocked_ = false;          // the file could not be read, or was damaged and could not be moved aside
};

}  // namespace plat
