#include "platform/net/CookieStore.h"

#include <curl/curl.h>
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/JsonAccess.h"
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

// Nothing when a member has the wrong kind: such a cookie is left out.
std::optional<HttpCookie> fromJson(const Json& j) {
    HttpCookie c;
    bool readable = true;
    auto text = [&](const char* key, std::string& out, const char* fallback) {
        const Json* v = json::member(j, key);
        readable = readable && (!v || v->is_string());
        out = v && v->is_string() ? v->get<std::string>() : fallback;
    };
    auto flag = [&](const char* key, bool& out, bool fallback) {
        const Json* v = json::member(j, key);
        readable = readable && (!v || v->is_boolean());
        out = json::flag(j, key).value_or(fallback);
    };
    text("name", c.name, "");
    text("value", c.value, "");
    text("domain", c.domain, "");
    flag("hostOnly", c.hostOnly, true);
    text("path", c.path, "/");
    flag("secure", c.secure, false);
    flag("httpOnly", c.httpOnly, false);
    c.expires = json::number(j, "expires");
    c.created = json::number(j, "created").value_or(0.0);
    c.lastAccess = json::number(j, "lastAccess").value_or(c.created);
    if (!readable) return std::nullopt;
    return c;
}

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
        // A cookie for a whole top-level domain, or for a host that did not send it, is refused.
        if (domainAttr->find('.') == std::string::npos && *domainAttr != host) return std::nullopt;
        if (!domainMatches(host, *domainAttr)) return std::nullopt;
        if (isIpLiteral(host) && *domainAttr != host) return std::nullopt;
        c.domain = *domainAttr;
        c.hostOnly = false;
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
            auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const HttpCookie& o) {
                return o.name == cookie->name && o.domain == cookie->domain && o.path == cookie->path;
            });
            if (same != cookies_.end()) {
                if (same->secure && !url.isTls()) continue;  // plain HTTP cannot replace a TLS cookie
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
    std::stable_sort(out.begin(), out.end(), [](const HttpCookie& a, const HttpCookie& b) {
        if (a.path.size() != b.path.size()) return a.path.size() > b.path.size();
        return a.created < b.created;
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
    const bool shallow = jsonNestingWithin(contents.text);
    Json list = shallow ? Json::parse(contents.text, nullptr, false) : Json();
    if (!list.is_array()) {
        const char* problem = shallow ? "not a JSON array" : "nested too deep";
        blocked_ = !stored::moveDamagedFileAside(*file_, "Cookies", problem);
        return;
    }
    const double at = now();
    std::lock_guard lock(mutex_);
    for (const auto& item : list) {
        auto c = fromJson(item);
        if (!c || c->name.empty() || c->domain.empty()) continue;
        if (c->name.size() + c->value.size() > kMaxCookieBytes) continue;
        if (c->expires && *c->expires <= at) continue;
        cookies_.push_back(std::move(*c));
    }
    evictLocked();  // a file written before the jar had bounds
}

}  // namespace plat
