/*
 * Fetches two lists of activities, all and active, and keeps the last good answer of each in its
 * own field. Both updates hand vlm_updateFeed a path, a parser and a setter; they differ only in
 * these, and both parsers end in parseResponse.
 */
#include "module/portal/VLMDrovankCreativityDataGetter.h"

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "module/portal/VLMDistrictPaths.h"

namespace {

// The feed's parser takes only the answer, so this wrapper supplies the path that the picture
// addresses are built under.
std::optional<std::vector<VLMDVKCreativityInfo>> parseAll(const plat::Json& answer) {
    return VLMDrovankCreativityDataGetter::parseResponse(answer,
                                                         VLMDrovankCreativityDataGetter::kCreativitiesPath);
}

std::optional<std::vector<VLMDVKCreativityInfo>> parseHot(const plat::Json& answer) {
    return VLMDrovankCreativityDataGetter::parseResponse(
        answer, VLMDrovankCreativityDataGetter::kHotCreativitiesPath);
}

}  // namespace

std::shared_ptr<VLMDrovankCreativityDataGetter> VLMDrovankCreativityDataGetter::make() {
    std::shared_ptr<VLMDrovankCreativityDataGetter> getter(new VLMDrovankCreativityDataGetter());
    // self_ has to be filled here, since the constructor cannot know its owner; the updates pass
    // it on as the weak target of their answers.
    getter->self_ = getter;
    return getter;
}

std::optional<std::vector<VLMDVKCreativityInfo>> VLMDrovankCreativityDataGetter::parseResponse(
    const plat::Json& answer, const std::string& path) {
    std::vector<VLMDVKCreativityInfo> list;
    const auto data = vlm_safeArrayForKey(answer, "data");
    // A missing array gives an empty list, not nothing.
    if (!data) return list;
    for (const auto& element : *data) {
        VLMDVKCreativityInfo info;
        info.identity = vlm_safeStringForKey(element, "id");
        info.title = vlm_safeStringForKey(element, "title");
        info.href = vlm_safeStringForKey(element, "href");
        const auto images = vlm_safeArrayForKey(element, "images");
        if (images && !images->empty()) {
            // Only the first picture counts. Activity "7" with picture "3" gives
            // "api/drovank/creativities/7/images/3", or ".../creativities/active/7/images/3" in
            // the hot list.
            const auto imageId = vlm_safeStringForKey((*images)[0], "id");
            info.imageURL = vlm_plainURL(path + "/" + vlm_pathSegment(info.identity.value_or("")) +
                                         "/images/" + vlm_pathSegment(imageId.value_or("")));
        }
        // An element that lacks fields is still listed, with those fields empty.
        list.push_back(std::move(info));
    }
    return list;
}

void VLMDrovankCreativityDataGetter::updateFromCache(bool fromCache, Callback callback) {
    vlm_updateFeed(
        kCreativitiesPath, fromCache, VLMHttpType::TLS, &parseAll, self_,
        [](VLMDrovankCreativityDataGetter& self, const auto& list) { self.creativities = list; },
        std::move(callback));
}

void VLMDrovankCreativityDataGetter::updateHotFromCache(bool fromCache, Callback callback) {
    vlm_updateFeed(
        kHotCreativitiesPath, fromCache, VLMHttpType::TLS, &parseHot, self_,
        [](VLMDrovankCreativityDataGetter& self, const auto& list) { self.hotCreativities = list; },
        std::move(callback));
}
