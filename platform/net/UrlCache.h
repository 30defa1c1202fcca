#pragma once

#include <cstddef>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpRequest.h"

namespace plat {

// Whether a Cache-Control value names `directive` (such as "no-store").
bool hasDirective(const std::optional<std::string>& cacheControl, std::string_view directive);

struct CachedUrlResponse {
    HttpResponse response;
    Data body;
    double storedAt = 0;  // seconds since 1970, on the run loop's clock
};

// Stored answers of GET requests, keyed by address (without fragment), in memory and, for the shared
// cache, on disk below the caches folder. Both levels are bounded in bytes; an entry larger than a
// twentieth of a level's capacity is not kept there, so one large answer never evicts the others.
// Disk writes happen on a worker queue, never on the caller's thread. Any thread.
class UrlCache {
public:
    static std::shared_ptr<UrlCache> shared();
    // `directory` empty: memory only.
    explicit UrlCache(std::optional<std::filesystem::path> directory = std::nullopt,
                      std::size_t diskCapacity = 50u << 20, std::size_t memoryCapacity = 4u << 20);
    ~UrlCache();

    std::optional<CachedUrlResponse> cachedResponse(const HttpRequest& request) const;
    void storeCachedResponse(const CachedUrlResponse& entry, const HttpRequest& request);
    void removeCachedResponse(const HttpRequest& request);
    void removeAll();

    // The bytes held in memory now.
    std::size_t currentMemoryUsage() const;

    // GET with a 200 answer that neither side marked no-store, of a media type the request's Accept
    // header asks for (the JSON types standing for one another).
    static bool isStorable(const HttpRequest& request, const HttpResponse& response);
    // Within the answer's max-age or Expires, and never longer than kMaxFreshSeconds, so that one
    // answer cannot keep the server from being asked for years (no-cache and no freshness at all
    // count as stale).
    static bool isFresh(const CachedUrlResponse& entry, double now);
    static constexpr double kMaxFreshSeconds = 24 * 60 * 60;

private:
    struct Disk;
    struct Held {
        CachedUrlResponse entry;
        std::size_t size = 0;
        std::list<std::string>::iterator use;
    };
    static std::string keyFor(const HttpRequest& request);
    // Keeps the entry in memory when it is small enough, evicting the least recently used.
    void rememberLocked(const std::string& key, const CachedUrlResponse& entry, std::size_t size) const;
    void forgetLocked(const std::string& key) const;

    mutable std::mutex mutex_;
    mutable std::map<std::string, Held> memory_;
    mutable std::list<std::string> uses_;  // most recent first
    mutable std::size_t memoryUsage_ = 0;
    const std::size_t memoryCapacity_;
    std::shared_ptr<Disk> disk_;  // null: memory only
};

}  // namespace plat
