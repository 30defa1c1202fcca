// The hotspot file's text reader against the reader of a document parsed by the JSON library: both
// accept the same texts and, where they do, give the same hotspots.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "module/resources/VLMGeoJSONSerialization.h"
#include "platform/core/JsonDepth.h"

namespace {

bool sameCoordinate(double a, double b) {
    return a == b || (a != a && b != b);  // NaN cannot come from JSON, but an overflow may give inf
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool isJSON = false;
    const auto streamed = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(text, &isJSON);
    if (!isJSON && !streamed.empty()) std::abort();

    const plat::Json document = plat::Json::parse(text, nullptr, false);
    // The JSON library also skips a byte order mark, stops at a zero byte and reads values nested
    // beyond the limit.
    const bool sameRules = text.substr(0, 3) != "\xEF\xBB\xBF" && text.find('\0') == std::string_view::npos &&
                           plat::jsonNestingWithin(text);
    if (sameRules && document.is_discarded() == isJSON) std::abort();
    if (document.is_discarded() || !isJSON) return 0;
    const auto read = VLMGeoJSONSerialization::wifiEntityFromFeatureCollection(document);
    if (read.size() != streamed.size()) std::abort();
    for (std::size_t i = 0; i < read.size(); ++i) {
        const VLMWiFiInfo& a = streamed[i];
        const VLMWiFiInfo& b = read[i];
        if (a.name != b.name || a.address != b.address || a.indentifier.dump() != b.indentifier.dump() ||
            !sameCoordinate(a.latitude, b.latitude) || !sameCoordinate(a.longitude, b.longitude))
            std::abort();
    }
    return 0;
}
