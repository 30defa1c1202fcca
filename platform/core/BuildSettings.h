#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace plat {

// The settings of the build: hosts, the probe address, the portal host table, service keys. Defaults
// come from the build (resources/settings/defaults.json); the JSON object in the file named by
// PREFIX_SETTINGS (see BuildInfo) names a JSON file that overrides any member. No key, password or host is a
// constant in the code.
//
// A member of the override file whose kind is wrong for its setting is reported once ("setting X is
// not a text") and left out, so the build's value stays. Readers never throw: a value of another kind
// gives the reader's fallback, reported once per setting.
class BuildSettings {
public:
    static BuildSettings& shared();

    // Reads the defaults and the override file again (tests change PREFIX_SETTINGS).
    void reload();
    // The member, or null when neither the defaults nor the override file has it.
    const Json& value(const std::string& key) const;
    std::string string(const std::string& key, const std::string& fallback = "") const;
    bool boolean(const std::string& key, bool fallback = false) const;
    std::int64_t integer(const std::string& key, std::int64_t fallback = 0) const;
    std::vector<std::string> strings(const std::string& key) const;
    // Sets one member in this process only (tests).
    void set(const std::string& key, Json value);
    const Json& all() const { return values_; }
    // Why the override file was not applied, if it was not.
    const std::string& loadProblem() const { return loadProblem_; }
    // Every member of the override file that was left out, and why, as reported.
    const std::vector<std::string>& ignoredSettings() const { return ignored_; }

    BuildSettings();

private:
    void apply(const std::string& key, Json value);
    void reportIgnored(const std::string& name, const Json& wrong, const char* wanted, const char* outcome);
    void reportWrongKind(const std::string& key, const char* expected) const;

    Json values_;
    Json defaults_;
    std::string loadProblem_;
    std::vector<std::string> ignored_;
    mutable std::mutex reportedMutex_;
    mutable std::set<std::string> reported_;
};

}  // namespace plat
