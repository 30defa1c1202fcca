/*
 * Turns two JSON feeds, the article categories and the articles, into stored models. update()
 * starts both requests together; their callbacks pass the answers through parseCategories() and
 * parseArticles() and replace `tags` or `articles` only when parsing gave a result. A dispatch
 * group counts the two requests and releases the caller's completion once both have left it. The
 * two results are independent: one can be renewed while the other keeps its old value.
 */
#include "module/portal/VLMShenghuoDataGetter.h"

#include <memory>

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "module/portal/VLMDistrictPaths.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/text/Crypto.h"

namespace {

std::weak_ptr<VLMShenghuoDataGetter> sharedGetter() {
    return plat::sharedInstancePtr<VLMShenghuoDataGetter>();
}

}  // namespace

void VLMArticleImageInfo::fromDictionary(const plat::Json& dictionary) {
    identifier = vlm_safeStringForKey(dictionary, "id");
    ext = vlm_safeStringForKey(dictionary, "ext");
    lastModified = vlm_safeStringForKey(dictionary, "lastModified");
    type = vlm_safeStringForKey(dictionary, "type");
    etag = vlm_safeStringForKey(dictionary, "etag");
}

// Sets every field anew, so a used object keeps nothing of its earlier article: the lists are
// cleared, the location goes back to 0, 0 and the provider's image to null before new values are
// read.
void VLMArticleInfo::fromDictionary(const plat::Json& dictionary) {
    identifier = vlm_safeStringForKey(dictionary, "id");
    category = vlm_safeStringForKey(dictionary, "category");
    title = vlm_safeStringForKey(dictionary, "title");
    summary = vlm_safeStringForKey(dictionary, "summary");
    tags.clear();
    if (const auto list = vlm_safeArrayForKey(dictionary, "tags"))
        for (const auto& tag : *list)
            if (tag.is_string()) tags.push_back(tag.get<std::string>());
    location = {};
    if (const auto place = vlm_safeDictionaryForKey(dictionary, "location"))
        location = {vlm_safeDoubleForKey(*place, "latitude"), vlm_safeDoubleForKey(*place, "longitude")};
    images.clear();
    if (const auto list = vlm_safeArrayForKey(dictionary, "images"))
        for (const auto& element : *list) {
            if (!element.is_object()) continue;
            images.emplace_back().fromDictionary(element);
        }
    const auto provider = vlm_safeDictionaryForKey(dictionary, "provider");
    providerId = provider ? vlm_safeStringForKey(*provider, "id") : std::nullopt;
    providerImage = nullptr;
    if (const auto logo = provider ? vlm_safeObjectForKey(*provider, "logo") : std::nullopt;
        logo && logo->is_string())
        if (const auto bytes = plat::base64Decode(logo->get<std::string>()))
            providerImage = plat::Image::fromData(*bytes);
    href = vlm_safeStringForKey(dictionary, "href");
}

std::optional<std::string> VLMArticleInfo::firstImagePath() const {
    if (images.empty()) return std::nullopt;
    // Article "12" with first picture "a" gives "api/life/articles/12/images/a".
    return "api/life/articles/" + vlm_pathSegment(identifier.value_or("")) + "/images/" +
           vlm_pathSegment(images.front().identifier.value_or(""));
}

VLMShenghuoDataGetter& VLMShenghuoDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMShenghuoDataGetter>();
}

std::optional<VLMShenghuoDataGetter::Tags> VLMShenghuoDataGetter::parseCategories(const plat::Json& answer) {
    // Nothing means that update() keeps the stored tags; an empty array gives an empty map
    // instead, which replaces them.
    if (!answer.is_array()) return std::nullopt;
    Tags tags;
    for (const auto& category : answer) {
        const auto name = vlm_safeStringForKey(category, "name");
        if (!name || name->empty()) continue;
        // Assigning by key lets a later duplicate win: "A" with 1, then "A" with 2, leaves 2.
        tags[*name] = vlm_safeIntForKey(category, "color");
    }
    return tags;
}

std::optional<std::vector<VLMArticleInfo>> VLMShenghuoDataGetter::parseArticles(const plat::Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    std::vector<VLMArticleInfo> list;
    const auto data = vlm_safeArrayForKey(answer, "data");
    // An object without "data" gives an empty list, not nothing, so update() then empties
    // `articles`.
    if (!data) return list;
    for (const auto& element : *data) {
        if (!element.is_object()) continue;
        list.emplace_back().fromDictionary(element);
    }
    return list;
}

void VLMShenghuoDataGetter::update(Completion completion) {
    ASSERT_MAIN_THREAD();
    auto group = plat::DispatchGroup::create();
    group->enter();
    // Captures the group, not `this`: the getter is looked up when the answer arrives, and nothing
    // is stored if it is gone. leave() stands outside the conditions because a path without it
    // would hold back the completion for good.
    vlm_getFeed(kCategoriesPath, false, VLMHttpType::TLS, [group](std::optional<plat::Json> answer) {
        auto self = sharedGetter().lock();
        if (self && answer)
            if (auto parsed = parseCategories(*answer)) self->tags = std::move(*parsed);
        group->leave();
    });
    group->enter();
    vlm_getFeed(kArticlesPath, false, VLMHttpType::TLS, [group](std::optional<plat::Json> answer) {
        auto self = sharedGetter().lock();
        if (self && answer)
            if (auto parsed = parseArticles(*answer)) self->articles = std::move(*parsed);
        group->leave();
    });
    // Set up after both enter() calls, so the group cannot count as finished before the two
    // requests are in it.
    group->notify(plat::bindOnce(std::move(completion)));
}
