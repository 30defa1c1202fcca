/*
 * Asks two outside ad networks for one creative each and turns their JSON answers into plain
 * structs. Each getter builds its parameters with a static function, sends them through a newly
 * created session manager, and passes a JSON object on to the matching fromJson. A transport
 * failure or an answer of another shape reaches the caller as nothing. The parsers are lenient
 * instead: a missing member just leaves its field unset, so callers have to check the single
 * fields.
 */
#include "module/advertising/VLMAdNetworkClients.h"

#include <memory>

#include "module/common/SafeDictionary.h"
#include "module/common/ValueConversion.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/MainThread.h"
#include "platform/graphics/Screen.h"
#include "platform/net/HttpClient.h"
#include "platform/system/Device.h"

namespace {

// The address the networks are told instead of the device's own.
std::string fixedIPAddress() {
    return plat::BuildSettings::shared().string("adDeviceIPAddress", "10.0.0.1");
}

// The first element of an array member, as the array's own first element.
std::optional<plat::Json> firstElement(const plat::Json& value, const std::string& key) {
    auto array = vlm_safeArrayForKey(value, key);
    // An empty array counts like a missing one, which also keeps front() from being called on an
    // empty container.
    if (!array || array->empty()) return std::nullopt;
    return array->front();
}

// A member that is a string, or an array whose first string counts.
std::optional<std::string> firstString(const plat::Json& value, const std::string& key) {
    // For [5, "a", "b"] the result is "a". An array without strings gives nothing and does not
    // fall through to the plain string read below.
    if (auto array = vlm_safeArrayForKey(value, key)) {
        for (const auto& element : *array)
            if (element.is_string()) return element.get<std::string>();
        return std::nullopt;
    }
    return vlm_safeStringForKey(value, key);
}

// Both networks answer JSON, whatever type they declare.
std::shared_ptr<plat::HttpSessionManager> makeManager() {
    auto manager = plat::HttpSessionManager::create();
    auto json = plat::JsonResponseSerializer::create();
    // With no list of accepted types left, a JSON body labelled as text or HTML still gets parsed.
    json->acceptableContentTypes.reset();
    manager->responseSerializer = json;
    return manager;
}

}  // namespace

ZamplusInfo ZamplusInfo::fromJson(const plat::Json& answer) {
    ZamplusInfo info;
    // Read before the slot is looked at, so the status code and message survive an answer that
    // carries no slot.
    info.code = vlm_safeIntForKey(answer, "code");
    info.message = vlm_safeStringForKey(answer, "message");
    info.request_id = vlm_safeStringForKey(answer, "request_id");
    auto slot = firstElement(answer, "slot");
    if (!slot) return info;
    info.slot_id = vlm_safeStringForKey(*slot, "slot_id");
    info.ad_id = vlm_safeStringForKey(*slot, "ad_id");
    // The slot's "url" is itself an object, and the creative's address is the "url" member inside
    // it, so the same key is read at two levels.
    if (auto creative = vlm_safeDictionaryForKey(*slot, "url")) {
        info.url = vlm_safeStringForKey(*creative, "url");
        info.clk = vlm_safeStringForKey(*creative, "clk");
        info.imp_mon = vlm_safeStringForKey(*creative, "imp_mon");
        info.clk_mon = vlm_safeStringForKey(*creative, "clk_mon");
    }
    return info;
}

AdinallInfo AdinallInfo::fromJson(const plat::Json& answer) {
    AdinallInfo info;
    // These two sit at the top of the answer and are kept even when "ads" is missing or empty.
    info.adId = vlm_safeStringForKey(answer, "adId");
    info.adnum = vlm_safeStringForKey(answer, "adnum");
    auto ad = firstElement(answer, "ads");
    if (!ad) return info;
    // Only the front element counts here, and it is passed through getStringValue; imgtracking
    // below goes through firstString instead, which skips elements that are not strings and also
    // accepts a bare string.
    if (auto list = vlm_safeArrayForKey(*ad, "thclkurl"); list && !list->empty())
        info.thclkurl = getStringValue(list->front());
    if (auto list = vlm_safeArrayForKey(*ad, "clickurl"); list && !list->empty())
        info.clickurl = getStringValue(list->front());
    info.admt = vlm_safeIntForKey(*ad, "admt");
    info.imgtracking = firstString(*ad, "imgtracking");
    info.displaytitle = vlm_safeStringForKey(*ad, "displaytitle");
    info.displaytext = vlm_safeStringForKey(*ad, "displaytext");
    info.imgurl = vlm_safeStringForKey(*ad, "imgurl");
    info.adct = vlm_safeIntForKey(*ad, "adct");
    return info;
}

plat::Json VLMZamplusDataGetter::constructParamsWithSlotId(const std::optional<std::string>& slotId,
                                                           const std::optional<std::string>& requestId) {
    auto& device = plat::Device::current();
    plat::Json slot = plat::Json::object();
    // An absent id leaves the key out altogether instead of sending a null or an empty string. The
    // same goes for request_id below.
    if (slotId) slot["slot_id"] = *slotId;
    slot["screenwidth"] = 0;
    slot["screenheight"] = 0;
    slot["insert"] = {{"width", 0}, {"height", 0}, {"material_type", 1}};
    slot["banner"] = {{"width", 0}, {"height", 0}, {"material_type", 1}};
    plat::Json params = plat::Json::object();
    if (requestId) params["request_id"] = *requestId;
    // Json::array states that this is a list with one element; a bare braced list would leave it
    // to the JSON library to decide between an array, an object and a plain copy of the slot.
    params["slot"] = plat::Json::array({slot});
    // Each inner pair starts with a string, so the braces build an object. A third value in one of
    // the pairs would turn the whole block into an array.
    params["device"] = {{"imei", ""},
                        {"idfa", ""},
                        {"ip", fixedIPAddress()},
                        {"ua", "Safari"},
                        {"language", "zh"},
                        {"brand", "iPhone"},
                        {"model", device.model()},
                        {"os", device.systemName()},
                        {"osv", device.systemVersion()},
                        {"conn_type", 1},
                        {"packname", "Velmora"},
                        {"lat", 0},
                        {"lon", 0},
                        {"MMC", ""},
                        {"MNC", ""}};
    return params;
}

void VLMZamplusDataGetter::getZamplusDataForSlot(const std::optional<std::string>& slotId,
                                                 const std::optional<std::string>& requestId,
                                                 Callback callback) {
    ASSERT_MAIN_THREAD();
    auto manager = makeManager();
    auto serializer = plat::JsonRequestSerializer::create();
    // Ten seconds counted from this request. VLMAdvertiseManager starts its own ten-second timer
    // before it asks for the list, so for a splash that timer is due first, and this limit matters
    // to other callers.
    serializer->timeoutInterval = plat::Seconds(kTimeout);
    manager->requestSerializer = serializer;
    // The success and the failure handler both need the callback, which can run only once, so they
    // share it through a pointer. Whichever handler fires consumes it.
    auto done = std::make_shared<Callback>(std::move(callback));
    manager->POST(
        plat::BuildSettings::shared().string("zamplusURL"), constructParamsWithSlotId(slotId, requestId),
        [done](const auto&, const plat::ResponseObject& object) {
            // The response object is a variant: get_if gives null when it holds something other
            // than JSON. The is_object test then turns away arrays and bare values, which fromJson
            // is not meant to read.
            const auto* answer = std::get_if<plat::Json>(&object);
            if (answer && answer->is_object())
                std::move (*done)(ZamplusInfo::fromJson(*answer));
            else
                std::move (*done)(std::nullopt);
        },
        [done](const auto&, const auto&, const auto&) { std::move (*done)(std::nullopt); });
}

plat::Json VLMAdinallDataGetter::constructParamsWithAdId(const std::optional<std::string>& adId) {
    plat::Json params = plat::Json::object();
    // Left out when absent, like the ids of the other network.
    if (adId) params["adid"] = *adId;
    params["adtype"] = "3";
    params["width"] = 720;
    params["height"] = 1280;
    params["pkgname"] = plat::BuildSettings::shared().string("bundleIdentifier");
    // The client encodes every value once; these stay raw here.
    params["appname"] = "Velmora";
    params["ua"] = "Safari";
    params["os"] = 1;
    params["osv"] = plat::Device::current().systemVersion();
    params["carrier"] = "";
    params["conn"] = "";
    params["ip"] = fixedIPAddress();
    // The cast drops any fraction: a scale of 3.0 is sent as 3, and one of 2.6 would be sent as 2.
    // The screen width and height below are cut the same way.
    params["density"] = static_cast<int>(plat::Screen::scale());
    params["brand"] = "apple";
    params["model"] = "";
    params["uuid"] = "";
    params["mac"] = "";
    params["lon"] = "0";
    params["lat"] = "0";
    params["pw"] = static_cast<int>(plat::Screen::bounds().width());
    params["ph"] = static_cast<int>(plat::Screen::bounds().height());
    params["devicetype"] = 1;
    return params;
}

// The parameters travel in the query string of a GET. No request serializer or time limit is set
// here, so a splash relies on VLMAdvertiseManager's timer to bound the wait.
void VLMAdinallDataGetter::getAdinallDataForAdId(const std::optional<std::string>& adId, Callback callback) {
    ASSERT_MAIN_THREAD();
    auto manager = makeManager();
    // Shared by both handlers for the same reason as in the POST above: one callback, consumed by
    // the handler that fires.
    auto done = std::make_shared<Callback>(std::move(callback));
    manager->GET(
        plat::BuildSettings::shared().string("adinallURL"), constructParamsWithAdId(adId),
        [done](const auto&, const plat::ResponseObject& object) {
            const auto* answer = std::get_if<plat::Json>(&object);
            if (answer && answer->is_object())
                std::move (*done)(AdinallInfo::fromJson(*answer));
            else
                std::move (*done)(std::nullopt);
        },
        [done](const auto&, const auto&, const auto&) { std::move (*done)(std::nullopt); });
}
