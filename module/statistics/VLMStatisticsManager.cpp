/*
 * Runs two independent pipelines, one for connection events and one for tile clicks. A connection
 * event waits in pendingEvents under its type until addEvent() files it in the current batch,
 * whose JSON text is saved in the user defaults; pushEvents() later empties that store and sends
 * each batch. Tile clicks gather in metroStatObject, endMetro() hands them to the resource manager
 * as a file, and pushMetro() uploads the archive read back from there. The methods that change
 * this state expect the main thread.
 */
#include "module/statistics/VLMStatisticsManager.h"

#include <algorithm>

#include "module/common/VLMSettingConfig.h"
#include "module/resources/VLMResourceManager.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/UserDefaults.h"

namespace {

constexpr const char* kEventsPath = "api/feedback/app";
constexpr const char* kMetroPath = "api/feedback/operations";
constexpr const char* kKeyPattern = "yyyy-MM-dd HH:mm:ss Z";

}  // namespace

VLMStatisticsManager& VLMStatisticsManager::sharedManager() {
    return plat::sharedInstance<VLMStatisticsManager>();
}

std::string VLMStatisticsManager::keyForDate(plat::Date date) {
    // The constructor parses stored keys with this same pattern and zone, so the two must change
    // together. Keys resolve to whole seconds.
    return plat::formatDate(date, kKeyPattern, plat::TimeZone::utc());
}

VLMStatisticsManager::VLMStatisticsManager() {
    auto stored = plat::UserDefaults::standard().dictionaryForKey(kVLMStatKey);
    if (!stored || !stored->is_object()) return;
    savedStats = *stored;
    if (savedStats.size() <= kMaximumStoredBatches) return;
    // Keep the oldest batches: the newest are dropped first, and so is any key that names no date.
    std::vector<std::pair<std::optional<plat::Date>, std::string>> keys;
    for (const auto& [key, value] : savedStats.items())
        keys.emplace_back(plat::parseDate(key, kKeyPattern, plat::TimeZone::utc()), key);
    // Sorts the keys to drop to the front: those without a date first, then the dated ones from
    // newest to oldest.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        if (!a.first || !b.first) return !a.first && b.first;
        return *a.first > *b.first;
    });
    // The size check above keeps this subtraction from wrapping around. With three batches over
    // the limit, the first three sorted keys are erased.
    for (std::size_t i = 0; i < keys.size() - kMaximumStoredBatches; ++i) savedStats.erase(keys[i].second);
    sync();
}

bool VLMStatisticsManager::statisticsAllowed() {
    return VLMSettingConfig::getBoolValueForSettingKey(kVLMSettingKeyStatSend, true);
}

// --- Connection events -----------------------------------------------------------------------------

VLMEventObjectPtr VLMStatisticsManager::createEventWithType(const std::string& type) {
    ASSERT_MAIN_THREAD();
    auto event = std::make_shared<VLMEventObject>();
    event->type = type;
    // One pending event per type: a second one takes the place of the first, which lives on only
    // through pointers held elsewhere.
    pendingEvents[type] = event;
    return event;
}

VLMEventObjectPtr VLMStatisticsManager::getEventForType(const std::string& type) {
    ASSERT_MAIN_THREAD();
    auto it = pendingEvents.find(type);
    return it == pendingEvents.end() ? nullptr : it->second;
}

std::vector<VLMEventObjectPtr> VLMStatisticsManager::getAllPendingEvents() {
    ASSERT_MAIN_THREAD();
    std::vector<VLMEventObjectPtr> events;
    for (const auto& [type, event] : pendingEvents) events.push_back(event);
    return events;
}

void VLMStatisticsManager::addEvent(const VLMEventObjectPtr& event) {
    ASSERT_MAIN_THREAD();
    if (!event || !event->type) return;
    if (!statisticObject) statisticObject = std::make_shared<VLMStatisticObject>();
    // Removes whatever is pending under this type, even if it is a different object from the one
    // being filed.
    pendingEvents.erase(*event->type);
    statisticObject->logs.push_back(event);
    // The creation date is fixed for the batch, so each added event rewrites the same entry with
    // the longer text. If serialising fails, the previous text stays.
    if (auto text = statisticObject->toJSON()) savedStats[keyForDate(statisticObject->creationDate)] = *text;
    sync();
}

void VLMStatisticsManager::sync() {
    ASSERT_MAIN_THREAD();
    // A null record is not written, so it cannot replace what is already stored.
    if (savedStats.is_null()) return;
    auto& defaults = plat::UserDefaults::standard();
    defaults.setObject(savedStats, kVLMStatKey);
    defaults.synchronize();
}

void VLMStatisticsManager::pushEvents() {
    ASSERT_MAIN_THREAD();
    std::vector<std::string> batches;
    {
        std::lock_guard guard(lock_);
        for (const auto& [key, value] : savedStats.items())
            if (value.is_string()) batches.push_back(value.get<std::string>());
        // The store is emptied before anything is sent, so a batch is not picked up by a second
        // push. Dropping the current batch makes the next addEvent() start one with a new key.
        savedStats = plat::Json::object();
        sync();
        statisticObject.reset();
    }
    // Checked only after emptying, so events gathered while sending is disallowed are discarded,
    // not held back.
    if (!statisticsAllowed()) return;
    for (const auto& text : batches) {
        if (text.empty()) continue;
        // Parsing runs without exceptions and reports failure as a discarded value; text that
        // fails the nesting check gets the same value, so one test covers both.
        plat::Json batch = plat::jsonNestingWithin(text) ? plat::Json::parse(text, nullptr, false)
                                                         : plat::Json(plat::Json::value_t::discarded);
        // A text that is not JSON decodes to nothing: its request goes without a body.
        if (batch.is_discarded()) batch = plat::Json();
        VLMWebserviceManagerV2::sharedInstance().requestWithMethod({.method = VLMRequestMethod::POST,
                                                                    .URLString = kEventsPath,
                                                                    .parameters = batch,
                                                                    .requestType = VLMRequestType::JSON,
                                                                    .httpType = VLMHttpType::TLS},
                                                                   nullptr, nullptr);
    }
}

// --- Tile clicks -----------------------------------------------------------------------------------

void VLMStatisticsManager::startMetro() {
    ASSERT_MAIN_THREAD();
    // A non-empty file holds clicks saved earlier; they are offered for upload before new ones are
    // gathered.
    if (VLMResourceManager::sharedManager().stateFileSize() > 0) pushMetro();
    if (!metroStatObject) metroStatObject = std::make_shared<VLMMetroStatObject>();
}

void VLMStatisticsManager::addMetroEvent(const VLMMetroEventObject& event) {
    ASSERT_MAIN_THREAD();
    if (!metroStatObject) metroStatObject = std::make_shared<VLMMetroStatObject>();
    metroStatObject->addEvent(event);
    // The limit itself is still allowed; the click after it triggers the upload. endMetro() goes
    // first because pushMetro() sends the saved archive, not the clicks in memory.
    if (metroStatObject->events.size() > kMaximumMetroEvents) {
        endMetro();
        pushMetro();
    }
}

void VLMStatisticsManager::endMetro() {
    ASSERT_MAIN_THREAD();
    if (!metroStatObject) return;
    metroStatObject->end = plat::Date::now();
    // The batch stays in memory after saving; it is replaced only when an upload completes.
    VLMResourceManager::sharedManager().createStatFile(metroStatObject->toJSON());
}

void VLMStatisticsManager::pushMetro() {
    ASSERT_MAIN_THREAD();
    // The first push is not held back, since lastPushDate is set only on completion. An elapsed
    // time exactly equal to the interval still counts as too soon.
    if (lastPushDate && plat::Date::now().timeIntervalSinceDate(*lastPushDate) <= kMetroPushInterval) return;
    auto& resources = VLMResourceManager::sharedManager();
    if (!statisticsAllowed()) {
        resources.deleteStatZipFile();
        return;
    }
    auto archive = resources.readStatZipFile();
    if (!archive) return;
    // The request must not keep the manager alive; if it is gone when the answer comes, nothing is
    // touched.
    std::weak_ptr<VLMStatisticsManager> weak = weak_from_this();
    // Runs for success and failure alike: either way a new batch starts, the archive is deleted
    // and the interval begins again.
    auto completed = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->metroStatObject = std::make_shared<VLMMetroStatObject>();
        VLMResourceManager::sharedManager().deleteStatZipFile();
        self->lastPushDate = plat::Date::now();
    };
    // The form callback owns the archive's bytes, so they outlast this call.
    VLMWebserviceManagerV2::sharedInstance().POST(
        kMetroPath, plat::Json(),
        [archive = std::move(*archive)](plat::MultipartFormData& form) {
            form.appendPart(archive, "file", "stat.zip", "application/zip");
        },
        VLMRequestType::Form, VLMResponseType::JSON, VLMHttpType::TLS,
        [completed](const auto&, const auto&) { completed(); },
        [completed](const auto&, const auto&) { completed(); });
}
