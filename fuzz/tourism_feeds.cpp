// The district's tourism answers as the HTTP client decodes them. The first byte picks the reader ('a'
// the text categories, 'b' the travel map, 'c' agencies, 'd' hotels, 'e' scenic spots, any other byte by
// its remainder); the rest is the body. An answer gives entries only when it is an object whose "data"
// is an array, one entry per element.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "module/portal/VLMTourDataGetter.h"
#include "platform/net/HttpClient.h"

namespace {

constexpr unsigned kReaders = 5;

void check(bool holds) {
    if (!holds) std::abort();
}

template <class Entries>
void checkCount(const Entries& entries, const plat::Json& body) {
    const bool shaped = body.is_object() && body.contains("data") && body["data"].is_array();
    check(entries.has_value() == shaped);
    if (entries) check(entries->size() == body["data"].size());
}

void read(unsigned reader, const plat::Json& body) {
    switch (reader) {
        case 0:
            checkCount(VLMTourDataGetter::parseTextItems(body), body);
            break;
        case 1:
            checkCount(VLMTourDataGetter::parseImageItems(body), body);
            break;
        case 2:
            checkCount(VLMTourDataGetter::parseAgencyItems(body), body);
            break;
        case 3:
            checkCount(VLMTourDataGetter::parseHotelItems(body), body);
            break;
        default:
            checkCount(VLMTourDataGetter::parseSpotItems(body), body);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const auto serializer = plat::JsonResponseSerializer::create();
    static const plat::HttpResponse response = [] {
        plat::HttpResponse r;
        r.statusCode = 200;
        r.headers.set("Content-Type", "application/json");
        return r;
    }();
    const unsigned reader = static_cast<std::uint8_t>(data[0] - 'a') % kReaders;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::optional<plat::Error> error;
    const plat::ResponseObject answer = serializer->responseObject(response, text, error);
    if (const auto* body = std::get_if<plat::Json>(&answer)) read(reader, *body);
    return 0;
}
