#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/HttpRequest.h"

namespace plat {

struct CachedUrlResponse {
    HttpResponse response;
    Data body;
    double storedAt = 0;  // seconds since 1970, on the run loop's clock
};

// Stored answers of GET requests, keyed by address (without fragment), in memory and, for the shared
// cache, on disk below the caches folder. Any thread.
class UrlCache {
public:
    static std::shared_ptr<UrlCache> shared();
    // `directory` empty: memory only.
    explicit UrlCache(std::optional<std::filesystem::path> directory = std::nullopt,
                      std::size_t diskCapacity = 50u << 20);

    std::optional<CachedUrlResponse> cachedResponse(const HttpRequest& request) const;
    void storeCachedResponse(const CachedUrlResponse& entry, const HttpRequest& request);
    void removeCachedResponse(const HttpRequest& request);
    void removeAll();

    // GET with a 200 answer that neither side marked no-store.
    static bool isStorable(const HttpRequest& request, const HttpResponse& response);
    // Within the answer's max-age or Expires (no-cache and no freshness at all count as stale).
    static bool isFresh(const CachedUrlResponse& entry, double now);

private:
    static std::string keyFor(const HttpRequest& request);
    std::filesystem::path fileFor(const std::string& key) const;
    void trimDisk() const;

    mutable std::mutex mutex_;
    mutable std::map<std::string, CachedUrlResponse> memory_;
    std::optional<std::filesystem::path> directory_;
    std::size_t diskCapacity_;
};

}  // namespace plat
