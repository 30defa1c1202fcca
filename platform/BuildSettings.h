#pragma once

#include <string>
#include <vector>

#include "platform/Json.h"

namespace plat {

// The settings of the build: hosts, the probe address, the portal host table, service keys. Defaults
// come from the build (resources/settings/defaults.json); the JSON object in the file named by
// VELMORA_SETTINGS overrides any member. No key, password or host is a constant in the code.
class BuildSettings {
public:
    static BuildSettings& shared();

    // Reads the defaults and the override file again (tests change VELMORA_SETTINGS).
    void reload();
    // The member, or null when neither the defaults nor the override file has it.
    const Json& value(const std::string& key) const;
    std::string string(const std::string& key, const std::string& fallback = "") const;
    bool boolean(const std::string& key, bool fallback = false) const;
    std::vector<std::string> strings(const std::string& key) const;
    // Sets one member in this process only (tests).
    void set(const std::string& key, Json value);
    const Json& all() const { return values_; }
    // Why the override file was not applied, if it was not.
    const std::string& loadProblem() const { return loadProblem_; }

    BuildSettings();

private:
    Json values_;
    std::string loadProblem_;
};

}  // namespace plat
