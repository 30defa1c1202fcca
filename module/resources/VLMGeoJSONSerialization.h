#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "module/resources/VLMWiFiInfo.h"
#include "platform/core/Json.h"

// The hotspot data file (a GeoJSON FeatureCollection of points) as hotspot entries, in feature order.
// A feature whose geometry, coordinates (fewer than two numbers) or properties have another shape is
// skipped. A missing or non-text "Name" or "Address" reads as the localized "unknow".
class VLMGeoJSONSerialization {
public:
    // Empty without a "features" array.
    static std::vector<VLMWiFiInfo> wifiEntityFromFeatureCollection(const plat::Json& featureCollection);
    // The same entries read straight from the JSON text without building the document; empty when the
    // text is not valid JSON (UTF-8 included) or a value in it, used or not, nests deeper than
    // plat::kMaxJsonDepth (`isJSON`, when given, tells which).
    static std::vector<VLMWiFiInfo> wifiEntityFromFeatureCollectionText(std::string_view text,
                                                                        bool* isJSON = nullptr);
    // The entries of a stored file, read as the text above. Nothing when the file cannot be read or is
    // not UTF-8 text; an empty list when it is text but not JSON (`isJSON` is then false).
    static std::optional<std::vector<VLMWiFiInfo>> wifiEntityFromFeatureCollectionFile(
        const std::filesystem::path& file, bool* isJSON = nullptr);
};
