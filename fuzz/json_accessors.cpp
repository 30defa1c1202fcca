// The tolerant accessors and conversions over any JSON a server may send, read as the HTTP client
// reads an answer, and the date reading of the wire formats. Text the client does not decode is tried
// as a JSON string, as a server's bare text would be.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "module/common/DateFormatting.h"
#include "module/common/SafeDictionary.h"
#include "module/common/ValueConversion.h"
#include "platform/net/HttpClient.h"
#include "platform/text/Date.h"

namespace {

constexpr std::string_view kWirePatterns[] = {
    "yyyy-MM-dd'T'HH:mm:ss.SSSZ",
    "yyyy-MM-dd HH:mm:ss",
    "yyyy-MM-dd HH:mm:ss Z",
};

// A date read with a pattern must write back and read again to within the millisecond the written
// form keeps.
void checkDate(std::string_view text) {
    for (std::string_view pattern : kWirePatterns) {
        for (plat::TimeZone zone : {plat::TimeZone::utc(), plat::TimeZone::fixed(8 * 3600)}) {
            auto date = plat::parseDate(text, pattern, zone);
            if (!date) continue;
            if (!std::isfinite(date->timeIntervalSince1970())) std::abort();
            const std::string written = plat::formatDate(*date, pattern, zone);
            if (written.empty()) continue;  // a zone pushed it out of the years that can be written
            auto again = plat::parseDate(written, pattern, zone);
            if (!again) std::abort();
            const double step = pattern.find('S') != std::string_view::npos ? 0.001 : 1.0;
            if (std::fabs(again->timeIntervalSince1970() - date->timeIntervalSince1970()) >= step + 1e-6)
                std::abort();
        }
    }
    dateFromStandardString(text);
    dateFromShortStandardString(text);
}

void convert(const plat::Json& value) {
    getDoubleValue(value);
    getIntValue(value);
    getBoolValue(value, true);
    auto text = getStringValue(value);
    getDateValue(value);
    if (text) {
        checkDate(*text);
        if (value.is_string() && *text != value.get<std::string>()) std::abort();
    }
}

void readMembers(const plat::Json& value, const std::string& key) {
    auto object = vlm_safeObjectForKey(value, key);
    auto text = vlm_safeStringForKey(value, key);
    vlm_safeIntForKey(value, key);
    vlm_safeDoubleForKey(value, key);
    vlm_safeBoolForKey(value, key, false);
    vlm_safeDateForKey(value, key);
    auto dictionary = vlm_safeDictionaryForKey(value, key);
    auto array = vlm_safeArrayForKey(value, key);
    if (object.has_value() != (value.is_object() && value.contains(key))) std::abort();
    if (dictionary && !dictionary->is_object()) std::abort();
    if (array && !array->is_array()) std::abort();
    if (text && !object) std::abort();
}

// Every member and element, a few levels down (the work stays linear in the input).
void walk(const plat::Json& value, int depth) {
    convert(value);
    readMembers(value, "");
    readMembers(value, "result");
    if (depth > 8) return;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            readMembers(value, it.key());
            walk(it.value(), depth + 1);
        }
    } else if (value.is_array()) {
        for (const auto& element : value) walk(element, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto serializer = plat::JsonResponseSerializer::create();
    static const plat::HttpResponse response = [] {
        plat::HttpResponse r;
        r.statusCode = 200;
        r.headers.set("Content-Type", "application/json");
        return r;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<plat::Error> error;
    plat::ResponseObject answer = serializer->responseObject(response, text, error);
    plat::Json value = std::holds_alternative<plat::Json>(answer) ? std::move(std::get<plat::Json>(answer))
                                                                  : plat::Json(text);
    walk(value, 0);
    checkDate(text);
    return 0;
}
