/*
 * Fetches the radio catalogue and keeps it in memory for the screens and the player. Each update
 * method but updateRadioDicWithRadioId builds a path and sends it through fetch; modelsOf turns
 * the reply into models, which replace the stored list before the caller's block runs. Request
 * callbacks reach the store through sharedInstance() rather than a captured pointer. Radio lists
 * and radioDic_ are separate: a fetched list does not fill the dictionary that userName and
 * albumName read, so a radio has to be recorded there first.
 */
#include "module/fm/VLMFmDataGetter.h"

#include "module/common/SafeDictionary.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/Url.h"

namespace {

// The "data" array of a reply; nothing when the reply has none, so the old list stays.
template <class Model>
std::optional<std::vector<Model>> modelsOf(const plat::ResponseObject& object) {
    const auto* answer = std::get_if<plat::Json>(&object);
    if (!answer) return std::nullopt;
    // An empty array is still a usable reply: it gives an empty list, which replaces the old one.
    auto data = vlm_safeArrayForKey(*answer, "data");
    if (!data) return std::nullopt;
    std::vector<Model> models;
    models.reserve(data->size());
    for (const auto& element : *data) models.push_back(Model::fromJson(element));
    return models;
}

// One GET of the catalogue over the plain base URL; `done` runs once either way.
void fetch(const std::string& path, std::function<void(const plat::ResponseObject*)> done) {
    // `done` gets null for a failed request. Otherwise the pointer refers to the handler's own
    // argument, so it must be used during the call and not kept.
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.URLString = path, .requestType = VLMRequestType::JSON, .httpType = VLMHttpType::Plain},
        [done](const auto&, const plat::ResponseObject& object) { done(&object); },
        [done](const auto&, const auto&) { done(nullptr); });
}

// Begins with "?", so it goes directly after a path without a query: 2 and 20 give
// "?pageIndex=2&pageCount=20". The numbers are sent as given, without a range check.
std::string page(std::ptrdiff_t pageIndex, std::ptrdiff_t pageCount) {
    return "?pageIndex=" + std::to_string(pageIndex) + "&pageCount=" + std::to_string(pageCount);
}

}  // namespace

VLMFmDataGetter& VLMFmDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMFmDataGetter>();
}

// `list` is a pointer to member that names which of the three lists the reply replaces, so one
// body serves them all. When two requests for the same list overlap, the reply arriving last
// decides its content.
void VLMFmDataGetter::fetchRadios(const std::string& path,
                                  std::optional<std::vector<VLMFMRadioInfo>> VLMFmDataGetter::*list,
                                  Block block) {
    ASSERT_MAIN_THREAD();
    fetch(path, [list, block](const plat::ResponseObject* object) {
        if (object) {
            if (auto radios = modelsOf<VLMFMRadioInfo>(*object))
                VLMFmDataGetter::sharedInstance().*list = std::move(radios);
        }
        // Runs after the store, so the block reads the new list; after a failure or an unusable
        // reply it reads the old one. An empty block is allowed.
        if (block) block();
    });
}

void VLMFmDataGetter::updateKessicBlock(Block block) {
    fetchRadios("api/radio/kessmontnese", &VLMFmDataGetter::kessicList_, std::move(block));
}

// A page replaces the list and is not appended: after page 2 arrives, page 1 is gone from
// reBangList(). A caller that shows several pages has to gather them itself.
void VLMFmDataGetter::updateReBangWithPageIndex(std::ptrdiff_t pageIndex, std::ptrdiff_t pageCount,
                                                Block block) {
    fetchRadios("api/radio/hottest" + page(pageIndex, pageCount), &VLMFmDataGetter::reBangList_,
                std::move(block));
}

void VLMFmDataGetter::updateYouXuanWithPageIndex(std::ptrdiff_t pageIndex, std::ptrdiff_t pageCount,
                                                 Block block) {
    fetchRadios("api/radio/selected" + page(pageIndex, pageCount), &VLMFmDataGetter::youXuanList_,
                std::move(block));
}

void VLMFmDataGetter::updateItemWithRadioId(const std::string& radioId, std::ptrdiff_t pageIndex,
                                            std::ptrdiff_t pageCount, Block block) {
    ASSERT_MAIN_THREAD();
    // The id comes from the server: one path segment, never a way out of the path.
    fetch("api/radio/" + plat::Url::encodePathSegment(radioId) + page(pageIndex, pageCount),
          [radioId, block](const plat::ResponseObject* object) {
              if (object) {
                  // Stored under the id as the caller gave it, not its encoded form, so
                  // itemsForRadio finds it with the same text. The page replaces the radio's
                  // earlier episodes.
                  if (auto items = modelsOf<VLMFMItemInfo>(*object))
                      VLMFmDataGetter::sharedInstance().itemDic_[radioId] = std::move(*items);
              }
              if (block) block();
          });
}

// The block runs before this returns, unlike those of the requests. A radio recorded earlier under
// the same id is overwritten.
void VLMFmDataGetter::updateRadioDicWithRadioId(const std::string& radioId, const VLMFMRadioInfo& radioInfo,
                                                Block block) {
    ASSERT_MAIN_THREAD();
    radioDic_[radioId] = radioInfo;
    if (block) block();
}

// A missing id gives "" just as an empty one does. Nothing comes back for an unrecorded radio, and
// also for a recorded one whose reply had no user name.
std::optional<std::string> VLMFmDataGetter::userName(const std::optional<std::string>& radioId) const {
    if (!radioId || radioId->empty()) return std::string();
    auto it = radioDic_.find(*radioId);
    if (it == radioDic_.end()) return std::nullopt;
    return it->second.userName;
}

std::optional<std::string> VLMFmDataGetter::albumName(const std::optional<std::string>& radioId) const {
    if (!radioId || radioId->empty()) return std::string();
    auto it = radioDic_.find(*radioId);
    if (it == radioDic_.end()) return std::nullopt;
    return it->second.name;
}

// The pointer leads into itemDic_, and the next reply for that radio replaces the episodes behind
// it. Copy the list to keep it, as the player does.
const std::vector<VLMFMItemInfo>* VLMFmDataGetter::itemsForRadio(
    const std::optional<std::string>& radioId) const {
    if (!radioId) return nullptr;
    auto it = itemDic_.find(*radioId);
    return it == itemDic_.end() ? nullptr : &it->second;
}
