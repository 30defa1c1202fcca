/*
 * Builds the catalogue's radios and episodes from single JSON elements, field by field. No field
 * is required, so an incomplete element still gives a model, and whoever uses it has to check for
 * the values it needs.
 */
#include "module/fm/VLMFmModels.h"

#include "module/common/SafeDictionary.h"

VLMFMRadioInfo VLMFMRadioInfo::fromJson(const plat::Json& element) {
    VLMFMRadioInfo radio;
    radio.radioId = vlm_safeStringForKey(element, "id");
    radio.name = vlm_safeStringForKey(element, "name");
    radio.band = vlm_safeStringForKey(element, "band");
    radio.userId = vlm_safeStringForKey(element, "userId");
    radio.userName = vlm_safeStringForKey(element, "userName");
    radio.userThumb = vlm_safeStringForKey(element, "userThumb");
    radio.cover = vlm_safeStringForKey(element, "cover");
    radio.coverThumb = vlm_safeStringForKey(element, "coverThumb");
    // Counts are kept as text like the other fields; code that calculates with them has to convert
    // them first.
    radio.audioCount = vlm_safeStringForKey(element, "audioCount");
    radio.favCount = vlm_safeStringForKey(element, "favCount");
    // A tag without a usable name is skipped: [{"name": "a"}, {}, {"name": "b"}] gives "a" and
    // "b".
    if (auto tags = vlm_safeArrayForKey(element, "tags")) {
        for (const auto& tag : *tags)
            if (auto name = vlm_safeStringForKey(tag, "name")) radio.tagStrArr.push_back(*name);
    }
    return radio;
}

VLMFMItemInfo VLMFMItemInfo::fromJson(const plat::Json& element) {
    VLMFMItemInfo item;
    item.itemId = vlm_safeStringForKey(element, "id");
    item.radioId = vlm_safeStringForKey(element, "radioId");
    item.name = vlm_safeStringForKey(element, "name");
    item.href = vlm_safeStringForKey(element, "href");
    item.desc = vlm_safeStringForKey(element, "description");
    item.duration = vlm_safeStringForKey(element, "duration");
    item.createDate = vlm_safeStringForKey(element, "createDate");
    item.cover = vlm_safeStringForKey(element, "cover");
    item.coverThumb = vlm_safeStringForKey(element, "coverThumb");
    item.url = vlm_safeStringForKey(element, "url");
    // The player streams this address alone; an episode that has only `url` becomes current but
    // does not play.
    item.urlLow = vlm_safeStringForKey(element, "urlLow");
    return item;
}
