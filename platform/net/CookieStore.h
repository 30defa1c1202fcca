#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Time.h"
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
// Max-Age on the run loop's clock, Secure, and the name prefixes of RFC 6265bis (a `__Secure-` cookie
// needs Secure and TLS; a `__Host-` one also no Domain and Path=/; either spelling of the letters). A
// Domain attribute that is a public suffix (co.uk, or.jp, by the system's public suffix list) is
// refused. A cookie that arrived over TLS travels over TLS only, so a session cookie of the TLS service
// never goes out in plain text, and no cookie from plain HTTP stands in for it, as browsers leave secure
// cookies alone: a plain answer cannot set one of its name on an overlapping host and path, and one set
// earlier is not sent beside it. Any thread.
// The jar is bounded as browsers bound theirs, so that answers forged by a network, or pages with
// pictures on many hosts, cannot grow it, its file or the Cookie header without end, nor push one
// site's cookies out with another's: a cookie whose name and value pass kMaxCookieBytes is ignored;
// past kMaxCookiesPerDomain for one site (registrable domain, by the public suffix list) its own cookies
// go, those that travel in plain text first, then the least recently used; past kMaxCookies in all,
// the cookies not used in the last 30 days go by the same order, as browsers purge theirs, so that no
// number of other sites pushes out a session its service keeps using; kMaxCookiesAtAll bounds the rest
// (sites crowding the jar give first, then cookies never sent). A
// Cookie header carries at most kMaxCookieHeaderBytes, those set over TLS first, the cookies that would
// pass it left out.
// The shared store keeps its persistent cookies in the data folder (Cookies.json, readable by the user
// alone). The file is written on a worker queue, never by the thread that changes the jar: the latest
// jar, at most once per kWriteInterval on the run loop's clock, one write running and one waiting at
// most; the last changes at destruction and at shutdown. A file over the bounds (written by a version
// without them) is trimmed by the same rules when read. What the jar kept is read back byte for byte,
// also a value that is not UTF-8; a stored cookie holding a control character other than a tab is
// left out when read, as a Set-Cookie line holding one is ignored.
class CookieStore : public std::enable_shared_from_this<CookieStore> {
public:
    static constexpr std::size_t kMaxCookieBytes = 4096;
    static constexpr std::size_t kMaxCookiesPerDomain = 50;
    // Where the purge of cookies unused for 30 days starts.
    static constexpr std::size_t kMaxCookies = 3000;
    // The jar's bound however recently its cookies were used; past it the sites holding more than
    // kFewCookiesPerSite give first.
    static constexpr std::size_t kMaxCookiesAtAll = 5000;
    static constexpr std::size_t kFewCookiesPerSite = 10;
    // Common servers refuse a header line past 8 KB.
    static constexpr std::size_t kMaxCookieHeaderBytes = 8000;
    static constexpr Seconds kWriteInterval = std::chrono::seconds(1);

    // The process-wide store, loaded from the data folder on first use.
    static std::shared_ptr<CookieStore> shared();
    // A store in memory only, or persisted in `file`.
    explicit CookieStore(std::optional<std::filesystem::path> file = std::nullopt);
    ~CookieStore();
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    // Stores the cookies of the Set-Cookie values of an answer from `url`; bad ones are ignored.
    void setCookiesFromHeaders(const std::vector<std::string>& setCookieValues, const Url& url);
    // The value of the Cookie header for a request to `url`, nullopt when no cookie applies.
    std::optional<std::string> cookieHeader(const Url& url) const;
    std::vector<HttpCookie> cookiesForUrl(const Url& url) const;
    // In the order they were set.
    std::vector<HttpCookie> allCookies() const;
    void setCookie(const HttpCookie& cookie);
    void deleteCookie(const std::string& name, const std::string& domain, const std::string& path);
    void removeAll();
    // Writes what changed now, on the calling thread (a store about to be read from the same file).
    void flush();

    // One Set-Cookie value read against the address that sent it; nullopt when it must be ignored.
    static std::optional<HttpCookie> parseSetCookie(const std::string& text, const Url& url, double now);
    // Runs on the thread that writes a cookie file, before each write (tests watch and hold it there).
    static void setBeforeFileWrite(std::function<void()> hook);

    struct Jar;

private:
    void load();

    std::shared_ptr<Jar> jar_;
};

}  // namespace plat
