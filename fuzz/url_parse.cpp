// Addresses from servers and portals: parsing, resolving a reference against a base, the query
// surgery and the percent-encodings. The first line is the base, the rest the reference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/Url.h"

namespace {

void checkEncodings(std::string_view text) {
    if (plat::Url::decodePercent(plat::Url::encodeQueryValue(text)) != text) std::abort();
    if (plat::Url::decodePercent(plat::Url::encodePathSegment(text)) != text) std::abort();
    if (plat::Url::decodePercent(plat::Url::encodeFormValue(text), true) != text) std::abort();
}

void checkUrl(const plat::Url& url) {
    if (!url.isValid() || url.scheme().empty()) std::abort();
    url.effectivePort();
    url.withQuery(url.query());
    url.withQuery("a=1&b=%20");
    url.withQuery("");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string_view first = input.substr(0, newline);
    const std::string_view reference =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    auto base = plat::Url::parse(first);
    if (base) checkUrl(*base);
    if (auto whole = plat::Url::parse(input)) checkUrl(*whole);
    if (auto resolved = plat::Url::resolve(reference, base.value_or(plat::Url()))) checkUrl(*resolved);
    checkEncodings(input);
    return 0;
}
