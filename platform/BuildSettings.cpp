/*
 * Keeps one JSON object of settings: the defaults built into the program, with the members of an
 * optional override file laid over them. The typed getters all read through value() and give their
 * fallback, or an empty list, when the member is missing or has another type. A problem with the
 * override file is logged and leaves the defaults in force.
 */
#include "platform/BuildSettings.h"

#include <cstdlib>

#include "platform/BuildInfo.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/SharedInstance.h"

namespace plat {

BuildSettings& BuildSettings::shared() { return sharedInstance<BuildSettings>(); }

BuildSettings::BuildSettings() { reload(); }

void BuildSettings::reload() {
    // With exceptions off, bad text gives a discarded value, which the next test turns into an
    // empty object.
    values_ = Json::parse(buildinfo::defaultSettingsJson(), nullptr, false);
    if (!values_.is_object()) values_ = Json::object();
    loadProblem_.clear();
    const char* file = std::getenv("VELMORA_SETTINGS");
    if (!file || !*file) return;
    auto text = readFile(file);
    if (!text) {
        loadProblem_ = std::string("cannot read settings file ") + file;
    } else {
        Json overrides = Json::parse(*text, nullptr, false);
        if (!overrides.is_object()) {
            loadProblem_ = std::string("settings file is not a JSON object: ") + file;
        } else {
            // Replaces whole top-level members: an override {"a":{"x":3}} over {"a":{"x":1,"y":2}}
            // leaves "a" without "y".
            for (auto& [key, v] : overrides.items()) values_[key] = v;
        }
    }
    if (!loadProblem_.empty()) LOG_ERROR("BuildSettings: {}; using the defaults of the build", loadProblem_);
}

const Json& BuildSettings::value(const std::string& key) const {
    // The result is a reference, so a missing key needs a null that outlives the call.
    static const Json null;
    auto it = values_.find(key);
    return it == values_.end() ? null : *it;
}

std::string BuildSettings::string(const std::string& key, const std::string& fallback) const {
    const Json& v = value(key);
    return v.is_string() ? v.get<std::string>() : fallback;
}

bool BuildSettings::boolean(const std::string& key, bool fallback) const {
    const Json& v = value(key);
    return v.is_boolean() ? v.get<bool>() : fallback;
}

std::vector<std::string> BuildSettings::strings(const std::string& key) const {
    std::vector<std::string> out;
    const Json& v = value(key);
    if (!v.is_array()) return out;
    for (const auto& item : v)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

void BuildSettings::set(const std::string& key, Json v) { values_[key] = std::move(v); }

}  // namespace plat
