#include "platform/net/UrlCache.h"

#include "platform/storage/Files.h"
#include "platform/storage/Paths.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

using plat::CachedUrlResponse;
using plat::HttpRequest;
using plat::UrlCache;

HttpRequest get(const std::string& address) {
    return HttpRequest(*plat::Url::parse(address));
}

CachedUrlResponse entry(const std::string& address, plat::Data body, double storedAt,
                        std::vector<std::pair<std::string, std::string>> headers = {}) {
    CachedUrlResponse e;
    e.response.url = *plat::Url::parse(address);
    e.response.statusCode = 200;
    for (auto& [n, v] : headers) e.response.headers.add(n, v);
    e.body = std::move(body);
    e.storedAt = storedAt;
    return e;
}

class UrlCacheTest : public PlatformFixture {};

TEST_F(UrlCacheTest, FreshnessRules) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> headers;
        double age;
        bool fresh;
    };
    const Case cases[] = {
        {"no freshness information", {}, 0, false},
        {"within max-age", {{"Cache-Control", "public, max-age=60"}}, 59, true},
        {"past max-age", {{"Cache-Control", "max-age=60"}}, 60, false},
        {"no-cache wins", {{"Cache-Control", "no-cache, max-age=60"}}, 1, false},
        {"Expires against Date",
         {{"Date", "Mon, 02 Mar 2026 09:00:00 GMT"}, {"Expires", "Mon, 02 Mar 2026 09:10:00 GMT"}},
         599,
         true},
        {"Expires passed",
         {{"Date", "Mon, 02 Mar 2026 09:00:00 GMT"}, {"Expires", "Mon, 02 Mar 2026 09:10:00 GMT"}},
         601,
         false},
        {"Expires unreadable", {{"Expires", "0"}}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UrlCache::isFresh(entry("http://h/x", "b", 1000, c.headers), 1000 + c.age), c.fresh);
    }
}

TEST_F(UrlCacheTest, WhatIsStored) {
    auto response = entry("http://h/x", "", 0).response;
    HttpRequest post = get("http://h/x");
    post.method = "POST";
    HttpRequest noStore = get("http://h/x");
    noStore.headers.set("Cache-Control", "no-store");
    auto created = response;
    created.statusCode = 201;
    auto privateAnswer = response;
    privateAnswer.headers.set("Cache-Control", "no-store");
    EXPECT_TRUE(UrlCache::isStorable(get("http://h/x"), response));
    EXPECT_FALSE(UrlCache::isStorable(post, response));
    EXPECT_FALSE(UrlCache::isStorable(noStore, response));
    EXPECT_FALSE(UrlCache::isStorable(get("http://h/x"), created));
    EXPECT_FALSE(UrlCache::isStorable(get("http://h/x"), privateAnswer));
}

TEST_F(UrlCacheTest, DiskEntriesSurviveAndDamagedOnesAreIgnored) {
    const auto dir = plat::Paths::cachesDir() / "UrlCache";
    const std::string binary("\x00\xff{\n}", 5);
    {
        UrlCache cache(dir);
        cache.storeCachedResponse(
            entry("http://h/a?q=1#frag", binary, 5, {{"Content-Type", "application/json"}}),
            get("http://h/a?q=1#frag"));
    }
    UrlCache reopened(dir);
    auto found = reopened.cachedResponse(get("http://h/a?q=1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->body, binary);
    EXPECT_EQ(found->response.header("Content-Type"), "application/json");
    EXPECT_FALSE(reopened.cachedResponse(get("http://h/a?q=2")));

    for (const auto& file : std::filesystem::directory_iterator(dir))
        ASSERT_TRUE(plat::writeFileAtomically(file.path(), "{broken\nbody"));
    EXPECT_FALSE(UrlCache(dir).cachedResponse(get("http://h/a?q=1")));
}

TEST_F(UrlCacheTest, DiskCapacityDropsTheOldest) {
    const auto dir = plat::Paths::cachesDir() / "Small";
    UrlCache cache(dir, 3000);
    for (int i = 0; i < 5; ++i) {
        const std::string address = "http://h/" + std::to_string(i);
        cache.storeCachedResponse(entry(address, std::string(1000, 'x'), i), get(address));
    }
    std::uintmax_t total = 0;
    for (const auto& file : std::filesystem::directory_iterator(dir)) total += file.file_size();
    EXPECT_LE(total, 3000u);
    EXPECT_TRUE(UrlCache(dir).cachedResponse(get("http://h/4")));
}

}  // namespace
}  // namespace vtest
