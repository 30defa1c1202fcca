// The advertisement answers as the HTTP client decodes them: the operator's list, both outside
// networks' answers and the promotions list, with the address check every opened or fetched address
// passes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "module/advertising/VLMAdNetworkClients.h"
#include "module/advertising/VLMAdvertise.h"
#include "module/promotions/VLMPromotionModel.h"
#include "platform/net/HttpClient.h"

namespace {

// Holds the text check and the URL parser to the same verdict: an address vlm_isWebAddress accepts
// must also parse, with a scheme of exactly http or https, or the run aborts. An absent or refused
// address passes.
void checkAddress(const std::optional<std::string>& address) {
    if (!address) return;
    if (vlm_isWebAddress(*address)) {
        auto url = plat::Url::parse(*address);
        if (!url || (url->scheme() != "http" && url->scheme() != "https")) std::abort();
    }
}

void readAnswer(const plat::Json& value) {
    // Parsed once and kept for all runs; it is the list address each element is read against.
    static const plat::Url listURL = *plat::Url::parse("https://ws.velmora.test/ads/?spot=x&client=");
    if (value.is_array()) {
        for (const auto& element : value) {
            const VLMAdvertise ad = VLMAdvertise::fromJson(element, listURL);
            checkAddress(ad.url);
            checkAddress(ad.href);
            for (const auto& address : ad.trackUrls) checkAddress(address);
            for (const auto& address : ad.trackClickUrls) checkAddress(address);
            // Resolved addresses are absolute.
            if (ad.url && !plat::Url::parse(*ad.url)) std::abort();
            // Called only to run the status code on whatever the element held; the result is
            // dropped.
            VLMPromotionModel::fromJson(element).currentStatus();
        }
    }
    // From here the whole value, array or not, goes to the remaining readers, so each also meets
    // shapes meant for another.
    const ZamplusInfo zamplus = ZamplusInfo::fromJson(value);
    checkAddress(zamplus.url);
    checkAddress(zamplus.clk);
    checkAddress(zamplus.imp_mon);
    checkAddress(zamplus.clk_mon);
    const AdinallInfo adinall = AdinallInfo::fromJson(value);
    checkAddress(adinall.imgurl);
    checkAddress(adinall.clickurl);
    checkAddress(adinall.imgtracking);
    checkAddress(adinall.thclkurl);
    const VLMPromotionModel promotion = VLMPromotionModel::fromJson(value);
    promotion.pidText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto serializer = plat::JsonResponseSerializer::create();
    // The status and content type stay fixed, so only the body varies between runs.
    static const plat::HttpResponse response = [] {
        plat::HttpResponse r;
        r.statusCode = 200;
        r.headers.set("Content-Type", "application/json");
        return r;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<plat::Error> error;
    const plat::ResponseObject answer = serializer->responseObject(response, text, error);
    if (const auto* value = std::get_if<plat::Json>(&answer)) readAnswer(*value);
    // The raw input is checked as an address too, so address text reaches the check without having
    // to be valid JSON first.
    checkAddress(text);
    return 0;
}
