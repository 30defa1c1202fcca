// The district's tourism answers as the HTTP client decodes them. The first byte picks the reader ('a'
// the text categories, 'b' the travel map, 'c' agencies, 'd' hotels, 'e' scenic spots, any other byte by
// its remainder); the rest is the body. An answer gives entries only when it is an object whose "data"
// is an array, one entry per element.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/JsonAnswer.h"
#include "module/portal/VLMTourDataGetter.h"

namespace {

constexpr unsigned kReaders = 5;

void check(bool holds) {
    if (!holds) std::abort();
}

template <class Entries>
void checkCount(const Entries& entries, const plat::Json& body) {
    // Every object answers; one without a "data" list gives no entries.
    check(entries.has_value() == body.is_object());
    const bool listed = body.is_object() && body.contains("data") && body["data"].is_array();
    if (entries) check(entries->size() == (listed ? body["data"].size() : 0));
}

void readAnswer(unsigned reader, const plat::Json& body) {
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
    return vlm_fuzzJsonAnswer(data, size, kReaders, &readAnswer);
}
