/*
 * Fetches promotions over TLS and keeps the active ones. update() parses the list answer into
 * models, filters them by status, stores the result in the shared getter and only then runs the
 * callback. The picture paths are not stored but handed straight to the caller. Callbacks may be
 * empty, so they are tested before each call: calling an empty std::function throws.
 */
#include "module/promotions/VLMPromotionDataGetter.h"

#include "module/common/SafeDictionary.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/Url.h"

namespace {

// Sets only the path and the TLS type; the request's other settings keep their defaults.
VLMWebserviceManagerV2::TaskPtr get(const std::string& path, VLMWebserviceManagerV2::Success success,
                                    VLMWebserviceManagerV2::Failure failure) {
    return VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.URLString = path, .httpType = VLMHttpType::TLS}, std::move(success), std::move(failure));
}

}  // namespace

VLMPromotionDataGetter& VLMPromotionDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMPromotionDataGetter>();
}

void VLMPromotionDataGetter::update(std::function<void()> callback) {
    ASSERT_MAIN_THREAD();
    get(
        "api/activities/promotions?deviceOs=iOS",
        [callback](const auto&, const plat::ResponseObject& object) {
            // Stored below even when it stays empty, so a successful answer without a "data" array
            // replaces the old list with an empty one. Only the failure handler leaves the old
            // list alone.
            std::vector<VLMPromotionModel> promotions;
            if (const auto* answer = std::get_if<plat::Json>(&object)) {
                if (auto data = vlm_safeArrayForKey(*answer, "data")) {
                    for (const auto& element : *data) {
                        auto model = VLMPromotionModel::fromJson(element);
                        // Decided by the status text alone; `begin` and `end` are not compared
                        // with the current time.
                        if (model.currentStatus() == VLMPromotionStatus::Active)
                            promotions.push_back(std::move(model));
                    }
                }
            }
            // Stored before the callback runs, so the callback can read the new list through
            // promotions().
            VLMPromotionDataGetter::sharedInstance().setPromotions(std::move(promotions));
            if (callback) callback();
        },
        [callback](const auto&, const auto&) {
            if (callback) callback();
        });
}

void VLMPromotionDataGetter::getPromotionDetail(const std::string& pid, std::function<void()> callback) {
    get(
        "api/activities/promotions/" + plat::Url::encodePathSegment(pid),
        [callback](const auto&, const auto&) {
            if (callback) callback();
        },
        [callback](const auto&, const auto&) {
            if (callback) callback();
        });
}

void VLMPromotionDataGetter::getPromotionImageURLs(
    const std::string& pid, std::function<void(std::optional<std::vector<std::string>>)> callback) {
    // The id comes from the server: one path segment, never a way out of the path.
    const std::string segment = plat::Url::encodePathSegment(pid);
    get(
        "api/activities/promotions/" + segment + "/images",
        [callback, segment](const auto&, const plat::ResponseObject& object) {
            // Unlike the promotion list, this answer is the array itself, without a "data" member
            // around it.
            const auto* answer = std::get_if<plat::Json>(&object);
            if (!answer || !answer->is_array()) {
                if (callback) callback(std::nullopt);
                return;
            }
            // Elements without an "id" are left out and the rest keep their order. Promotion "7"
            // with pictures "a" and "b" gives "api/activities/promotions/7/images/a", then the
            // same path ending in "b".
            std::vector<std::string> paths;
            for (const auto& element : *answer)
                if (auto id = vlm_safeStringForKey(element, "id"))
                    paths.push_back("api/activities/promotions/" + segment + "/images/" +
                                    plat::Url::encodePathSegment(*id));
            if (!callback) return;
            // An empty list is turned into nothing, so a callback that gets a list can count on at
            // least one path.
            if (paths.empty())
                callback(std::nullopt);
            else
                callback(std::move(paths));
        },
        [callback](const auto&, const auto&) {
            if (callback) callback(std::nullopt);
        });
}
