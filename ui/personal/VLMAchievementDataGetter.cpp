/*
 * Fetches the three usage figures with one request and keeps them in the shared instance, where
 * screens read them directly. A successful answer is split by key, each part goes through feedData
 * into a new object, and then `done` reports the outcome.
 */
#include "ui/personal/VLMAchievementDataGetter.h"

#include "module/common/SafeDictionary.h"
#include "module/common/ValueConversion.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"

VLMAchievementDataGetter& VLMAchievementDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMAchievementDataGetter>();
}

void VLMAchievementDataGetter::feedData(const plat::Json& data, VLMAchievementInfo& info) {
    info.name = vlm_safeStringForKey(data, "name");
    info.value = vlm_safeIntForKey(data, "value");
    info.percentRank = vlm_safeDoubleForKey(data, "percentRank");
}

void VLMAchievementDataGetter::update(std::function<void(bool)> done) {
    ASSERT_MAIN_THREAD();
    // The callback holds a bare `this`, so the getter must still exist when the answer arrives.
    VLMWebserviceManagerV2::sharedInstance().GET(
        kPath, VLMHttpType::TLS,
        [this, done](const auto&, const plat::ResponseObject& object) {
            const plat::Json* answer = std::get_if<plat::Json>(&object);
            if (!answer || !answer->is_object()) {
                if (done) done(false);
                return;
            }
            const std::pair<const char*, VLMAchievementInfoPtr*> figures[] = {
                {"onlineDays", &onlineDays},
                {"onlineDuration", &onlineDuration},
                {"downloadOctets", &downloadOctets}};
            for (const auto& [key, property] : figures) {
                auto data = vlm_safeDictionaryForKey(*answer, key);
                // A figure absent from the answer keeps its earlier value, and the update still
                // counts as successful.
                if (!data) continue;
                // A new object each time, so anyone holding the previous pointer keeps unchanged
                // values.
                auto info = std::make_shared<VLMAchievementInfo>();
                feedData(*data, *info);
                *property = info;
            }
            if (done) done(true);
        },
        [done](const auto&, const auto&) {
            if (done) done(false);
        });
}
