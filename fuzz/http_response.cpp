// An answer's decoding by the web service's compound serializer (JSON, then image, then raw bytes)
// and by each serializer alone. The first line is the Content-Type header, the second the status
// code, the rest the body.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/JsonDepth.h"
#include "platform/net/HttpClient.h"

namespace {

std::string_view takeLine(std::string_view& input) {
    const auto newline = input.find('\n');
    const std::string_view line = input.substr(0, newline);
    input = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    return line;
}

std::size_t valueCount(const plat::Json& value) {
    std::size_t count = 1;
    if (value.is_structured())
        for (const auto& element : value) count += valueCount(element);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto json = plat::JsonResponseSerializer::create();
    static const auto image = plat::ImageResponseSerializer::create();
    static const auto raw = plat::HttpResponseSerializer::create();
    static const auto compound = plat::CompoundResponseSerializer::create({json, image, raw});

    std::string_view input(reinterpret_cast<const char*>(data), size);
    plat::HttpResponse response;
    response.headers.set("Content-Type", std::string(takeLine(input)));
    const std::string_view status = takeLine(input);
    std::from_chars(status.data(), status.data() + status.size(), response.statusCode);
    const plat::Data body(input);

    std::optional<plat::Error> error;
    const plat::ResponseObject object = compound->responseObject(response, body, error);
    if (!plat::hasObject(object)) std::abort();  // the raw serializer always yields the bytes
    // The limit on values bounds what a parse holds: the scan never counts fewer than it made.
    if (const auto* parsed = std::get_if<plat::Json>(&object);
        parsed && plat::jsonNestingWithin(body, plat::kMaxJsonDepth, valueCount(*parsed) - 1))
        std::abort();
    for (const auto& serializer : compound->serializers) {
        std::optional<plat::Error> own;
        serializer->responseObject(response, body, own);
    }
    return 0;
}
