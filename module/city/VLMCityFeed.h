#pragma once

#include <algorithm>
#include <functional>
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
// of their own: a cached answer is whatever the URL cache stored from an earlier normal load, which
// stores every complete answer and never one whose transfer failed or was cut short.

// The decoded JSON answer; nothing when the request failed (no network, HTTP error, nothing cached
// for a cache-only load) or the body is no JSON.
using VLMFeedAnswer = plat::OnceCallback<void(std::optional<plat::Json> answer)>;

// Policy 3 (the URL cache's answer only) when `fromCache`, else 0 (a normal load).
plat::CachePolicy vlm_feedCachePolicy(bool fromCache);

// Main loop only.
void vlm_getFeed(const std::string& path, bool fromCache, VLMHttpType httpType, VLMFeedAnswer done);

// The same fetch, with the answer read by `parse`, which reads members tolerantly and gives nothing
// only where the feed keeps what it holds (an answer of another shape). A parsed answer goes to
// `store` while `getter` exists; then `done` gets it, or nothing after a failure or an answer that
// stores nothing.
template <class Getter, class Parsed, class Store>
void vlm_updateFeed(const std::string& path, bool fromCache, VLMHttpType httpType,
                    std::optional<Parsed> (*parse)(const plat::Json&), std::weak_ptr<Getter> getter,
                    Store store, std::type_identity_t<plat::OnceCallback<void(std::optional<Parsed>)>> done) {
    vlm_getFeed(path, fromCache, httpType,
                [parse, getter = std::move(getter), store = std::move(store),
                 done = std::move(done)](std::optional<plat::Json> answer) mutable {
                    std::optional<Parsed> parsed;
                    if (answer) parsed = parse(*answer);
                    if (auto self = getter.lock(); self && parsed) store(*self, *parsed);
                    std::move(done)(std::move(parsed));
                });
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
