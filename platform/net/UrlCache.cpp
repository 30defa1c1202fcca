#include "platform/net/UrlCache.h"

#include <curl/curl.h>
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/JsonAccess.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/Files.h"
#include "platform/storage/Paths.h"

namespace plat {
namespace fs = std::filesystem;
namespace {

struct SharedCache {
    std::shared_ptr<UrlCache> cache = std::make_shared<UrlCache>(Paths::cachesDir() / "UrlCache");
};

std::string fnv1aHex(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool hasDirective(const std::optional<std::string>& cacheControl, std::string_view directive) {
    return cacheControl && asciiLowercase(*cacheControl).find(directive) != std::string::npos;
}

std::optional<long long> maxAge(const std::optional<std::string>& cacheControl) {
    if (!cacheControl) return std::nullopt;
    std::string cc = asciiLowercase(*cacheControl);
    auto at = cc.find("max-age=");
    if (at == std::string::npos) return std::nullopt;
    const char* b = cc.data() + at + 8;
    long long v = 0;
    auto [p, ec] = std::from_chars(b, cc.data() + cc.size(), v);
    if (ec != std::errc() || p == b) return std::nullopt;
    return v;
}

std::string serialize(const CachedUrlResponse& e) {
    Json headers = Json::array();
    for (const auto& [n, v] : e.response.headers.fields()) headers.push_back(Json::array({n, v}));
    Json head = {{"url", e.response.url.absoluteString()},
                 {"status", e.response.statusCode},
                 {"headers", headers},
                 {"storedAt", e.storedAt}};
    return head.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n" + e.body;
}

std::optional<CachedUrlResponse> deserialize(const std::string& bytes) {
    auto nl = bytes.find('\n');
    if (nl == std::string::npos) return std::nullopt;
    const std::string_view headText(bytes.data(), nl);
    if (!jsonNestingWithin(headText)) return std::nullopt;
    Json head = Json::parse(headText, nullptr, false);
    if (!head.is_object()) return std::nullopt;
    auto address = json::text(head, "url");
    auto status = json::wholeNumber(head, "status");
    auto storedAt = json::number(head, "storedAt");
    const Json* headers = json::arrayMember(head, "headers");
    auto url = address ? Url::parse(*address) : std::nullopt;
    if (!url || !status || *status < 0 || *status > 999 || !storedAt || !headers) return std::nullopt;
    CachedUrlResponse e;
    e.response.url = *url;
    e.response.statusCode = static_cast<int>(*status);
    for (const auto& h : *headers) {
        if (!h.is_array() || h.size() != 2 || !h[0].is_string() || !h[1].is_string()) return std::nullopt;
        e.response.headers.add(h[0].get<std::string>(), h[1].get<std::string>());
    }
    e.storedAt = *storedAt;
    e.body = bytes.substr(nl + 1);
    return e;
}

}  // namespace

std::shared_ptr<UrlCache> UrlCache::shared() {
    return sharedInstance<SharedCache>().cache;
}

UrlCache::UrlCache(std::optional<fs::path> directory, std::size_t diskCapacity)
    : directory_(std::move(directory)), diskCapacity_(diskCapacity) {}

std::string UrlCache::keyFor(const HttpRequest& request) {
    return request.url.hasQuery() ? request.url.withQuery(request.url.query()).absoluteString()
                                  : request.url.withQuery("").absoluteString();
}

fs::path UrlCache::fileFor(const std::string& key) const {
    return *directory_ / (fnv1aHex(key) + ".cache");
}

std::optional<CachedUrlResponse> UrlCache::cachedResponse(const HttpRequest& request) const {
    if (request.method != "GET" || !request.url.isValid()) return std::nullopt;
    const std::string key = keyFor(request);
    std::lock_guard lock(mutex_);
    if (auto it = memory_.find(key); it != memory_.end()) return it->second;
    if (!directory_) return std::nullopt;
    auto bytes = readFile(fileFor(key));
    if (!bytes) return std::nullopt;
    auto entry = deserialize(*bytes);
    if (!entry || keyFor(HttpRequest(entry->response.url)) != key)
        return std::nullopt;  // a damaged or foreign file
    memory_[key] = *entry;
    return entry;
}

void UrlCache::storeCachedResponse(const CachedUrlResponse& entry, const HttpRequest& request) {
    if (request.method != "GET" || !request.url.isValid()) return;
    const std::string key = keyFor(request);
    CachedUrlResponse stored = entry;
    stored.response.url = *Url::parse(key);
    std::lock_guard lock(mutex_);
    memory_[key] = stored;
    if (!directory_) return;
    if (!writeFileAtomically(fileFor(key), serialize(stored), 0600)) {
        LOG_WARN("cannot store an answer in {}", directory_->string());
        return;
    }
    trimDisk();
}

void UrlCache::removeCachedResponse(const HttpRequest& request) {
    const std::string key = keyFor(request);
    std::lock_guard lock(mutex_);
    memory_.erase(key);
    std::error_code ec;
    if (directory_) fs::remove(fileFor(key), ec);
}

void UrlCache::removeAll() {
    std::lock_guard lock(mutex_);
    memory_.clear();
    std::error_code ec;
    if (directory_) fs::remove_all(*directory_, ec);
}

void UrlCache::trimDisk() const {
    std::error_code ec;
    struct File {
        fs::path path;
        std::uintmax_t size;
        fs::file_time_type time;
    };
    std::vector<File> files;
    std::uintmax_t total = 0;
    for (auto& entry : fs::directory_iterator(*directory_, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        File f{entry.path(), entry.file_size(ec), entry.last_write_time(ec)};
        total += f.size;
        files.push_back(std::move(f));
    }
    if (total <= diskCapacity_) return;
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.time < b.time; });
    for (const auto& f : files) {
        if (total <= diskCapacity_) break;
        fs::remove(f.path, ec);
        total -= f.size;
    }
    // Memory entries stay; they go with the process.
}

bool UrlCache::isStorable(const HttpRequest& request, const HttpResponse& response) {
    if (request.method != "GET" || response.statusCode != 200) return false;
    if (hasDirective(request.headers.value("Cache-Control"), "no-store")) return false;
    if (hasDirective(response.header("Cache-Control"), "no-store")) return false;
    return true;
}

bool UrlCache::isFresh(const CachedUrlResponse& entry, double now) {
    auto cc = entry.response.header("Cache-Control");
    if (hasDirective(cc, "no-cache")) return false;
    const double age = now - entry.storedAt;
    if (auto ma = maxAge(cc)) return age < static_cast<double>(*ma);
    if (auto expires = entry.response.header("Expires")) {
        time_t t = curl_getdate(expires->c_str(), nullptr);
        if (t == -1) return false;
        time_t date = -1;
        if (auto d = entry.response.header("Date")) date = curl_getdate(d->c_str(), nullptr);
        // Expires is measured against the server's Date so that clock skew does not matter.
        const double lifetime =
            static_cast<double>(t) - (date != -1 ? static_cast<double>(date) : entry.storedAt);
        return age < lifetime;
    }
    return false;
}

}  // namespace plat
