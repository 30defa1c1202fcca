/*
 * Exercises plat::UrlCache: how long an answer counts as fresh, which answers may be stored, and
 * how the memory and disk levels keep, lose and bound their entries. get() and entry() build the
 * requests and answers, with storage times chosen by the test instead of a clock. Files are
 * written on a worker queue, so the disk tests call settle() after storing; they then open a
 * second cache on the same folder, whose memory is empty, to see what reached the disk.
 */
#include "platform/net/UrlCache.h"

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

using plat::CachedUrlResponse;
using plat::HttpRequest;
using plat::UrlCache;

HttpRequest get(const std::string& address) {
    return HttpRequest(*plat::Url::parse(address));
}

// Gives a 200 answer; a test that needs another status or header changes its copy. The address
// must be valid, because the parse result is dereferenced unchecked. storedAt is in seconds, on
// the same scale as the time passed to isFresh.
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
        // Seconds since storage. The limit itself is already stale: with max-age=60 an age of 59
        // is fresh and 60 is not.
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
        {"max-age of ten years, within a day", {{"Cache-Control", "max-age=315360000"}}, 86399, true},
        {"max-age of ten years, a day later", {{"Cache-Control", "max-age=315360000"}}, 86400, false},
        {"Expires in ten years, a day later",
         {{"Date", "Mon, 02 Mar 2026 09:00:00 GMT"}, {"Expires", "Fri, 02 Mar 2036 09:00:00 GMT"}},
         86400,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Storage at 1000 and an age of 59 give a check at 1059. The ten-year cases show a ceiling
        // of one day, 86400 seconds, whatever lifetime the headers grant.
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

    // An answer of another media type than the request asks for (a portal's login page standing in
    // for a feed) is not kept.
    struct Case {
        const char* accept;
        const char* contentType;
        bool stored;
    };
    // A vendor type ending in +json accepts plain application/json as well, and parameters such as
    // charset play no part. Once an Accept is given, an answer without a Content-Type is refused,
    // and q=0 rules a listed type out.
    const Case cases[] = {
        {nullptr, "text/html", true},
        {"application/vnd.tarvelion-v1+json", "application/vnd.tarvelion-v1+json; charset=utf-8", true},
        {"application/vnd.tarvelion-v1+json", "application/json", true},
        {"application/vnd.tarvelion-v1+json", "text/html; charset=utf-8", false},
        {"application/vnd.tarvelion-v1+json", nullptr, false},
        {"image/*", "image/png", true},
        {"image/*", "text/html", false},
        {"text/html, */*;q=0.1", "application/octet-stream", true},
        {"application/json, text/html;q=0", "text/html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.accept ? c.accept : "no Accept") + " / " +
                     (c.contentType ? c.contentType : "no type"));
        HttpRequest request = get("http://h/x");
        if (c.accept) request.headers.set("Accept", c.accept);
        auto answer = response;
        if (c.contentType) answer.headers.set("Content-Type", c.contentType);
        EXPECT_EQ(UrlCache::isStorable(request, answer), c.stored);
    }
}

TEST_F(UrlCacheTest, DiskEntriesSurviveAndDamagedOnesAreIgnored) {
    const auto dir = plat::Paths::cachesDir() / "UrlCache";
    // A zero byte, a byte that is not valid UTF-8 and a newline show that the body is kept as
    // bytes; the explicit length 5 keeps the string from ending at the zero.
    const std::string binary("\x00\xff{\n}", 5);
    {
        UrlCache cache(dir);
        cache.storeCachedResponse(
            entry("http://h/a?q=1#frag", binary, 5, {{"Content-Type", "application/json"}}),
            get("http://h/a?q=1#frag"));
    }
    settle();  // the write happens on a worker queue
    UrlCache reopened(dir);
    // Stored with #frag and found without it: the fragment is not part of the key, while the query
    // is, as the q=2 lookup shows.
    auto found = reopened.cachedResponse(get("http://h/a?q=1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->body, binary);
    EXPECT_EQ(found->response.header("Content-Type"), "application/json");
    EXPECT_FALSE(reopened.cachedResponse(get("http://h/a?q=2")));

    std::filesystem::path file;
    for (const auto& f : std::filesystem::directory_iterator(dir)) file = f.path();
    ASSERT_FALSE(file.empty());
    const std::string whole = *plat::readFile(file);
    // A write that never reached the disk whole reads as damaged, not as a shorter answer.
    for (const std::string& damaged : {std::string("{broken\nbody"), whole.substr(0, whole.size() - 1),
                                       whole + "x", std::string(100'000, '[') + "\nbody"}) {
        // The variants are a first line that is not valid JSON, the file one byte short, the file
        // one byte too long, and brackets nested 100,000 deep, which must not exhaust the parser's
        // stack.
        ASSERT_TRUE(plat::writeFileAtomically(file, damaged));
        EXPECT_FALSE(UrlCache(dir).cachedResponse(get("http://h/a?q=1")));
    }
}

TEST_F(UrlCacheTest, DiskCapacityDropsTheOldest) {
    const auto dir = plat::Paths::cachesDir() / "Small";
    // Fifty bodies of 1,000 bytes make 50,000, so some must go to stay within 30,000.
    UrlCache cache(dir, 30'000);
    for (int i = 0; i < 50; ++i) {
        const std::string address = "http://h/" + std::to_string(i);
        cache.storeCachedResponse(entry(address, std::string(1000, 'x'), i), get(address));
    }
    settle();
    std::uintmax_t total = 0;
    for (const auto& file : std::filesystem::directory_iterator(dir)) total += file.file_size();
    EXPECT_LE(total, 30'000u);
    EXPECT_TRUE(UrlCache(dir).cachedResponse(get("http://h/49")));
}

// One answer larger than a twentieth of a level's capacity is kept at neither level, leaves the good
// entries alone, and takes the older answer of its address with it.
TEST_F(UrlCacheTest, AnEntryTooLargeForTheCacheNeverEvictsTheOthers) {
    const auto dir = plat::Paths::cachesDir() / "Bounded";
    // A twentieth is 5,000 bytes on disk and 2,000 in memory: the 1,000-byte bodies fit both
    // levels, the 6,000-byte one neither.
    UrlCache cache(dir, 100'000, 40'000);
    for (int i = 0; i < 10; ++i) {
        const std::string address = "http://h/" + std::to_string(i);
        cache.storeCachedResponse(entry(address, std::string(1000, 'x'), i), get(address));
    }
    cache.storeCachedResponse(entry("http://h/big", "old", 0), get("http://h/big"));
    settle();
    cache.storeCachedResponse(entry("http://h/big", std::string(6000, 'y'), 1), get("http://h/big"));
    settle();

    EXPECT_FALSE(cache.cachedResponse(get("http://h/big")));
    UrlCache reopened(dir, 100'000, 40'000);
    EXPECT_FALSE(reopened.cachedResponse(get("http://h/big")));
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(cache.cachedResponse(get("http://h/" + std::to_string(i))));
        EXPECT_TRUE(reopened.cachedResponse(get("http://h/" + std::to_string(i))));
    }
}

// Memory holds a bounded number of bytes, the least recently used going first; what memory let go of
// is still read from disk.
TEST_F(UrlCacheTest, MemoryIsBoundedInBytesLeastRecentlyUsedFirst) {
    // No folder is given, so an entry dropped from memory is gone and a lookup shows just what
    // memory holds.
    UrlCache memoryOnly(std::nullopt, 50u << 20, 20'000);
    const auto address = [](int i) { return "http://h/" + std::to_string(i); };
    for (int i = 0; i < 100; ++i) {
        memoryOnly.storeCachedResponse(entry(address(i), std::string(900, 'x'), i), get(address(i)));
        // Reading entry 0 after each store keeps it recently used, while entry 1 is not read again
        // until the end and has to give way.
        if (i >= 1) {
            ASSERT_TRUE(memoryOnly.cachedResponse(get(address(0)))) << "kept in use at " << i;
        }
    }
    EXPECT_LE(memoryOnly.currentMemoryUsage(), 20'000u);
    EXPECT_TRUE(memoryOnly.cachedResponse(get(address(99))));
    EXPECT_FALSE(memoryOnly.cachedResponse(get(address(1))));

    const auto dir = plat::Paths::cachesDir() / "Both";
    UrlCache both(dir, 50u << 20, 20'000);
    for (int i = 0; i < 100; ++i)
        both.storeCachedResponse(entry(address(i), std::string(900, 'x'), i), get(address(i)));
    EXPECT_LE(both.currentMemoryUsage(), 20'000u);
    settle();
    // Entry 0 was stored first, and 90,000 bytes of bodies went through a memory of 20,000, so
    // this read comes from disk. The check after it shows that reading back does not push memory
    // over its limit.
    auto first = both.cachedResponse(get(address(0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, std::string(900, 'x'));
    EXPECT_LE(both.currentMemoryUsage(), 20'000u);
}

}  // namespace
}  // namespace vtest
