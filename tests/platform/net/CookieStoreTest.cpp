/*
 * Feeds Set-Cookie lines to CookieStore and checks, by request address, which cookies come back in
 * the Cookie header. The first half uses stores that live in memory only; the second half gives
 * the store the path of Cookies.json and looks at what it writes, reads back, trims or sets aside.
 * Those file tests keep the store in a block of its own, so it is destroyed before the file is
 * examined or opened by a second store. Lifetimes and last use are moved along by running the
 * fixture's loop. The helpers that write cookie files by hand supply contents the store is to read
 * without having written them.
 */
#include "platform/net/CookieStore.h"
#include "tests/platform/storage/StorageTestSupport.h"

#include <sys/stat.h>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

using plat::CookieStore;
using plat::Url;

// Dereferences the parse result unchecked, so the text must be an address that parses.
Url url(const std::string& text) {
    return *Url::parse(text);
}

class CookieStoreTest : public PlatformFixture {};

// Runs a table of single Set-Cookie lines, each with the address that sent it and the addresses to
// try afterwards. Only the presence of a Cookie header is compared here, not its text.
TEST_F(CookieStoreTest, SetCookieRules) {
    struct Case {
        const char* name;
        std::string setCookie;
        std::string from;
        std::vector<std::pair<std::string, bool>> sentTo;  // address, cookie sent
    };
    // A refusal is only proved by an address that would have got the cookie had it been stored.
    // "Secure from plain HTTP refused" therefore asks over TLS: asked over plain HTTP, a stored
    // Secure cookie would be held back as well and the case would pass for the wrong reason. Keep
    // this in mind when adding rows.
    const Case cases[] = {
        {"host-only by default",
         "a=1",
         "http://ws.velmora.test/api/login",
         {{"http://ws.velmora.test/api/x", true}, {"http://sub.ws.velmora.test/api/x", false}}},
        {"default path is the folder",
         "a=1",
         "http://ws.velmora.test/api/login",
         {{"http://ws.velmora.test/api", true},
          {"http://ws.velmora.test/apix", false},
          {"http://ws.velmora.test/", false}}},
        {"domain attribute covers subdomains",
         "a=1; Domain=.velmora.test; Path=/",
         "http://ws.velmora.test/",
         {{"http://portal.velmora.test/", true},
          {"http://velmora.test/", true},
          {"http://evilvelmora.test/", false}}},
        {"domain of another site refused",
         "a=1; Domain=other.test",
         "http://ws.velmora.test/",
         {{"http://other.test/", false}, {"http://ws.velmora.test/", false}}},
        {"top-level domain refused",
         "a=1; Domain=test",
         "http://ws.velmora.test/",
         {{"http://ws.velmora.test/", false}}},
        {"set over TLS stays on TLS",
         "a=1; Path=/",
         "https://ws.velmora.test/",
         {{"https://ws.velmora.test/x", true}, {"http://ws.velmora.test/x", false}}},
        {"Secure from plain HTTP refused",
         "a=1; Secure",
         "http://ws.velmora.test/",
         {{"https://ws.velmora.test/", false}}},
        {"Max-Age 0 deletes at once",
         "a=1; Max-Age=0",
         "http://ws.velmora.test/",
         {{"http://ws.velmora.test/", false}}},
        {"expired Expires",
         "a=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT",
         "http://ws.velmora.test/",
         {{"http://ws.velmora.test/", false}}},
        {"no name", "=1", "http://ws.velmora.test/", {{"http://ws.velmora.test/", false}}},
        {"no pair at all", "garbage", "http://ws.velmora.test/", {{"http://ws.velmora.test/", false}}},
        {"IP address host", "a=1; Domain=127.0.0.1", "http://127.0.0.1/", {{"http://127.0.0.1/", true}}},
        {"public suffix co.uk refused",
         "a=1; Domain=co.uk; Path=/",
         "http://www.velmora.co.uk/",
         {{"http://www.velmora.co.uk/", false}, {"http://other.co.uk/", false}}},
        {"public suffix com.cn refused",
         "a=1; Domain=.com.cn; Path=/",
         "http://shop.velmora.com.cn/",
         {{"http://shop.velmora.com.cn/", false}, {"http://other.com.cn/", false}}},
        {"public suffix or.jp refused",
         "a=1; Domain=or.jp; Path=/",
         "http://velmora.or.jp/",
         {{"http://velmora.or.jp/", false}, {"http://other.or.jp/", false}}},
        {"an ordinary parent domain under a public suffix",
         "a=1; Domain=velmora.co.uk; Path=/",
         "http://www.velmora.co.uk/",
         {{"http://shop.velmora.co.uk/", true}, {"http://other.co.uk/", false}}},
        {"__Secure- from plain HTTP refused",
         "__Secure-a=1; Path=/",
         "http://ws.velmora.test/",
         {{"https://ws.velmora.test/", false}, {"http://ws.velmora.test/", false}}},
        {"__Secure- over TLS without Secure refused",
         "__Secure-a=1; Path=/",
         "https://ws.velmora.test/",
         {{"https://ws.velmora.test/", false}}},
        {"__Secure- over TLS with Secure",
         "__Secure-a=1; Secure; Path=/; Domain=velmora.test",
         "https://ws.velmora.test/",
         {{"https://portal.velmora.test/", true}, {"http://ws.velmora.test/", false}}},
        {"__Host- with a Domain refused",
         "__Host-a=1; Secure; Path=/; Domain=velmora.test",
         "https://ws.velmora.test/",
         {{"https://ws.velmora.test/", false}, {"https://portal.velmora.test/", false}}},
        {"__Host- with the host as its Domain refused",
         "__Host-a=1; Secure; Path=/; Domain=ws.velmora.test",
         "https://ws.velmora.test/",
         {{"https://ws.velmora.test/", false}}},
        {"__Host- on another path refused",
         "__Host-a=1; Secure; Path=/api",
         "https://ws.velmora.test/api/login",
         {{"https://ws.velmora.test/api/x", false}}},
        {"__Host- without a Path refused",
         "__Host-a=1; Secure",
         "https://ws.velmora.test/",
         {{"https://ws.velmora.test/", false}}},
        {"__Host- without Secure refused",
         "__Host-a=1; Path=/",
         "https://ws.velmora.test/",
         {{"https://ws.velmora.test/", false}}},
        {"__Host- as it must be",
         "__Host-a=1; Secure; Path=/",
         "https://ws.velmora.test/api/login",
         {{"https://ws.velmora.test/x", true},
          {"http://ws.velmora.test/x", false},
          {"https://portal.velmora.test/", false}}},
        {"lower-case __host- with a Domain refused",
         "__host-a=1; Secure; Path=/; Domain=velmora.test",
         "https://ws.velmora.test/",
         {{"https://ws.velmora.test/", false}, {"https://portal.velmora.test/", false}}},
        {"upper-case __SECURE- from plain HTTP refused",
         "__SECURE-a=1; Path=/",
         "http://ws.velmora.test/",
         {{"https://ws.velmora.test/", false}, {"http://ws.velmora.test/", false}}},
        {"a host that is a public suffix sets its own alone",
         "a=1; Domain=or.jp; Path=/",
         "http://or.jp/",
         {{"http://or.jp/", true}, {"http://velmora.or.jp/", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case, since most rows reuse the name a and the same host; a
        // cookie left from one row would answer for the next.
        CookieStore store;
        store.setCookiesFromHeaders({c.setCookie}, url(c.from));
        for (const auto& [address, sent] : c.sentTo) {
            SCOPED_TRACE(address);
            // With nothing to send the store gives no value at all, rather than an empty header.
            EXPECT_EQ(store.cookieHeader(url(address)).has_value(), sent);
        }
    }
}

// Brackets the 60 second lifetime from both sides: at 59 seconds the cookie is still sent, and at
// 59 + 2 = 61 it is gone. Running the loop is what lets the time pass.
TEST_F(CookieStoreTest, ExpiryFollowsTheRunLoopClock) {
    CookieStore store;
    store.setCookiesFromHeaders({"s=1; Max-Age=60; Path=/"}, url("http://ws.velmora.test/"));
    loop().runFor(59s);
    EXPECT_EQ(store.cookieHeader(url("http://ws.velmora.test/")), "s=1");
    loop().runFor(2s);
    EXPECT_EQ(store.cookieHeader(url("http://ws.velmora.test/")), std::nullopt);
}

// Both answers name the same cookie, host and path and differ only in scheme. The first has no
// Secure attribute, so what protects it is having been set over TLS.
TEST_F(CookieStoreTest, PlainHttpCannotReplaceATlsCookie) {
    CookieStore store;
    store.setCookiesFromHeaders({"VLMSESSION=good; Path=/"}, url("https://ws.velmora.test/login"));
    store.setCookiesFromHeaders({"VLMSESSION=forged; Path=/"}, url("http://ws.velmora.test/"));
    EXPECT_EQ(store.cookieHeader(url("https://ws.velmora.test/")), "VLMSESSION=good");
}

// The request matches both Path=/api/a and Path=/, so all three cookies are sent. The longer path
// puts deep first although root was set earlier; root and later share a path, so their age
// decides.
TEST_F(CookieStoreTest, LongerPathsFirstThenOlder) {
    CookieStore store;
    const Url from = url("http://ws.velmora.test/api/a/b");
    store.setCookiesFromHeaders({"root=1; Path=/"}, from);
    // Gives root an earlier creation time than the two that follow, so the expected order does not
    // rest on a tie.
    loop().runFor(1s);
    store.setCookiesFromHeaders({"deep=2; Path=/api/a", "later=3; Path=/"}, from);
    EXPECT_EQ(store.cookieHeader(url("http://ws.velmora.test/api/a/x")), "deep=2; root=1; later=3");
}

// Answers forged by a network cannot grow the jar without end: limits per cookie, per domain and in
// all, the least recently used (plain-text ones before those kept to TLS) going first.
TEST_F(CookieStoreTest, TheJarIsBoundedLeastRecentlyUsedFirst) {
    const Url plain = url("http://ws.velmora.test/");
    // Builds numbered Set-Cookie lines: named("f", 2, "; Path=/") gives "f0=v; Path=/" and "f1=v;
    // Path=/". The attributes are appended straight after the v, so text that starts without a
    // semicolon becomes part of the value; the last block uses that to make long values.
    const auto named = [](const std::string& prefix, std::size_t count, const std::string& attributes) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < count; ++i)
            lines.push_back(prefix + std::to_string(i) + "=v" + attributes);
        return lines;
    };
    // Looks through the whole jar by name, so the answer does not depend on the path or scheme of
    // a request as cookieHeader's would.
    const auto has = [](const CookieStore& store, const std::string& name) {
        const auto all = store.allCookies();
        return std::any_of(all.begin(), all.end(), [&](const plat::HttpCookie& c) { return c.name == name; });
    };
    {
        SCOPED_TRACE("size of one cookie");
        CookieStore store;
        // The limit counts name and value together. For a that is 1 + (limit - 1), exactly the
        // limit, and it is kept; b has one more x in its value and is refused. The equals sign is
        // not counted, or a would be over as well.
        const std::string fits(CookieStore::kMaxCookieBytes - 1, 'x');
        store.setCookiesFromHeaders({"a=" + fits, "b=" + fits + "x"}, plain);
        EXPECT_TRUE(has(store, "a"));
        EXPECT_FALSE(has(store, "b"));
    }
    {
        SCOPED_TRACE("per domain: the least recently used, plain text first");
        CookieStore store;
        // Set first and never sent, so by age alone this would be the first to go. It survives
        // because plain-text cookies give way before it.
        store.setCookiesFromHeaders({"tls=1; Path=/"}, url("https://ws.velmora.test/"));
        store.setCookiesFromHeaders({"used=1; Path=/used", "old=1; Path=/old"}, plain);
        loop().runFor(1s);
        // Building a header counts as a use. The separate paths matter: this request matches /used
        // only, so it refreshes used and leaves old as it was.
        EXPECT_EQ(store.cookieHeader(url("http://ws.velmora.test/used")), "used=1");
        loop().runFor(1s);
        // One past the limit: the oldest used of the plain-text ones goes, not the oldest set.
        store.setCookiesFromHeaders(named("f", CookieStore::kMaxCookiesPerDomain - 2, "; Path=/"), plain);
        EXPECT_EQ(store.allCookies().size(), CookieStore::kMaxCookiesPerDomain);
        EXPECT_TRUE(has(store, "tls"));
        EXPECT_TRUE(has(store, "used"));
        EXPECT_FALSE(has(store, "old"));
        // The first of the new batch is still there, so making room did not cost the newcomers
        // anything.
        EXPECT_TRUE(has(store, "f0"));
    }
    {
        SCOPED_TRACE("per site: the hosts of one registrable domain share its bound");
        CookieStore store;
        // Host a fills the bound by itself, then b brings as many again without the loop running
        // in between. The total stays at one bound, and every cookie of a has given way to b's.
        for (const char* host : {"http://a.velmora.test/", "http://b.velmora.test/"})
            store.setCookiesFromHeaders(named("c", CookieStore::kMaxCookiesPerDomain, ""), url(host));
        EXPECT_EQ(store.allCookies().size(), CookieStore::kMaxCookiesPerDomain);
        EXPECT_FALSE(store.cookieHeader(url("http://a.velmora.test/")));
    }
    {
        SCOPED_TRACE("in all: those unused for 30 days go, plain text first, the least recently used first");
        CookieStore store;
        // The oldest cookie of this block and the only one set over TLS; like its counterpart
        // above, it has to outlast younger plain-text ones.
        store.setCookiesFromHeaders({"tls=1"}, url("https://old.test/"));
        // Enough sites to fill the whole jar, each holding exactly its own bound, so that the
        // limit on the total is what bites and not the one per domain. This counts on the total
        // being a multiple of the bound per domain.
        const std::size_t sites = CookieStore::kMaxCookies / CookieStore::kMaxCookiesPerDomain;
        for (std::size_t d = 0; d < sites; ++d)
            store.setCookiesFromHeaders(named("c", CookieStore::kMaxCookiesPerDomain, ""),
                                        url("http://site" + std::to_string(d) + ".test/"));
        // 31 days puts everything set so far past the 30 days without use after which a cookie may
        // be dropped to make room.
        loop().runFor(24h * 31);
        store.setCookiesFromHeaders({"few=1"}, plain);
        EXPECT_EQ(store.allCookies().size(), CookieStore::kMaxCookies);
        EXPECT_TRUE(has(store, "few"));
        EXPECT_TRUE(has(store, "tls"));
        // The sites alone fill the jar, and tls and few come on top, so two cookies must have
        // gone. They are c0 and c1 of site0, the first plain-text ones set, which is why its
        // header now begins with c2.
        const auto header = store.cookieHeader(url("http://site0.test/"));
        ASSERT_TRUE(header);
        // Finding the text at position 0, with the search limited to position 0, is a starts-with
        // test.
        EXPECT_EQ(header->rfind("c2=v; ", 0), 0u);
        // The next site is still complete, so no more was dropped than needed.
        EXPECT_EQ(store.cookiesForUrl(url("http://site1.test/")).size(), CookieStore::kMaxCookiesPerDomain);
    }
    {
        SCOPED_TRACE("one Cookie header");
        CookieStore store;
        const std::string value(999, 'x');
        // The attribute text begins with an equals sign, so each pair reads k0=v=xxx and so on: 2
        // + 1 + 2 + 999 = 1004 bytes, or 1006 with the separator before it.
        store.setCookiesFromHeaders(named("k", 10, "=" + value), plain);
        const auto header = store.cookieHeader(plain);
        ASSERT_TRUE(header);
        EXPECT_LE(header->size(), CookieStore::kMaxCookieHeaderBytes);
        EXPECT_EQ(header->rfind("k0=v=", 0), 0u);
        // A header filled with whole cookies stops less than one cookie, 1006 bytes, short of its
        // limit. The 1100 allows for that and still catches a header that gives up much too early.
        EXPECT_GE(header->size(), CookieStore::kMaxCookieHeaderBytes - 1100);
    }
}

TEST_F(CookieStoreTest, PersistentCookiesSurviveTheProcessInAPrivateFile) {
    const auto file = plat::Paths::dataDir() / "Cookies.json";
    {
        // The block ends the first store's life before the file is examined, so everything it has
        // to write is written by then.
        CookieStore store(file);
        // Only keep has a lifetime. The other is a session cookie and must be absent after the
        // reload.
        store.setCookiesFromHeaders({"keep=1; Max-Age=3600; Path=/", "session=2; Path=/"},
                                    url("https://ws.velmora.test/"));
    }
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask leaves just the permission bits. The file holds login cookies, so nobody but its
    // owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        CookieStore reloaded(file);
        EXPECT_EQ(reloaded.cookieHeader(url("https://ws.velmora.test/")), "keep=1");
        // The cookie had no Secure attribute, so the fact that it came over TLS must itself be
        // stored; otherwise a restart would start sending it in plain text.
        EXPECT_EQ(reloaded.cookieHeader(url("http://ws.velmora.test/")), std::nullopt);
    }

    // Three depths of damage: text that is no JSON, JSON that is no array, and an array whose
    // entries have the wrong type or lack members. Each must give an empty jar and a constructor
    // that returns normally.
    for (const char* damaged : {"not json", "{\"a\":1}", "[1, {\"name\": 5}, {\"name\":\"x\"}]"}) {
        SCOPED_TRACE(damaged);
        ASSERT_TRUE(plat::writeFileAtomically(file, damaged));
        CookieStore store(file);
        EXPECT_TRUE(store.allCookies().empty());
    }

    // An entry whose path was emptied in the file matches no request instead of reading past it.
    {
        CookieStore store(file);
        store.setCookiesFromHeaders({"keep=1; Max-Age=3600; Path=/"}, url("https://ws.velmora.test/"));
    }
    auto text = plat::readFile(file);
    ASSERT_TRUE(text);
    // The file holds a single cookie with Path=/, so the first quoted slash is its path. Another
    // member holding just a slash ahead of it would break this search.
    auto pathAt = text->find("\"/\"");
    ASSERT_NE(pathAt, std::string::npos);
    // Replaces the three characters of the quoted slash with an empty pair of quotes. The file
    // stays valid JSON, so it is the entry that is tested and not the parser.
    text->replace(pathAt, 3, "\"\"");
    ASSERT_TRUE(plat::writeFileAtomically(file, *text));
    CookieStore emptied(file);
    EXPECT_EQ(emptied.cookieHeader(url("https://ws.velmora.test/any")), std::nullopt);
}

// One entry of a cookie file as the store writes it.
std::string storedCookie(const std::string& name, const std::string& value, const std::string& host, bool tls,
                         double lastAccess) {
    // The arguments are pasted in without escaping, so callers pass text that is already valid
    // inside a JSON string. Later tests rely on this to hand in JSON escapes such as \t.
    // Host-only, the path and the expiry are fixed, which leaves name, value, host, TLS and last
    // use as what can differ between entries.
    return R"({"name":")" + name + R"(","value":")" + value + R"(","domain":")" + host +
           R"(","hostOnly":true,"path":"/","secure":)" + (tls ? "true" : "false") +
           R"(,"httpOnly":false,"expires":4102444800,"created":1,"lastAccess":)" +
           std::to_string(lastAccess) + "}";
}

// 60,000 plain cookies over 1,200 sites, the web service's among them, more recently used than the
// session cookie of its TLS login, as a version without bounds could write them.
std::string fileOfAVersionWithoutBounds() {
    // Last use 2 is below that of every other entry, which run from 3 to 52. Trimming by last use
    // alone would drop this one first.
    std::string text = "[" + storedCookie("VLMSESSION", "real", "ws.velmora.test", true, 2);
    for (int host = 0; host < 1200; ++host) {
        // Puts the web service's own plain cookies in the middle of the file, so neither reading
        // only the start nor only the end would treat its host correctly.
        const std::string name = host == 600 ? "ws.velmora.test" : "site" + std::to_string(host) + ".test";
        for (int i = 0; i < 50; ++i)
            text += "," + storedCookie("c" + std::to_string(i), "v", name, false, 3 + i);
    }
    return text + "]";
}

// A file over the jar's bounds is trimmed as it is read, those set over TLS kept, not set aside.
TEST_F(CookieStoreTest, AFileOverTheBoundsIsTrimmedWhenRead) {
    const auto file = plat::Paths::dataDir() / "Cookies.json";
    ASSERT_TRUE(plat::writeFileAtomically(file, fileOfAVersionWithoutBounds()));
    // The second pass opens the file as the first store left it, and must arrive at the same jar.
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "read again" : "read");
        CookieStore store(file);
        EXPECT_EQ(store.allCookies().size(), CookieStore::kMaxCookies);
        const auto header = store.cookieHeader(url("https://ws.velmora.test/"));
        ASSERT_TRUE(header);
        // The separator after the value shows that plain cookies of the same host were kept beside
        // the session cookie.
        EXPECT_EQ(header->rfind("VLMSESSION=real; ", 0), 0u);
    }
    // Being too large is not damage: no copy may have been set aside in either pass.
    EXPECT_TRUE(vtest::filesStartingWith(file.parent_path(), "Cookies.json.damaged-").empty());
}

// A cookie file that cannot be understood goes aside before anything is written where it was, the log
// telling why; one that cannot be read at all is never written over.
TEST_F(CookieStoreTest, UnreadableCookieFileIsKeptNotOverwritten) {
    const auto file = plat::Paths::dataDir() / "Cookies.json";
    const auto folder = file.parent_path();
    const std::string big = fileOfAVersionWithoutBounds();
    // Each damaged content is paired with the reason the log must give. Bytes are counted from 1:
    // "not json" starts like null and goes wrong at its second letter. The file cut in half is
    // valid up to its last byte, so the error lies one past it, at size / 2 + 1. The brackets are
    // balanced, so depth is the only thing wrong with the third.
    const std::pair<std::string, std::string> cases[] = {
        {"not json", "not valid JSON at byte 2"},
        {"{\"a\":1}", "not a JSON array"},
        {std::string(100'000, '[') + std::string(100'000, ']'), "nested deeper than 512 levels"},
        {big.substr(0, big.size() / 2), "not valid JSON at byte " + std::to_string(big.size() / 2 + 1)},
    };
    for (const auto& [damaged, reason] : cases) {
        // Some of these contents are huge, so only the first 20 characters go into the trace.
        SCOPED_TRACE(damaged.substr(0, 20));
        // Clears the file set aside by the case before; otherwise the count of exactly one below
        // would fail from the second case on.
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(plat::writeFileAtomically(file, damaged));
        // Remembers where the log ends now, so that the search below cannot find a message of an
        // earlier case.
        const std::size_t logged = allLogText().size();
        {
            CookieStore store(file);
            EXPECT_TRUE(store.allCookies().empty());
            EXPECT_NE(allLogText().substr(logged).find("is damaged (" + reason + ")"), std::string::npos);
            // A cookie with a lifetime makes the store write its file, and that write is what
            // could destroy the damaged content.
            store.setCookiesFromHeaders({"keep=1; Max-Age=3600; Path=/"}, url("https://ws.velmora.test/"));
        }
        auto aside = vtest::filesStartingWith(folder, "Cookies.json.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        // The content set aside is the original one, byte for byte, while the new file already
        // holds the new cookie.
        EXPECT_EQ(plat::readFile(folder / aside[0]), damaged);
        EXPECT_EQ(CookieStore(file).cookieHeader(url("https://ws.velmora.test/")), "keep=1");
    }

    std::filesystem::remove_all(folder);
    // Valid, empty content, so the missing permission is the only reason the store cannot load it.
    ASSERT_TRUE(plat::writeFileAtomically(file, "[]"));
    std::filesystem::permissions(file, std::filesystem::perms::none);
    {
        // Declared before the store and therefore destroyed after it, so it is still in place if
        // the store writes from its destructor.
        vtest::ObeyFilePermissions asUser;
        CookieStore store(file);
        store.setCookiesFromHeaders({"keep=1; Max-Age=3600; Path=/"}, url("https://ws.velmora.test/"));
    }
    // The permissions have to come back before the test itself can read the file. The content is
    // still the empty array: the new cookie was not written, and the file was not moved aside as
    // damaged.
    std::filesystem::permissions(file, std::filesystem::perms(0600));
    EXPECT_EQ(plat::readFile(file), "[]");
    EXPECT_TRUE(vtest::filesStartingWith(folder, "Cookies.json.damaged-").empty());
}

// What the jar kept before a restart is what it sends after, byte for byte, whatever the bytes: JSON
// holds UTF-8 text only.
TEST_F(CookieStoreTest, CookiesComeBackByteForByteAfterARestart) {
    const auto file = plat::Paths::dataDir() / "Cookies.json";
    // The awkward pairs are raw bytes that JSON cannot hold and ordinary text that resembles an
    // escape. The three characters %E9 must come back as three characters, while the single byte
    // E9 must come back as one byte, so a stored form has to keep the two apart. One row mixes
    // both in the same value.
    const std::pair<const char*, std::string> cases[] = {
        {"plain ASCII", "s=abc123"},
        {"UTF-8 beyond ASCII", "s=caf\xC3\xA9 \xE4\xBD\xA0\xE5\xA5\xBD"},
        {"a byte that is no UTF-8", "s=caf\xE9"},
        {"bytes that are no UTF-8", "s=tok\xFF\xFE"},
        {"a cut-off sequence", "s=ab\xE4\xBD"},
        {"an encoded surrogate", "s=\xED\xA0\x80"},
        {"what looks escaped", "s=caf%E9"},
        {"what looks escaped beside a byte that is no UTF-8", "s=%41\xE9%%"},
        {"a tab inside", "s=a\tb"},
        {"a name that is no UTF-8", "n\xE9=1"},
    };
    for (const auto& [name, pair] : cases) {
        SCOPED_TRACE(name);
        // Each case starts without a file, or the cookie of the case before would be loaded too.
        std::filesystem::remove(file);
        {
            CookieStore store(file);
            store.setCookiesFromHeaders({pair + "; Max-Age=3600; Path=/"}, url("https://ws.velmora.test/"));
            // Checked before the restart as well, so a failure further down can only come from
            // writing or reading the file.
            EXPECT_EQ(store.cookieHeader(url("https://ws.velmora.test/")), pair);
        }
        const auto text = plat::readFile(file);
        ASSERT_TRUE(text);
        // With exceptions turned off, a failed parse gives a discarded value. This shows that the
        // file is proper JSON even when the cookie's bytes are not UTF-8.
        EXPECT_FALSE(plat::Json::parse(*text, nullptr, false).is_discarded()) << *text;
        CookieStore restarted(file);
        EXPECT_EQ(restarted.cookieHeader(url("https://ws.velmora.test/")), pair);
    }
}

// A file of the version before, which wrote U+FFFD in place of what was not UTF-8, and the entries of
// a file as stored: each read as its own bytes member says when it has one.
TEST_F(CookieStoreTest, StoredEntriesReadAsTheyWereWritten) {
    const auto file = plat::Paths::dataDir() / "Cookies.json";
    // Inserts extra members just before the closing brace, so that text has to begin with a comma.
    const auto entry = [](const std::string& value, const std::string& more = {}) {
        std::string text = storedCookie("s", value, "ws.velmora.test", true, 2);
        return text.insert(text.size() - 1, more);
    };
    struct Case {
        const char* name;
        std::string entry;
        std::optional<std::string> sent;  // the Cookie header after reading
    };
    // A valueBytes member takes precedence over value and is the only place where percent escapes
    // are decoded: caf%E9 stays as it is in value but ends in the single byte E9 in valueBytes. If
    // valueBytes is broken or not a string, the cookie is left out and value is not used in its
    // place. Doubled backslashes reach the file as JSON escapes, so the control characters only
    // appear once it is parsed.
    const Case cases[] = {
        {"plain", entry("abc"), "s=abc"},
        {"U+FFFD as the version before wrote it", entry("caf\xEF\xBF\xBD"), "s=caf\xEF\xBF\xBD"},
        {"what looks escaped, in the text member", entry("caf%E9"), "s=caf%E9"},
        {"an escaped character of JSON", entry("caf\\u00e9"), "s=caf\xC3\xA9"},
        {"a bytes member", entry("caf\xEF\xBF\xBD", R"(,"valueBytes":"caf%E9")"), "s=caf\xE9"},
        {"a bytes member in small letters", entry("x", R"(,"valueBytes":"%FF%fe%25")"), "s=\xFF\xFE%"},
        {"a bytes member that does not read", entry("x", R"(,"valueBytes":"caf%E")"), std::nullopt},
        {"a bytes member of another kind", entry("x", R"(,"valueBytes":1)"), std::nullopt},
        {"a tab", entry("a\\tb"), "s=a\tb"},
        {"a carriage return", entry("a\\rb"), std::nullopt},
        {"a line feed", entry("a\\nb"), std::nullopt},
        {"a delete", entry("a\\u007fb"), std::nullopt},
        {"a nul", entry("a\\u0000b"), std::nullopt},
        {"a carriage return among the bytes", entry("x", R"(,"valueBytes":"a%0Db")"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second entry is sound and must be sent in every case, which shows that a rejected
        // entry does not take the rest of the file with it.
        ASSERT_TRUE(plat::writeFileAtomically(
            file, "[" + c.entry + "," + storedCookie("other", "1", "ws.velmora.test", true, 2) + "]"));
        CookieStore store(file);
        EXPECT_EQ(store.cookieHeader(url("https://ws.velmora.test/")),
                  c.sent ? *c.sent + "; other=1" : "other=1");
    }
    // A control character in any member leaves its cookie out.
    std::string text = storedCookie("n\\rx", "1", "ws.velmora.test", true, 2);
    // Here the carriage return is in the name, and the file has no other entry, so the jar must be
    // empty.
    ASSERT_TRUE(plat::writeFileAtomically(file, "[" + text + "]"));
    EXPECT_TRUE(CookieStore(file).allCookies().empty());
}

}  // namespace
}  // namespace vtest
