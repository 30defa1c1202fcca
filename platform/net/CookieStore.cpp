#include "platform/net/CookieStore.h"

#include <curl/curl.h>
#include <libpsl.h>
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>

#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/StoredFile.h"

namespace plat {
namespace {

constexpr std::size_t kMaxPathBytes = 1024;

bool isIpLiteral(const std::string& host) {
    if (host.find(':') != std::string::npos || (host.size() > 1 && host.front() == '[')) return true;
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
    });
}

bool domainMatches(const std::string& host, const std::string& domain) {
    if (host == domain) return true;
    if (isIpLiteral(host) || host.size() <= domain.size()) return false;
    return host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
    // A stored path is absolute; one that is not (a damaged file) matches nothing.
    if (cookiePath.empty() || cookiePath.front() != '/') return false;
    if (requestPath == cookiePath) return true;
    if (requestPath.rfind(cookiePath, 0) != 0) return false;
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

std::string defaultPath(const std::string& requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') return "/";
    auto last = requestPath.rfind('/');
    return last == 0 ? "/" : requestPath.substr(0, last);
}

double now() {
    return currentClock().wallNow();
}

// The system's public suffix list (kept up to date by its package), or the library's own copy.
const psl_ctx_t* publicSuffixes() {
    static const std::unique_ptr<psl_ctx_t, void (*)(psl_ctx_t*)> latest(psl_latest(nullptr), psl_free);
    return latest ? latest.get() : psl_builtin();
}

// Whether a cookie set over plain HTTP would stand in for `tls`, one set over TLS: the same name, for
// hosts that overlap, on paths that overlap.
bool wouldShadow(const HttpCookie& plain, const HttpCookie& tls) {
    return plain.name == tls.name &&
           (domainMatches(plain.domain, tls.domain) || domainMatches(tls.domain, plain.domain)) &&
           (pathMatches(plain.path, tls.path) || pathMatches(tls.path, plain.path));
}

// Reads a cookie file item by item, without a parsed copy of the whole: a file of an older version
// may hold tens of thousands of cookies, more values than JSON from outside may, which are trimmed to
// the jar's bounds as they are read. An item that is no object, or whose text or flag member has
// another kind, is left out; other members are ignored.
class CookieFileReader : public nlohmann::json_sax<Json> {
public:
    explicit CookieFileReader(std::function<void(HttpCookie)> take) : take_(std::move(take)) {}

    std::string problem;  // why the file as a whole cannot be read

    bool null() override { return value(Kind::Other); }
    bool boolean(bool v) override {
        if (wants(Kind::Flag))
            (key_ == "hostOnly" ? cookie_.hostOnly
             : key_ == "secure" ? cookie_.secure
                                : cookie_.httpOnly) = v;
        return value(Kind::Flag);
    }
    bool number_integer(number_integer_t v) override { return number(static_cast<double>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(static_cast<double>(v)); }
    bool number_float(number_float_t v, const string_t&) override { return number(v); }
    bool string(string_t& v) override {
        if (wants(Kind::Text))
            (key_ == "name"     ? cookie_.name
             : key_ == "value"  ? cookie_.value
             : key_ == "domain" ? cookie_.domain
                                : cookie_.path) = std::move(v);
        return value(Kind::Text);
    }
    bool binary(binary_t&) override { return value(Kind::Other); }
    bool key(string_t& k) override {
        if (depth_ == 2) key_ = std::move(k);
        return true;
    }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        return refuse("not valid JSON at byte " + std::to_string(position));
    }

private:
    enum class Kind { Text, Flag, Number, Other };
    static Kind kindOf(const std::string& key) {
        if (key == "name" || key == "value" || key == "domain" || key == "path") return Kind::Text;
        if (key == "hostOnly" || key == "secure" || key == "httpOnly") return Kind::Flag;
        if (key == "expires" || key == "created" || key == "lastAccess") return Kind::Number;
        return Kind::Other;
    }
    // Whether the value now read is a member of a cookie that takes this kind.
    bool wants(Kind kind) const { return depth_ == 2 && kindOf(key_) == kind; }

    bool number(double v) {
        if (wants(Kind::Number))
            (key_ == "expires" ? cookie_.expires : key_ == "created" ? created_ : lastAccess_) = v;
        return value(Kind::Number);
    }
    bool value(Kind kind) {
        if (depth_ == 0) return refuse("not a JSON array");
        // A number member of another kind is read as missing, as a file of an older version may hold.
        const Kind wanted = depth_ == 2 ? kindOf(key_) : Kind::Other;
        if ((wanted == Kind::Text || wanted == Kind::Flag) && kind != wanted) readable_ = false;
        return true;
    }
    bool open(bool object) {
        if (depth_ == 0 && object) return refuse("not a JSON array");
        if (depth_ >= kMaxJsonDepth)
            return refuse("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        if (depth_ == 1) {
            cookie_ = HttpCookie{};
            created_.reset();
            lastAccess_.reset();
            key_.clear();
            readable_ = object;
        } else if (depth_ == 2) {
            value(Kind::Other);
        }
        ++depth_;
        return true;
    }
    bool close() {
        if (--depth_ == 1 && readable_) {
            cookie_.created = created_.value_or(0.0);
            cookie_.lastAccess = lastAccess_.value_or(cookie_.created);
            take_(std::move(cookie_));
        }
        return true;
    }
    bool refuse(std::string why) {
        problem = std::move(why);
        return false;
    }

    std::function<void(HttpCookie)> take_;
    int depth_ = 0;
    HttpCookie cookie_;
    std::optional<double> created_, lastAccess_;
    std::string key_;
    bool readable_ = false;
};

struct SharedStore {
    std::shared_ptr<CookieStore> store = std::make_shared<CookieStore>(Paths::dataDir() / "Cookies.json");
};

}  // namespace

std::shared_ptr<CookieStore> CookieStore::shared() {
    return sharedInstance<SharedStore>().store;
}

CookieStore::CookieStore(std::optional<std::filesystem::path> file) : file_(std::move(file)) {
    if (file_) load();
}

std::optional<HttpCookie> CookieStore::parseSetCookie(const std::string& text, const Url& url, double at) {
    if (!url.isValid() || url.host().empty()) return std::nullopt;
    std::string_view rest(text);
    auto firstSemi = rest.find(';');
    std::string pair = std::string(rest.substr(0, firstSemi));
    auto eq = pair.find('=');
    if (eq == std::string::npos) return std::nullopt;
    HttpCookie c;
    c.name = trimmed(std::string_view(pair).substr(0, eq));
    c.value = trimmed(std::string_view(pair).substr(eq + 1));
    if (c.name.empty() || c.name.size() + c.value.size() > kMaxCookieBytes) return std::nullopt;
    if (c.name.find_first_of("\r\n") != std::string::npos ||
        c.value.find_first_of("\r\n;") != std::string::npos)
        return std::nullopt;

    const std::string host = asciiLowercase(url.host());
    std::optional<std::string> domainAttr;
    std::optional<double> maxAgeExpiry, expiresAttr;
    std::string pathAttr;
    bool secureAttr = false;
    while (firstSemi != std::string_view::npos) {
        rest = rest.substr(firstSemi + 1);
        firstSemi = rest.find(';');
        std::string attr = trimmed(rest.substr(0, firstSemi));
        auto aeq = attr.find('=');
        std::string key = asciiLowercase(trimmed(std::string_view(attr).substr(0, aeq)));
        std::string val = aeq == std::string::npos ? "" : trimmed(std::string_view(attr).substr(aeq + 1));
        if (key == "expires") {
            time_t t = curl_getdate(val.c_str(), nullptr);
            if (t != -1) expiresAttr = static_cast<double>(t);
        } else if (key == "max-age") {
            long long seconds = 0;
            const char* b = val.data();
            const char* e = b + val.size();
            if (!val.empty() && val[0] == '+') continue;
            auto [p, ec] = std::from_chars(b, e, seconds);
            if (ec == std::errc::result_out_of_range)
                seconds = val[0] == '-' ? -1 : (1LL << 40);
            else if (ec != std::errc() || p != e)
                continue;
            maxAgeExpiry = seconds <= 0 ? 0.0 : at + static_cast<double>(seconds);
        } else if (key == "domain") {
            std::string d = asciiLowercase(val);
            if (!d.empty() && d.front() == '.') d.erase(0, 1);
            if (!d.empty()) domainAttr = d;
        } else if (key == "path") {
            // Browsers ignore a longer path as well.
            if (!val.empty() && val.front() == '/' && val.size() <= kMaxPathBytes) pathAttr = val;
        } else if (key == "secure") {
            secureAttr = true;
        } else if (key == "httponly") {
            c.httpOnly = true;
        }
    }
    if (maxAgeExpiry)
        c.expires = maxAgeExpiry;
    else if (expiresAttr)
        c.expires = expiresAttr;

    if (domainAttr) {
        // A cookie for a host that did not send it, or for every host under a public suffix (co.uk,
        // or.jp), is refused.
        if (!psl_is_cookie_domain_acceptable(publicSuffixes(), host.c_str(), domainAttr->c_str()))
            return std::nullopt;
        c.domain = *domainAttr;
        // A host that is a public suffix itself sets cookies for itself alone.
        c.hostOnly = *domainAttr == host && !isIpLiteral(host) &&
                     psl_is_public_suffix2(publicSuffixes(), host.c_str(), PSL_TYPE_ANY);
    } else {
        c.domain = host;
        c.hostOnly = true;
    }
    c.path = pathAttr.empty() ? defaultPath(url.path()) : pathAttr;
    // Plain HTTP may not set a Secure cookie; everything set over TLS stays on TLS.
    if (secureAttr && !url.isTls()) return std::nullopt;
    c.secure = url.isTls();
    c.created = at;
    c.lastAccess = at;
    return c;
}

void CookieStore::setCookiesFromHeaders(const std::vector<std::string>& values, const Url& url) {
    if (values.empty()) return;
    const double at = now();
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        for (const auto& text : values) {
            auto cookie = parseSetCookie(text, url, at);
            if (!cookie) continue;
            // Plain HTTP can neither replace a cookie set over TLS nor set one that would be sent in
            // its place or beside it (the session cookie of the TLS login).
            if (!cookie->secure && std::any_of(cookies_.begin(), cookies_.end(), [&](const HttpCookie& o) {
                    return o.secure && (!o.expires || *o.expires > at) && wouldShadow(*cookie, o);
                }))
                continue;
            auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const HttpCookie& o) {
                return o.name == cookie->name && o.domain == cookie->domain && o.path == cookie->path;
            });
            if (same != cookies_.end()) {
                cookie->created = same->created;
                cookies_.erase(same);
            }
            if (!cookie->expires || *cookie->expires > at) cookies_.push_back(*cookie);
            changed = true;
        }
        if (changed) {
            purgeExpired(at);
            evictLocked();
        }
    }
    if (changed) save();
}

std::vector<HttpCookie> CookieStore::cookiesForUrl(const Url& url) const {
    std::vector<HttpCookie> out;
    if (!url.isValid() || url.host().empty()) return out;
    const std::string host = asciiLowercase(url.host());
    const std::string path = url.path().empty() ? "/" : url.path();
    const double at = now();
    {
        std::lock_guard lock(mutex_);
        for (auto& c : cookies_) {
            if (c.expires && *c.expires <= at) continue;
            if (c.hostOnly ? host != c.domain : !domainMatches(host, c.domain)) continue;
            if (!pathMatches(path, c.path)) continue;
            if (c.secure && !url.isTls()) continue;
            c.lastAccess = at;
            out.push_back(c);
        }
    }
    // Those set over TLS first, so that no cookie from plain HTTP goes before them or takes their room
    // in the header; one from plain HTTP with the name of one of them is left out.
    std::stable_sort(out.begin(), out.end(), [](const HttpCookie& a, const HttpCookie& b) {
        if (a.secure != b.secure) return a.secure;
        if (a.path.size() != b.path.size()) return a.path.size() > b.path.size();
        return a.created < b.created;
    });
    std::erase_if(out, [&](const HttpCookie& c) {
        return !c.secure && std::any_of(out.begin(), out.end(),
                                        [&](const HttpCookie& o) { return o.secure && o.name == c.name; });
    });
    return out;
}

std::optional<std::string> CookieStore::cookieHeader(const Url& url) const {
    auto cookies = cookiesForUrl(url);
    if (cookies.empty()) return std::nullopt;
    std::string header;
    for (const auto& c : cookies) {
        const std::size_t separator = header.empty() ? 0 : 2;
        if (header.size() + separator + c.name.size() + 1 + c.value.size() > kMaxCookieHeaderBytes) continue;
        if (separator) header += "; ";
        header += c.name + "=" + c.value;
    }
    if (header.empty()) return std::nullopt;
    return header;
}

std::vector<HttpCookie> CookieStore::allCookies() const {
    std::lock_guard lock(mutex_);
    return cookies_;
}

void CookieStore::setCookie(const HttpCookie& cookie) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(cookies_, [&](const HttpCookie& o) {
            return o.name == cookie.name && o.domain == cookie.domain && o.path == cookie.path;
        });
        cookies_.push_back(cookie);
        evictLocked();
    }
    save();
}

void CookieStore::deleteCookie(const std::string& name, const std::string& domain, const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(cookies_, [&](const HttpCookie& o) {
            return o.name == name && o.domain == domain && o.path == path;
        });
    }
    save();
}

void CookieStore::removeAll() {
    {
        std::lock_guard lock(mutex_);
        cookies_.clear();
    }
    save();
}

void CookieStore::purgeExpired(double at) {
    std::erase_if(cookies_, [&](const HttpCookie& c) { return c.expires && *c.expires <= at; });
}

void CookieStore::evictLocked() {
    // Plain-text cookies first, then the least recently used, then the earliest stored.
    std::vector<std::size_t> order(cookies_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const HttpCookie& x = cookies_[a];
        const HttpCookie& y = cookies_[b];
        if (x.secure != y.secure) return !x.secure;
        return x.lastAccess < y.lastAccess;
    });
    std::map<std::string, std::size_t> perDomain;
    for (const auto& c : cookies_) ++perDomain[c.domain];
    std::vector<bool> drop(cookies_.size(), false);
    std::size_t kept = cookies_.size();
    for (std::size_t i : order) {
        std::size_t& count = perDomain[cookies_[i].domain];
        if (count <= kMaxCookiesPerDomain) continue;
        drop[i] = true;
        --count;
        --kept;
    }
    for (std::size_t i : order) {
        if (kept <= kMaxCookies) break;
        if (drop[i]) continue;
        drop[i] = true;
        --kept;
    }
    if (kept == cookies_.size()) return;
    std::vector<HttpCookie> keep;
    keep.reserve(kept);
    for (std::size_t i = 0; i < cookies_.size(); ++i)
        if (!drop[i]) keep.push_back(std::move(cookies_[i]));
    cookies_ = std::move(keep);
}

void CookieStore::save() const {
    if (!file_) return;
    if (blocked_) {
        LOG_ERROR("not writing over {}, which could not be read", file_->string());
        return;
    }
    Json list = Json::array();
    {
        std::lock_guard lock(mutex_);
        for (const auto& c : cookies_) {
            if (!c.expires) continue;  // session cookies end with the process
            list.push_back({{"name", c.name},
                            {"value", c.value},
                            {"domain", c.domain},
                            {"hostOnly", c.hostOnly},
                            {"path", c.path},
                            {"secure", c.secure},
                            {"httpOnly", c.httpOnly},
                            {"expires", *c.expires},
                            {"created", c.created},
                            {"lastAccess", c.lastAccess}});
        }
    }
    const std::string text = list.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (!writeFileAtomically(*file_, text, 0600)) LOG_ERROR("cannot write {}", file_->string());
}

void CookieStore::load() {
    removeStaleTempFiles(file_->parent_path());
    const auto contents = stored::read(*file_, "Cookies");
    if (contents.state == stored::Contents::State::Missing) return;
    if (contents.state == stored::Contents::State::Unreadable) {
        // What it holds may be fine once it can be read again.
        blocked_ = true;
        return;
    }
    const double at = now();
    std::size_t live = 0;
    {
        std::lock_guard lock(mutex_);
        CookieFileReader reader([&](HttpCookie c) {
            if (c.name.empty() || c.domain.empty()) return;
            if (c.name.size() + c.value.size() > kMaxCookieBytes) return;
            if (c.expires && *c.expires <= at) return;
            ++live;
            cookies_.push_back(std::move(c));
            // A file written before the jar had bounds is trimmed as it is read, as the jar would have been.
            if (cookies_.size() >= 2 * kMaxCookies) evictLocked();
        });
        if (!Json::sax_parse(contents.text, &reader)) {
            cookies_.clear();
            blocked_ = !stored::moveDamagedFileAside(*file_, "Cookies", reader.problem);
            return;
        }
        evictLocked();
        if (live == cookies_.size()) return;
        LOG_WARN(
            "Cookies: {} held {} cookies, more than the jar keeps; {} left out, those in plain text and "
            "the least recently used first",
            file_->string(), live, live - cookies_.size());
    }
    save();
}

}  // namespace plat
