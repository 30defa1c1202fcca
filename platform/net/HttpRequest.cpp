#include "platform/net/HttpRequest.h"

#include <strings.h>
#include <algorithm>

namespace plat {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t");
    if (b == s.npos) return {};
    auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
    for (const auto& [n, v] : fields_)
        if (sameName(n, name)) return v;
    return std::nullopt;
}

void HttpHeaders::set(std::string_view name, std::optional<std::string> value) {
    remove(name);
    if (value) fields_.emplace_back(std::string(name), std::move(*value));
}

void HttpHeaders::add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::remove(std::string_view name) {
    std::erase_if(fields_, [&](const Field& f) { return sameName(f.first, name); });
}

std::vector<std::string> HttpHeaders::values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : fields_)
        if (sameName(n, name)) out.push_back(v);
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
    return lower(trim(std::string_view(*type).substr(0, type->find(';'))));
}

std::optional<std::string> HttpResponse::textEncodingName() const {
    auto type = header("Content-Type");
    if (!type) return std::nullopt;
    std::string_view rest(*type);
    while (true) {
        auto semi = rest.find(';');
        if (semi == rest.npos) return std::nullopt;
        rest = rest.substr(semi + 1);
        auto param = trim(rest.substr(0, rest.find(';')));
        auto eq = param.find('=');
        if (eq == std::string::npos) continue;
        if (lower(trim(std::string_view(param).substr(0, eq))) != "charset") continue;
        std::string value = trim(std::string_view(param).substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.empty()) return std::nullopt;
        return lower(value);
    }
}

Error makeUrlError(long code, std::string reason) {
    return Error{kUrlErrorDomain, code, std::move(reason)};
}

}  // namespace plat
