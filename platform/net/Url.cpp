/*
 * Splits addresses into their parts with libcurl's URL API, resolves references against a base,
 * and turns JSON parameters into query text. Parsing and resolving both load a temporary CURLU
 * handle and end in fromCurlHandle, which copies the parts into plain strings, so a Url keeps
 * nothing of libcurl's. Query building runs from queryPairs, which flattens the JSON through
 * appendPairs, to queryString, which encodes and joins the pairs.
 */
#include "platform/net/Url.h"

#include <curl/curl.h>
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace plat {
namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

// Lets libcurl parse addresses whose scheme it cannot transfer itself, such as an app's own
// scheme.
constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME;

// libcurl allocates the text it returns, so it is copied and released with curl_free. An absent
// part gives nullopt, which lets callers tell it from an empty one.
std::optional<std::string> part(CURLU* h, CURLUPart which) {
    char* out = nullptr;
    if (curl_url_get(h, which, &out, 0) != CURLUE_OK || !out) return std::nullopt;
    std::string value(out);
    curl_free(out);
    return value;
}

// Plain ranges rather than isalnum, whose answer depends on the locale. Bytes of 0x80 and above
// are not matched, so UTF-8 text gets escaped.
bool isAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

template <class Keep>
std::string encode(std::string_view text, Keep keep, bool spaceAsPlus) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3 / 2);
    // The bytes must be unsigned: a negative char would give a wrong index into kHex after the
    // shift. The two bytes C3 A9 of "é" become "%C3%A9".
    for (unsigned char c : text) {
        if (keep(c)) {
            out += static_cast<char>(c);
        } else if (spaceAsPlus && c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A string is taken as it is because dump() would put quotes around it.
std::string scalarText(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
    return v.dump();
}

// Walks the value depth first and extends the key on the way down. {"a":{"y":[1,2],"x":null}}
// gives a[x] without a value, then a[y][]=1 and a[y][]=2. An empty object or array adds no pair,
// so its key disappears.
void appendPairs(const std::string& key, const Json& value, std::vector<Url::QueryPair>& out) {
    if (value.is_object()) {
        std::vector<std::string> keys;
        for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
        std::sort(keys.begin(), keys.end());
        for (const auto& k : keys) appendPairs(key.empty() ? k : key + "[" + k + "]", value[k], out);
    } else if (value.is_array()) {
        for (const auto& element : value) appendPairs(key + "[]", element, out);
    } else if (value.is_null()) {
        out.emplace_back(key, std::nullopt);
    } else {
        out.emplace_back(key, scalarText(value));
    }
}

}  // namespace

// The handle is borrowed and stays the caller's to free. An address without a scheme is refused,
// while a missing host, path or fragment becomes an empty string.
std::optional<Url> Url::fromCurlHandle(void* handle) {
    auto* h = static_cast<CURLU*>(handle);
    Url url;
    auto absolute = part(h, CURLUPART_URL);
    auto scheme = part(h, CURLUPART_SCHEME);
    if (!absolute || !scheme) return std::nullopt;
    url.absolute_ = *absolute;
    url.scheme_ = asciiLowercase(*scheme);
    url.host_ = part(h, CURLUPART_HOST).value_or("");
    if (auto port = part(h, CURLUPART_PORT)) {
        int value = 0;
        auto [p, ec] = std::from_chars(port->data(), port->data() + port->size(), value);
        if (ec == std::errc() && p == port->data() + port->size()) url.port_ = value;
    }
    url.path_ = part(h, CURLUPART_PATH).value_or("");
    if (auto query = part(h, CURLUPART_QUERY)) {
        url.hasQuery_ = true;
        url.query_ = *query;
    }
    url.fragment_ = part(h, CURLUPART_FRAGMENT).value_or("");
    return url;
}

std::optional<Url> Url::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    UrlHandle h(curl_url());
    if (!h) return std::nullopt;
    const std::string copy(text);  // libcurl needs a terminated string
    // c_str() would end at an embedded NUL and the rest of the text would be ignored without
    // notice.
    if (copy.find('\0') != std::string::npos) return std::nullopt;
    if (curl_url_set(h.get(), CURLUPART_URL, copy.c_str(), kParseFlags) != CURLUE_OK) return std::nullopt;
    auto url = fromCurlHandle(h.get());
    if (url && url->absolute_ != copy) url->written_ = copy;
    return url;
}

std::optional<Url> Url::resolve(std::string_view reference, const Url& base) {
    if (!base.isValid()) return parse(reference);
    // An empty reference means the base itself without its fragment, which withQuery drops.
    if (reference.empty()) return base.withQuery(base.hasQuery_ ? base.query_ : "");
    // libcurl drops the base's path and query for a fragment alone; the standard keeps them.
    if (reference.front() == '#')
        return parse(base.absolute_.substr(0, base.absolute_.find('#')) + std::string(reference));
    UrlHandle h(curl_url());
    if (!h) return std::nullopt;
    const std::string copy(reference);
    if (copy.find('\0') != std::string::npos) return std::nullopt;
    if (curl_url_set(h.get(), CURLUPART_URL, base.absolute_.c_str(), kParseFlags) != CURLUE_OK)
        return std::nullopt;
    // Setting a URL on a handle that already holds one makes libcurl resolve the new text against
    // it, so the base has to be set first.
    if (curl_url_set(h.get(), CURLUPART_URL, copy.c_str(), kParseFlags) != CURLUE_OK) return std::nullopt;
    return fromCurlHandle(h.get());
}

int Url::effectivePort() const {
    if (port_) return *port_;
    if (scheme_ == "http") return 80;
    if (scheme_ == "https") return 443;
    return 0;
}

Url Url::withQuery(const std::string& queryString) const {
    if (!isValid()) return *this;
    // Text surgery rather than libcurl's query setter, which rewrites the case of %XX escapes.
    std::string base = absolute_.substr(0, absolute_.find('#'));
    base = base.substr(0, base.find('?'));
    if (!queryString.empty()) base += "?" + queryString;
    // A query that makes the address unparsable leaves the address unchanged.
    auto url = parse(base);
    return url ? *url : *this;
}

std::string Url::encodeFormValue(std::string_view text) {
    return encode(
        text, [](unsigned char c) { return isAlnum(c) || c == '*' || c == '-' || c == '.' || c == '_'; },
        true);
}

std::string Url::encodeQueryValue(std::string_view text) {
    return encode(
        text,
        [](unsigned char c) {
            return isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == '?';
        },
        false);
}

std::string Url::encodePathSegment(std::string_view text) {
    static constexpr std::string_view kKeep = "-._~!$&'()*+,;=:@";
    return encode(
        text, [](unsigned char c) { return isAlnum(c) || kKeep.find(static_cast<char>(c)) != kKeep.npos; },
        false);
}

std::string Url::decodePercent(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Two more characters must follow, so "100%" and "%4" keep their percent sign. "%2G" is
        // kept too, because G is no hex digit.
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // The decoded byte goes straight to the output and is not looked at again, so
                // "%2B" gives "+" even when a plain "+" means a space.
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

std::vector<Url::QueryPair> Url::queryPairs(const Json& parameters) {
    std::vector<QueryPair> out;
    if (parameters.is_object()) appendPairs("", parameters, out);
    return out;
}

// Keys are encoded with their brackets: {"b":true,"a":{"k":"x y"}} becomes "a%5Bk%5D=x%20y&b=1".
std::string Url::queryString(const Json& parameters) {
    std::string out;
    for (const auto& [key, value] : queryPairs(parameters)) {
        if (!out.empty()) out += '&';
        out += encodeQueryValue(key);
        // An empty string still gets its "=", giving "k=", which keeps it apart from null's bare
        // "k".
        if (value) {
            out += '=';
            out += encodeQueryValue(*value);
        }
    }
    return out;
}

}  // namespace plat
