#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/Url.h"

namespace plat {

struct HttpCookie {
    std::string name;
    std::string value;
    std::string domain;    // lower case, without a leading dot
    bool hostOnly = true;  // no Domain attribute: the setting host alone
    std::string path = "/";
    bool secure = false;  // sent over TLS only (also every cookie that was set over TLS)
    bool httpOnly = false;
    std::optional<double> expires;  // seconds since 1970; none: ends with the process
    double created = 0;
    double lastAccess = 0;  // when it was last set or sent; the least recently used go first
};

// The cookies of HTTP sessions by the rules of RFC 6265: domain and path matching, Expires and
// Max-Age on the run loop's clock, Secure. A Domain attribute that is a public suffix (co.uk,
// or.jp, by the system's public suffix list) is refused. A cookie that arrived over TLS travels
// over TLS only, so a session cookie of the TLS service never goes out in plain text, and no cookie
// from plain HTTP stands in for it, as browsers leave secure cookies alone: a plain answer cannot set
// one of its name on an overlapping host and path, and one set earlier is not sent beside it. The
// shared store keeps its persistent cookies in the data folder (Cookies.json, readable by the user
// alone); any thread.
// The jar is bounded as browsers bound theirs, so that answers forged by a network cannot grow it,
// its file or the Cookie header without end: a cookie whose name and value pass kMaxCookieBytes is
// ignored; past kMaxCookiesPerDomain for one domain or kMaxCookies in all, the least recently used go
// first, those that travel in plain text before those kept to TLS; a Cookie header carries at most
// kMaxCookieHeaderBytes, those set over TLS first, the cookies that would pass it left out. A file
// over these bounds (written by a version without them) is trimmed by the same rule when read.
class CookieStore : public std::enable_shared_from_this<CookieStore> {
public:
    static constexpr std::size_t kMaxCookieBytes = 4096;
    static constexpr std::size_t kMaxCookiesPerDomain = 50;
    static constexpr std::size_t kMaxCookies = 3000;
    // Common servers refuse a header line past 8 KB.
    static constexpr std::size_t kMaxCookieHeaderBytes = 8000;

    // The process-wide store, loaded from the data folder on first use.
    static std::shared_ptr<CookieStore> shared();
    // A store in memory only, or persisted in `file`.
    explicit CookieStore(std::optional<std::filesystem::path> file = std::nullopt);

    // Stores the cookies of the Set-Cookie values of an answer from `url`; bad ones are ignored.
    void setCookiesFromHeaders(const std::vector<std::string>& setCookieValues, const Url& url);
    // The value of the Cookie header for a request to `url`, nullopt when no cookie applies.
    std::optional<std::string> cookieHeader(const Url& url) const;
    std::vector<HttpCookie> cookiesForUrl(const Url& url) const;
    std::vector<HttpCookie> allCookies() const;
    void setCookie(const HttpCookie& cookie);
    void deleteCookie(const std::string& name, const std::string& domain, const std::string& path);
    void removeAll();

    // One Set-Cookie value read against the address that sent it; nullopt when it must be ignored.
    static std::optional<HttpCookie> parseSetCookie(const std::string& text, const Url& url, double now);

private:
    void purgeExpired(double now);
    // Drops what passes the limits of the jar.
    void evictLocked();
    void save() const;
    void load();

    mutable std::mutex mutex_;
    mutable std::vector<HttpCookie> cookies_;  // mutable: sending a cookie marks when it was used
    std::optional<std::filesystem::path> file_;
    bool blocked_ = false;  // the file could not be read or moved aside: never written over
};

}  // namespace plat
