// The hotspot file's text reader against the reader of a document parsed by the JSON library: both
// accept the same texts and, where they do, give the same hotspots.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "module/resources/VLMGeoJSONSerialization.h"
#include "platform/core/JsonDepth.h"

namespace {

bool sameCoordinate(double a, double b) {
    return a == b || (a != a && b != b);  // NaN cannot come from JSON, but an overflow may give inf
}

// The members the document reader looks at, by the keys of the containers they stand in ("[]" for
// an array's element); members of containers not listed are all kept.
bool readByTheReader(const std::vector<std::string>& within, const std::string& key) {
    auto is = [&](std::initializer_list<std::string_view> path) {
        return within.size() == path.size() && std::equal(path.begin(), path.end(), within.begin());
    };
    auto oneOf = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), key) != names.end();
    };
    if (is({""})) return key == "features";
    if (is({"", "features", "[]"})) return oneOf({"geometry", "properties", "type"});
    if (is({"", "features", "[]", "geometry"})) return oneOf({"coordinates", "type"});
    if (is({"", "features", "[]", "properties"})) return oneOf({"Id", "Name", "Address", "Status"});
    return true;
}

// The document with only what its reader reads: building and freeing a tree of every member cost
// nine tenths of a run.
plat::Json readDocument(std::string_view text) {
    // By depth, the number of containers open: the key each stands under, whether it is an array, and
    // the last key read in it.
    std::vector<std::string> within;
    std::vector<bool> array;
    std::vector<std::string> lastKey;
    auto keep = [&](int depth, plat::Json::parse_event_t event, plat::Json& parsed) {
        // Depths, not end events, tell where the parser is: no end event comes for a member left out.
        const auto at = static_cast<std::size_t>(depth);
        using Event = plat::Json::parse_event_t;
        if (event == Event::key) {
            within.resize(at);
            lastKey.resize(at + 1);
            lastKey[at] = parsed.get<std::string>();
            return readByTheReader(within, lastKey[at]);
        }
        if (event == Event::object_start || event == Event::array_start) {
            within.resize(at);
            array.resize(at);
            lastKey.resize(at + 1);
            within.push_back(at == 0 ? std::string() : array[at - 1] ? std::string("[]") : lastKey[at]);
            array.push_back(event == Event::array_start);
        }
        return true;
    };
    return plat::Json::parse(text, keep, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool isJSON = false;
    const auto streamed = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(text, &isJSON);
    if (!isJSON && !streamed.empty()) std::abort();
    // Text nested past the limit is refused however valid, so it needs no document to compare with.
    if (!plat::jsonNestingWithin(text, plat::kMaxJsonDepth, std::numeric_limits<std::size_t>::max())) {
        if (isJSON) std::abort();
        return 0;
    }

    const plat::Json document = readDocument(text);
    // The JSON library also skips a byte order mark and stops at a zero byte.
    const bool sameRules = text.substr(0, 3) != "\xEF\xBB\xBF" && text.find('\0') == std::string_view::npos;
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
