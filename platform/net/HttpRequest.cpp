/*
 * Edits and searches header fields kept as a flat list, and derives from Content-Type the media
 * type, the charset and the number of bytes an answer may hold. The size limit is picked from the
 * lower-case media type, so it can be applied as soon as the headers are in, before the body.
 */
#include "platform/net/HttpRequest.h"

#include "platform/text/AsciiText.h"

#include <strings.h>
#include <algorithm>

namespace plat {

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
    for (const auto& [n, v] : fields_)
        if (equalsIgnoringCase(n, name)) return v;
    return std::nullopt;
}

void HttpHeaders::set(std::string_view name, std::optional<std::string> value) {
    // A replaced field moves to the end of the list instead of keeping its place.
    remove(name);
    if (value) fields_.emplace_back(std::string(name), std::move(*value));
}

void HttpHeaders::add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::remove(std::string_view name) {
    std::erase_if(fields_, [&](const Field& f) { return equalsIgnoringCase(f.first, name); });
}

std::vector<std::string> HttpHeaders::values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : fields_)
        if (equalsIgnoringCase(n, name)) out.push_back(v);
    return out;
}

CachePolicy cachePolicyFromCode(long code) {
    switch (code) {
        case 1:
            return CachePolicy::ReloadIgnoringLocalCacheData;
        case 2:
            return CachePolicy::ReturnCacheDataElseLoad;
        case 3:
            return CachePolicy::ReturnCacheDataDontLoad;
        default:
            return CachePolicy::UseProtocolCachePolicy;
    }
}

std::string HttpResponse::mimeType() const {
    auto type = header("Content-Type");
    if (!type) return {};
    // Without parameters find gives npos and substr takes the whole value; "Text/HTML;
    // charset=utf-8" gives "text/html".
    return asciiLowercase(trimmed(std::string_view(*type).substr(0, type->find(';'))));
}

std::optional<std::string> HttpResponse::textEncodingName() const {
    auto type = header("Content-Type");
    if (!type) return std::nullopt;
    std::string_view rest(*type);
    // Each round cuts off what precedes the next semicolon, so the media type itself is never
    // taken for a parameter. In "text/html; a=b; charset=UTF-8" the first round skips a=b and the
    // second returns "utf-8".
    while (true) {
        auto semi = rest.find(';');
        if (semi == rest.npos) return std::nullopt;
        rest = rest.substr(semi + 1);
        auto param = trimmed(rest.substr(0, rest.find(';')));
        auto eq = param.find('=');
        if (eq == std::string::npos) continue;
        if (asciiLowercase(trimmed(std::string_view(param).substr(0, eq))) != "charset") continue;
        std::string value = trimmed(std::string_view(param).substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.empty()) return std::nullopt;
        return asciiLowercase(value);
    }
}

Error makeUrlError(long code, std::string reason) {
    return Error{kUrlErrorDomain, code, std::move(reason)};
}

std::size_t AnswerLimits::forMimeType(std::string_view mimeType) const {
    if (mimeType.starts_with("image/")) return image;
    // Matching the end also covers types such as application/ld+json, while image/svg+xml has
    // already been counted as an image above.
    if (mimeType.starts_with("text/") || mimeType.ends_with("json") || mimeType.ends_with("xml") ||
        mimeType.ends_with("javascript"))
        return text;
    return other;
}

std::size_t maximumAnswerBytes(std::string_view mimeType) {
    return AnswerLimits{}.forMimeType(mimeType);
}

}  // namespace plat
