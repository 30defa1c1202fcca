/*
 * Loads a hotspot file whole and walks its "features" array once, turning each usable feature into
 * one list entry. simdjson's get() returns an error code, so a true condition here means failure.
 * A file that cannot be read, or has no such array, gives an empty list. A feature without an
 * object geometry, two leading numeric coordinates and object properties is skipped.
 */
#include "bench/HotspotSimdjsonWalk.h"

#include <simdjson.h>

#include <string>

#include "platform/text/Localization.h"

namespace od = simdjson::ondemand;

namespace {

bool readId(od::value value, plat::Json& id) {
    od::json_type type;
    if (value.type().get(type)) return false;
    switch (type) {
        case od::json_type::number: {
            od::number number;
            if (value.get_number().get(number)) return false;
            // simdjson reports uint64 only for integers above the int64 range, so an id of 5 takes
            // the int64 branch.
            if (number.is_uint64())
                id = number.get_uint64();
            else if (number.is_int64())
                id = number.get_int64();
            else
                id = number.get_double();
            return true;
        }
        case od::json_type::string: {
            std::string_view text;
            if (value.get_string().get(text)) return false;
            id = std::string(text);
            return true;
        }
        default:
            // Other types, null among them, leave id as it was and still count as read.
            return true;
    }
}

bool readText(od::object& properties, const char* key, const std::string& unknown, std::string& out) {
    std::string_view text;
    // A missing member, a null or a non-string all end in the placeholder text.
    if (properties[key].get_string().get(text)) {
        out = unknown;
    } else {
        out.assign(text.data(), text.size());
    }
    return true;
}

}  // namespace

std::vector<VLMWiFiInfo> simdjsonWalkHotspotFile(const std::filesystem::path& path) {
    // Its buffers are reused by the next call, so calls must not overlap and strings are copied
    // out.
    static od::parser parser;
    std::vector<VLMWiFiInfo> list;
    simdjson::padded_string text;
    if (simdjson::padded_string::load(path.string()).get(text)) return list;
    od::document doc;
    od::array features;
    if (parser.iterate(text).get(doc) || doc["features"].get_array().get(features)) return list;
    const std::string unknown = plat::localized("unknow");
    for (auto element : features) {
        od::object feature;
        od::object geometry;
        od::array coordinates;
        if (element.get_object().get(feature) || feature["geometry"].get_object().get(geometry) ||
            geometry["coordinates"].get_array().get(coordinates))
            continue;
        double position[2];
        int count = 0;
        for (auto coordinate : coordinates) {
            // The count is tested first, so [114.1, 22.5, 8] stops at 8 without writing past
            // position.
            if (count == 2 || coordinate.get_double().get(position[count])) break;
            ++count;
        }
        od::object properties;
        if (count < 2 || feature["properties"].get_object().get(properties)) continue;
        VLMWiFiInfo& info = list.emplace_back();
        info.longitude = position[0];
        info.latitude = position[1];
        od::value id;
        if (!properties["Id"].get(id)) readId(id, info.indentifier);
        readText(properties, "Name", unknown, info.name);
        readText(properties, "Address", unknown, info.address);
    }
    return list;
}

std::string simdjsonKernels() {
    return "first stage " + simdjson::get_active_implementation()->name() +
           " (chosen at run time), On-Demand " + simdjson::builtin_implementation()->name() +
           " (built in for the compile flags)";
}
