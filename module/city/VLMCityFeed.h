#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Callback.h"
#include "platform/core/Json.h"
#include "platform/text/Date.h"

// What every city feed shares: one GET of the feed's path through the web-service client, from the
// URL cache only or as a normal load, ending exactly once on the main loop. The getters keep no cache
// of their own; a cached answer is the last one an earlier normal load accepted.

// The decoded JSON answer; nothing when the request failed (no network, HTTP error, nothing cached
// for a cache-only load) or the body is no JSON.
using VLMFeedAnswer = plat::OnceCallback<void(std::optional<plat::Json> answer)>;

// Policy 3 (the URL cache's answer only) when `fromCache`, else 0 (a normal load).
plat::CachePolicy vlm_feedCachePolicy(bool fromCache);

// Whether an answer holds a value its feed can show.
using VLMFeedCheck = std::function<bool(const plat::Json& answer)>;

// Main loop only. An answer of a normal load enters the URL cache only once it is read as JSON that
// passes `valid` (when given): a refused one, even one that overtakes another load of the feed, never
// takes the last good answer's place, so a later launch from the cache shows the last good values.
void vlm_getFeed(const std::string& path, bool fromCache, VLMHttpType httpType, VLMFeedAnswer done,
                 VLMFeedCheck valid = nullptr);

// Whether `object` is a JSON object with at least one of `keys` holding a value.
bool vlm_hasAnyMember(const plat::Json& object, std::initializer_list<const char*> keys);

// What a member a getter reads must hold to count as a value of its feed. The accessors read any
// kind (0 or nothing for the wrong one); these decide whether the answer may replace the last good one.
enum class VLMFieldKind {
    Text,    // a text, or a finite number (read as its text)
    Number,  // a finite number, or a text that reads wholly as one
    Amount,  // a Number that is not negative: a price cannot be
    Object,
    Array,
};
struct VLMField {
    const char* key;
    VLMFieldKind kind;
};
// Whether each of `fields` that `object` holds is of its kind. An absent or null member reads as no
// value and passes; a value of another kind, an infinite or impossible number does not.
bool vlm_fieldsHold(const plat::Json& object, std::initializer_list<VLMField> fields);
// vlm_fieldsHold for every element of `array` that is an object (the others are read as nothing).
bool vlm_elementsHold(const plat::Json& array, std::initializer_list<VLMField> fields);
// vlm_elementsHold for the member `key` of `object` when it is an array.
bool vlm_listHolds(const plat::Json& object, const char* key, std::initializer_list<VLMField> fields);

// The same fetch, with the answer read by `parse`, which gives nothing for an answer of the wrong
// shape, and `typed`, which refuses one whose values are of the wrong kind. A parsed answer goes to
// `store` while `getter` exists; then `done` gets it, or nothing after a failure or an answer of the
// wrong shape (which store nothing).
template <class Getter, class Parsed, class Store>
void vlm_updateFeed(const std::string& path, bool fromCache, VLMHttpType httpType,
                    std::optional<Parsed> (*parse)(const plat::Json&), bool (*typed)(const plat::Json&),
                    std::weak_ptr<Getter> getter, Store store,
                    std::type_identity_t<plat::OnceCallback<void(std::optional<Parsed>)>> done) {
    vlm_getFeed(
        path, fromCache, httpType,
        [parse, typed, getter = std::move(getter), store = std::move(store),
         done = std::move(done)](std::optional<plat::Json> answer) mutable {
            std::optional<Parsed> parsed;
            if (answer && typed(*answer)) parsed = parse(*answer);
            if (auto self = getter.lock(); self && parsed) store(*self, *parsed);
            std::move(done)(std::move(parsed));
        },
        [parse, typed](const plat::Json& answer) { return typed(answer) && parse(answer).has_value(); });
}

// One model per element of `array` that is an object, in order.
template <class Model>
std::vector<Model> vlm_modelsFromObjects(const plat::Json& array, Model (*make)(const plat::Json&)) {
    std::vector<Model> models;
    for (const auto& element : array)
        if (element.is_object()) models.push_back(make(element));
    return models;
}

// One model per element of `array`, objects or not (the accessors read nothing from the others).
template <class Model>
std::vector<Model> vlm_modelsFromElements(const plat::Json& array, Model (*make)(const plat::Json&)) {
    std::vector<Model> models;
    for (const auto& element : array) models.push_back(make(element));
    return models;
}

// Oldest first; entries without a date after all dated ones, each group keeping its order.
template <class Model>
void vlm_sortOldestFirst(std::vector<Model>& models, std::optional<plat::Date> Model::*date) {
    std::stable_sort(models.begin(), models.end(), [date](const Model& a, const Model& b) {
        if (!(a.*date)) return false;
        if (!(b.*date)) return true;
        return *(a.*date) < *(b.*date);
    });
}
