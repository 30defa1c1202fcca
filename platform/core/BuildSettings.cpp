/*
 * Merges the build's default JSON with an optional override file and hands the members out by
 * kind. reload fills defaults_, copies it to values_ and passes the file's members one by one to
 * apply, which checks them against the rule table, or else against the kind of the default, before
 * they replace anything. Readers look in values_ and give their fallback when a member is absent
 * or of another kind. set writes to values_ without that check, so the readers test the kind again
 * themselves.
 */
#include "platform/core/BuildSettings.h"

#include <cstdlib>
#include <utility>

#include "platform/core/BuildInfo.h"
#include "platform/core/Files.h"
#include "platform/core/JsonAccess.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/SharedInstance.h"

namespace plat {
namespace {

// What a value must be to be accepted: fits tests it and expected words it for the reports, so a
// new kind needs a case in both.
enum class Kind { Any, Text, Flag, Number, WholeNumber, TextList, List, HostTable, Object };

struct MemberRule {
    const char* name;
    Kind kind;
};

struct Rule {
    const char* key;
    Kind kind;
    std::vector<MemberRule> members;  // of an object; others are kept as they are
};

// The settings the program reads. Members the table does not name take the kind of their default.
const std::vector<Rule>& rules() {
    // Built on the first call and kept until the process ends, so the pointers ruleFor gives into
    // it stay valid.
    static const std::vector<Rule> table = {
        {"operatorHost", Kind::Text, {}},
        {"operatorTestHost", Kind::Text, {}},
        {"probeURL", Kind::Text, {}},
        {"portalHostTable", Kind::HostTable, {}},
        {"carrierPortalHostPrefix", Kind::Text, {}},
        {"testPortalHost", Kind::Text, {}},
        {"allowTestPortalInvalidCertificate", Kind::Flag, {}},
        {"carrierPasswordHost", Kind::Text, {}},
        {"connectTo", Kind::TextList, {}},
        {"caFiles", Kind::TextList, {}},
        {"financePassPhrase", Kind::Text, {}},
        {"simHotspotCount", Kind::WholeNumber, {}},
        {"statisticsAppKey", Kind::Text, {}},
        {"speedProbePictureURL", Kind::Text, {}},
        {"bundleIdentifier", Kind::Text, {}},
        {"demoAccount", Kind::Object, {{"phone", Kind::Text}, {"password", Kind::Text}}},
        {"answerLimits",
         Kind::Object,
         {{"text", Kind::WholeNumber}, {"image", Kind::WholeNumber}, {"other", Kind::WholeNumber}}},
        {"networkStatus",
         Kind::Object,
         {{"reachability", Kind::Text}, {"ssid", Kind::Text}, {"ip", Kind::Text}}},
        {"location",
         Kind::Object,
         {{"enabled", Kind::Flag},
          {"authorization", Kind::Text},
          {"latitude", Kind::Number},
          {"longitude", Kind::Number},
          {"altitude", Kind::Number},
          {"accuracy", Kind::Number}}},
    };
    return table;
}

const Rule* ruleFor(const std::string& key) {
    for (const auto& rule : rules())
        if (key == rule.key) return &rule;
    return nullptr;
}

// Integers are numbers too, so they are tested first: a default of 3 asks for a whole number, one
// of 3.5 takes any number. A null default accepts anything.
Kind kindOfDefault(const Json& value) {
    if (value.is_string()) return Kind::Text;
    if (value.is_boolean()) return Kind::Flag;
    if (value.is_number_integer()) return Kind::WholeNumber;
    if (value.is_number()) return Kind::Number;
    if (value.is_array()) return Kind::List;
    if (value.is_object()) return Kind::Object;
    return Kind::Any;
}

// A portal host table: rows of [[host, ...], portal kind].
bool isHostTable(const Json& value) {
    if (!value.is_array()) return false;
    for (const auto& row : value) {
        // The size is checked before row[0] and row[1] are read. [["a.example", "b.example"], 2]
        // passes; a bare host in place of the inner list fails the whole table, not just its row.
        if (!row.is_array() || row.size() != 2 || !json::isTextList(row[0]) || !json::isWholeNumber(row[1]))
            return false;
    }
    return true;
}

bool fits(const Json& value, Kind kind) {
    switch (kind) {
        case Kind::Any:
            return true;
        case Kind::Text:
            return value.is_string();
        case Kind::Flag:
            return value.is_boolean();
        case Kind::Number:
            return value.is_number();
        case Kind::WholeNumber:
            return json::isWholeNumber(value);
        case Kind::TextList:
            return json::isTextList(value);
        case Kind::List:
            return value.is_array();
        case Kind::HostTable:
            return isHostTable(value);
        case Kind::Object:
            return value.is_object();
    }
    return false;
}

const char* expected(Kind kind) {
    switch (kind) {
        case Kind::Any:
            return "a value";
        case Kind::Text:
            return "a text";
        case Kind::Flag:
            return "true or false";
        case Kind::Number:
            return "a number";
        case Kind::WholeNumber:
            return "a whole number";
        case Kind::TextList:
            return "a list of texts";
        case Kind::List:
            return "a list";
        case Kind::HostTable:
            return "a list of [[host, ...], portal kind] rows";
        case Kind::Object:
            return "an object";
    }
    return "a value";
}

}  // namespace

BuildSettings& BuildSettings::shared() {
    return sharedInstance<BuildSettings>();
}

BuildSettings::BuildSettings() {
    reload();
}

void BuildSettings::reload() {
    // With exceptions off, a text that does not parse gives a discarded value, which is no object;
    // the settings then start from an empty object.
    defaults_ = Json::parse(buildinfo::defaultSettingsJson(), nullptr, false);
    if (!defaults_.is_object()) defaults_ = Json::object();
    values_ = defaults_;
    loadProblem_.clear();
    ignored_.clear();
    {
        // Forgetting the reported keys lets a setting that is still wrong after the reload be
        // reported again.
        std::lock_guard lock(reportedMutex_);
        reported_.clear();
    }
    const std::string fileName = buildinfo::environment("SETTINGS");
    const char* file = fileName.empty() ? nullptr : fileName.c_str();
    // Without an override file the defaults stand and loadProblem_ stays empty: this is no
    // failure.
    if (!file || !*file) return;
    auto text = readFile(file);
    if (!text) {
        loadProblem_ = std::string("cannot read settings file ") + file;
    } else {
        // A text that jsonNestingWithin refuses is not parsed at all; it becomes null and is
        // reported like any other text that is not an object.
        Json overrides = jsonNestingWithin(*text) ? Json::parse(*text, nullptr, false) : Json();
        if (!overrides.is_object()) {
            loadProblem_ = std::string("settings file is not a JSON object: ") + file;
        } else {
            for (auto& [key, v] : overrides.items()) apply(key, std::move(v));
        }
    }
    // A problem here means apply has not run, so values_ still equals defaults_.
    if (!loadProblem_.empty()) LOG_ERROR("{}; using the defaults of the build", loadProblem_);
}

void BuildSettings::apply(const std::string& key, Json value) {
    const Json* fallback = json::member(defaults_, key);
    const Rule* rule = ruleFor(key);
    // The table goes before the default's kind: connectTo must be a list of texts even if its
    // default is an empty list, which alone would allow any list. A key known to neither is taken
    // as it is.
    const Kind kind = rule ? rule->kind : fallback ? kindOfDefault(*fallback) : Kind::Any;
    if (!fits(value, kind)) {
        reportIgnored(key, value, expected(kind), fallback ? "the build's value is used" : "it is ignored");
        return;
    }
    if (rule && kind == Kind::Object) {
        // Wrong members are dropped one at a time: {"phone": 5, "password": "x"} for demoAccount
        // keeps the password. Members the rule does not name stay unchecked.
        for (const auto& m : rule->members) {
            auto it = value.find(m.name);
            if (it == value.end() || fits(*it, m.kind)) continue;
            // Reported before the erase, which ends the life of *it. The outcome is "ignored"
            // because the object replaces the default as a whole, so the build's member does not
            // come back.
            reportIgnored(key + "." + m.name, *it, expected(m.kind), "it is ignored");
            value.erase(it);
        }
    }
    values_[key] = std::move(value);
}

void BuildSettings::reportIgnored(const std::string& name, const Json& wrong, const char* wanted,
                                  const char* outcome) {
    // Kept as well as logged, so that ignoredSettings() gives the same wording as the log.
    ignored_.push_back(
        fmt::format("setting {} is not {} but {}; {}", name, wanted, json::kindName(wrong), outcome));
    LOG_WARN("{}", ignored_.back());
}

void BuildSettings::reportWrongKind(const std::string& key, const char* wanted) const {
    {
        std::lock_guard lock(reportedMutex_);
        // insert tells whether the key is new; a second read of the same wrong setting ends here.
        // The lock is let go before the logging.
        if (!reported_.insert(key).second) return;
    }
    LOG_WARN("setting {} is not {} but {}; it is not used", key, wanted, json::kindName(value(key)));
}

const Json& BuildSettings::value(const std::string& key) const {
    // Stands in for an absent member so that a reference can be returned. Other results point into
    // values_ and must not be held across reload or set.
    static const Json null;
    const Json* v = json::member(values_, key);
    return v ? *v : null;
}

std::string BuildSettings::string(const std::string& key, const std::string& fallback) const {
    const Json& v = value(key);
    if (v.is_string()) return v.get<std::string>();
    // Null means absent, whether the key is missing or the file says null, so the fallback is
    // given without a report.
    if (!v.is_null()) reportWrongKind(key, expected(Kind::Text));
    return fallback;
}

bool BuildSettings::boolean(const std::string& key, bool fallback) const {
    const Json& v = value(key);
    if (v.is_boolean()) return v.get<bool>();
    if (!v.is_null()) reportWrongKind(key, expected(Kind::Flag));
    return fallback;
}

std::int64_t BuildSettings::integer(const std::string& key, std::int64_t fallback) const {
    const Json& v = value(key);
    if (auto n = json::wholeNumberOf(v)) return *n;
    if (!v.is_null()) reportWrongKind(key, expected(Kind::WholeNumber));
    return fallback;
}

std::vector<std::string> BuildSettings::strings(const std::string& key) const {
    std::vector<std::string> out;
    const Json& v = value(key);
    // All or nothing: one item that is not a text gives an empty list. The check must precede the
    // loop, as get<std::string> throws on other kinds.
    if (!json::isTextList(v)) {
        if (!v.is_null()) reportWrongKind(key, expected(Kind::TextList));
        return out;
    }
    for (const auto& item : v) out.push_back(item.get<std::string>());
    return out;
}

void BuildSettings::set(const std::string& key, Json v) {
    {
        std::lock_guard lock(reportedMutex_);
        // A new value deserves its own report, so an earlier one for this key is forgotten.
        reported_.erase(key);
    }
    values_[key] = std::move(v);
}

}  // namespace plat
