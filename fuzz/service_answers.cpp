// Answers of the operator's services and of the route service, and push payloads, as the program
// reads them. The first byte picks the reader ('a' the FM catalogue's radios, 'b' its programmes,
// 'c' a device of the device list, 'd' the device list's JSON text, 'e' the user profile, 'f' the
// user info text, 'g' the web-service login result, 'h' its JSON text, 'i' a walking route, 'j' the
// achievements, 'k' a push payload, 'l' the survey's last site and complaint reasons, 'm' the SMS
// password request's failure, 'n' whether a safety message is set; any other byte by its remainder);
// the rest is the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "app/VLMPushPayload.h"
#include "fuzz/JsonAnswer.h"
#include "module/devices/VLMDeviceObject.h"
#include "module/devices/VLMSafeMessageManager.h"
#include "module/devices/VLMUser.h"
#include "module/devices/VLMUserInfoObject.h"
#include "module/evaluation/VLMEvaluationDataGetter.h"
#include "module/fm/VLMFmModels.h"
#include "module/webservice/VLMLoginResultObject.h"
#include "module/webservice/VLMWSPasswordGetter.h"
#include "platform/net/MapSearch.h"
#include "ui/personal/VLMAchievementDataGetter.h"

namespace {

constexpr unsigned kReaders = 14;

// Readers of a JSON text rather than of a decoded answer.
bool readText(unsigned reader, const std::string& text) {
    switch (reader) {
        case 3:
            VLMDeviceObject::initWithJSON(text);
            return true;
        case 5:
            VLMUserInfoObject::initWithJSON(text);
            return true;
        case 7:
            VLMLoginResultObject::initWithJSON(text);
            return true;
        case 8: {
            plat::RouteSearchResponse response;
            plat::Error error;
            plat::MapSearch::parseRouteAnswer(text, response, error);
            return true;
        }
        case 13:
            // An answer of another media type arrives as its bytes; the JSON reading follows.
            vlm_readSafeMessageSet(plat::ResponseObject(std::in_place_type<plat::Data>, text));
            return false;
        default:
            return false;
    }
}

void readAnswer(unsigned reader, const plat::Json& body) {
    switch (reader) {
        case 0:
            if (body.is_array())
                for (const auto& element : body) VLMFMRadioInfo::fromJson(element);
            VLMFMRadioInfo::fromJson(body);
            break;
        case 1:
            if (body.is_array())
                for (const auto& element : body) VLMFMItemInfo::fromJson(element);
            VLMFMItemInfo::fromJson(body);
            break;
        case 2:
            if (body.is_array())
                for (const auto& element : body) VLMDeviceObject device(element);
            break;
        case 4: {
            VLMUser user;
            user.fromDictionary(body);
            VLMUserInfoObject::initWithJSONData(body);
            break;
        }
        case 6:
            VLMLoginResultObject::initWithJSONData(body);
            break;
        case 9: {
            VLMAchievementInfo info;
            VLMAchievementDataGetter::feedData(body, info);
            break;
        }
        case 10:
            if (auto payload = VLMPushPayload::read(body)) payload->message();
            break;
        case 11:
            vlm_readLastSite(body);
            vlm_readComplainReasons(body);
            break;
        case 12:
            vlm_readPasswordFailureMessage(plat::ResponseObject(std::in_place_type<plat::Json>, body));
            break;
        case 13:
            vlm_readSafeMessageSet(plat::ResponseObject(std::in_place_type<plat::Json>, body));
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned reader = static_cast<std::uint8_t>(data[0] - 'a') % kReaders;
    if (readText(reader, std::string(reinterpret_cast<const char*>(data + 1), size - 1))) return 0;
    return vlm_fuzzJsonAnswer(data, size, 1,
                              [reader](unsigned, const plat::Json& body) { readAnswer(reader, body); });
}
