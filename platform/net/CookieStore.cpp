#include "platform/net/CookieStore.h"

#include <curl/curl.h>
#include <libpsl.h>
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "platform/core/Shutdown.h"
#include "platform/storage/StoredFile.h"
#include "platform/text/TextEncoding.h"

namespace plat {
namespace {

constexpr std::size_t kMaxPathBytes = 1024;
// As browsers count it: cookies used since are safe from the purge past kMaxCookies.
constexpr Seconds kRecentUse = std::chrono::hours(24 * 30);
// How far a cookie's use may move before it is written again: sending it never writes the file each time.
constexpr Seconds kUseWritten = std::chrono::minutes(1);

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

// Never stored or sent back (RFC 6265bis): a control character other than a tab.
bool holdsControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char ch) {
        const auto u = static_cast<unsigned char>(ch);
        return (u < 0x20 && u != '\t') || u == 0x7f;
    });
}

// The file is JSON, whose text is UTF-8: a cookie's name, value, domain or path that is not is written
// beside its text member (which holds it with U+FFFD, as an older version reads it) in a member of its
// own (`valueBytes`...), its '%' and bytes above ASCII as %XX, so that the jar reads back the bytes it
// was given, whatever they look like.
constexpr std::pair<const char*, const char*> kExactMembers[] = {
    {"name", "nameBytes"}, {"value", "valueBytes"}, {"domain", "domainBytes"}, {"path", "pathBytes"}};

template <class Cookie>
auto& memberOf(Cookie& cookie, std::string_view text) {
    return text == "name"     ? cookie.name
           : text == "value"  ? cookie.value
           : text == "domain" ? cookie.domain
                              : cookie.path;
}

std::string escapedBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x80 && ch != '%') {
            out += ch;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        }
    }
    return out;
}

// Nothing for a '%' without two hex digits (a damaged file).
std::optional<std::string> unescapedBytes(std::string_view text) {
    const auto digit = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? digit(text[i + 1]) : -1;
        const int low = high >= 0 ? digit(text[i + 2]) : -1;
        if (low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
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
// another kind, or whose bytes member does not read, is left out; other members are ignored.
class CookieFileReader : public nlohmann::json_sax<Json> {
public:
    // `sent`: whether the cookie was ever sent.
    explicit CookieFileReader(std::function<void(HttpCookie, bool sent)> take) : take_(std::move(take)) {}

    std::string problem;  // why the file as a whole cannot be read

    bool null() override { return value(Kind::Other); }
    bool boolean(bool v) override {
        if (wants(Kind::Flag))
            (key_ == "hostOnly" ? cookie_.hostOnly
             : key_ == "secure" ? cookie_.secure
             : key_ == "sent"   ? sent_.emplace()
                                : cookie_.httpOnly) = v;
        return value(Kind::Flag);
    }
    bool number_integer(number_integer_t v) override { return number(static_cast<double>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(static_cast<double>(v)); }
    bool number_float(number_float_t v, const string_t&) override { return number(v); }
    bool string(string_t& v) override {
        if (wants(Kind::Text)) {
            const auto member =
                std::find_if(std::begin(kExactMembers), std::end(kExactMembers),
                             [&](const auto& m) { return key_ == m.first || key_ == m.second; });
            if (key_ == member->first) {
                memberOf(cookie_, key_) = std::move(v);
            } else if (auto bytes = unescapedBytes(v)) {
                exact_[std::size_t(member - std::begin(kExactMembers))] = std::move(bytes);
            } else {
                readable_ = false;
            }
        }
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
        for (const auto& [text, bytes] : kExactMembers)
            if (key == text || key == bytes) return Kind::Text;
        if (key == "hostOnly" || key == "secure" || key == "httpOnly" || key == "sent") return Kind::Flag;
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
            sent_.reset();
            for (auto& exact : exact_) exact.reset();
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
            for (std::size_t i = 0; i < exact_.size(); ++i)
                if (exact_[i]) memberOf(cookie_, kExactMembers[i].first) = std::move(*exact_[i]);
            cookie_.created = created_.value_or(0.0);
            cookie_.lastAccess = lastAccess_.value_or(cookie_.created);
            // A file of an older version tells use only by a last access after the cookie was made.
            const bool sent = sent_.value_or(cookie_.lastAccess > cookie_.created);
            take_(std::move(cookie_), sent);
        }
        return true;
    }
    bool refuse(std::string why) {
        problem = std::move(why);
        return false;
    }

    std::function<void(HttpCookie, bool)> take_;
    int depth_ = 0;
    HttpCookie cookie_;
    std::optional<double> created_, lastAccess_;
    std::optional<bool> sent_;
    std::array<std::optional<std::string>, std::size(kExactMembers)> exact_;  // the bytes members read
    std::string key_;
    bool readable_ = false;
};

struct SharedStore {
    std::shared_ptr<CookieStore> store = std::make_shared<CookieStore>(Paths::dataDir() / "Cookies.json");
};

// The site a cookie domain belongs to, whose cookies share one bound: its registrable domain, or the
// name itself for an address or a public suffix.
std::string siteOf(const std::string& domain) {
    if (isIpLiteral(domain)) return domain;
    const char* site = psl_registrable_domain(publicSuffixes(), domain.c_str());
    return site ? std::string(site) : domain;
}

std::mutex& hookMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void()>& beforeFileWrite() {
    static std::function<void()> hook;
    return hook;
}

std::shared_ptr<DispatchQueue>& writerQueue() {
    // Never destroyed: a store may still hand over its last write while static objects go.
    static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::serial("Cookies"));
    return *queue;
}

}  // namespace

struct CookieStore::Jar : std::enable_shared_from_this<Jar> {
    // Shared with the writes that hold it, so that a write takes the jar without copying its text.
    struct Stored {
        std::shared_ptr<const HttpCookie> cookie;
        double lastAccess = 0;  // when it was last set or sent
        std::uint64_t seq = 0;  // order of setting
        bool sent = false;      // ever, set again or not
    };
    using Site = std::vector<Stored>;  // in order of setting; at most kMaxCookiesPerDomain + 1

    explicit Jar(std::optional<std::filesystem::path> f) : file(std::move(f)) {}

    const std::optional<std::filesystem::path> file;
    mutable std::mutex mutex;  // guards all below but what `writing` guards
    std::unordered_map<std::string, Site> sites;
    std::size_t total = 0;
    std::uint64_t nextSeq = 0;
    bool blocked = false;                  // the file could not be read or moved aside: never written over
    bool handedOver = false;               // another store writes the file now
    std::uint64_t generation = 0;          // changes made to the jar
    std::uint64_t snapshotGeneration = 0;  // the generation the latest write took
    bool writeScheduled = false;
    std::optional<Nanos> lastWriteStart;  // on the run loop's clock
    std::size_t writesInFlight = 0;
    std::condition_variable written;
    // Until then no cookie used within kRecentUse can have aged past it: a purge would find nothing.
    double nothingAgesBefore = 0;

    std::mutex writing;  // one write of the file at a time
    std::uint64_t writtenGeneration = 0;

    // Which of two cookies of a site goes first: those in plain text, then the least recently used,
    // then the earliest set.
    static bool goesBefore(const Stored& a, const Stored& b) {
        if (a.cookie->secure != b.cookie->secure) return !a.cookie->secure;
        if (a.lastAccess != b.lastAccess) return a.lastAccess < b.lastAccess;
        return a.seq < b.seq;
    }

    Site* siteLocked(const std::string& site) {
        auto it = sites.find(site);
        return it == sites.end() ? nullptr : &it->second;
    }

    void dropExpiredLocked(Site& list, double at) {
        total -= std::erase_if(
            list, [&](const Stored& o) { return o.cookie->expires && *o.cookie->expires <= at; });
    }

    // Stores `cookie` of `site` in place of one of its name, domain and path; its site keeps its bound.
    void insertLocked(const std::string& site, HttpCookie cookie, double at, bool sent = false) {
        Site& list = sites[site];
        auto same = std::find_if(list.begin(), list.end(), [&](const Stored& o) {
            return o.cookie->name == cookie.name && o.cookie->domain == cookie.domain &&
                   o.cookie->path == cookie.path;
        });
        if (same != list.end()) {
            cookie.created = same->cookie->created;
            // A session its service sets again with each answer is still one in use.
            sent = sent || same->sent;
            list.erase(same);
            --total;
        }
        ++generation;
        if (!cookie.expires || *cookie.expires > at) {
            const double used = cookie.lastAccess;
            list.push_back({std::make_shared<const HttpCookie>(std::move(cookie)), used, nextSeq++, sent});
            ++total;
        }
        dropExpiredLocked(list, at);
        if (list.size() > kMaxCookiesPerDomain) {
            list.erase(std::min_element(list.begin(), list.end(), goesBefore));
            --total;
        }
        if (list.empty()) sites.erase(site);
    }

    // Past kMaxCookies, the cookies not used within kRecentUse go, those in plain text first, then the
    // least recently used, as browsers purge their jars: those used since stay, however many sites set
    // cookies. Past kMaxCookiesAtAll, recent ones go too (a hundredth more, so that a flood does not
    // sort the jar at every answer): first from the sites holding more than kFewCookiesPerSite, the one
    // holding the most first, down to that many; then those never sent, in plain text first, the least
    // recently used first, so that a flood of new cookies goes before the session a service keeps
    // sending. `force`: cookies of any age may have come in (a file read).
    void purgeLocked(double at, bool force = false) {
        if (total <= kMaxCookies || (!force && total <= kMaxCookiesAtAll && at < nothingAgesBefore)) return;
        const std::size_t before = total;
        for (auto& [key, list] : sites) dropExpiredLocked(list, at);
        const double recent = at - kRecentUse.count();
        std::vector<Stored*> old;
        for (auto& [key, list] : sites)
            for (auto& stored : list)
                if (stored.lastAccess <= recent) old.push_back(&stored);
        if (total > kMaxCookies && !old.empty()) {
            const std::size_t excess = std::min(total - kMaxCookies, old.size());
            std::nth_element(old.begin(), old.begin() + (excess - 1), old.end(),
                             [](const Stored* a, const Stored* b) { return goesBefore(*a, *b); });
            for (std::size_t i = 0; i < excess; ++i) old[i]->cookie.reset();
            removeMarkedLocked();
        }
        if (total > kMaxCookiesAtAll) {
            std::size_t excess = total - (kMaxCookiesAtAll - kMaxCookiesAtAll / 100);
            excess -= fromCrowdedSitesLocked(excess);
            std::vector<Stored*> all;
            all.reserve(total);
            for (auto& [key, list] : sites)
                for (auto& stored : list)
                    if (stored.cookie) all.push_back(&stored);
            excess = std::min(excess, all.size());
            if (excess > 0) {
                std::nth_element(all.begin(), all.begin() + (excess - 1), all.end(),
                                 [](const Stored* a, const Stored* b) { return goesFirstAtAll(*a, *b); });
                for (std::size_t i = 0; i < excess; ++i) all[i]->cookie.reset();
            }
            removeMarkedLocked();
        }
        std::erase_if(sites, [](const auto& entry) { return entry.second.empty(); });
        nothingAgesBefore = std::numeric_limits<double>::infinity();
        for (const auto& [key, list] : sites)
            for (const auto& stored : list)
                nothingAgesBefore = std::min(nothingAgesBefore, stored.lastAccess + kRecentUse.count());
        if (total != before) ++generation;
    }

    // Which of two recent cookies goes first past kMaxCookiesAtAll: those never sent, then by a site's
    // order.
    static bool goesFirstAtAll(const Stored& a, const Stored& b) {
        if (a.sent != b.sent) return !a.sent;
        return goesBefore(a, b);
    }

    // Up to `excess` cookies of the sites holding more than kFewCookiesPerSite, the site holding the most
    // giving first (between sites holding as many, the one whose cookie goes first), each down to that
    // many; marked to go. Returns how many.
    std::size_t fromCrowdedSitesLocked(std::size_t excess) {
        struct Giver {
            Site* list;
            std::vector<std::size_t> order;  // its cookies in the order they go
            std::size_t given = 0;
            std::size_t held() const { return order.size() - given; }
            const Stored& next() const { return (*list)[order[given]]; }
        };
        std::vector<Giver> givers;
        for (auto& entry : sites) {
            Site& list = entry.second;
            if (list.size() <= kFewCookiesPerSite) continue;
            Giver g{&list, std::vector<std::size_t>(list.size())};
            for (std::size_t i = 0; i < list.size(); ++i) g.order[i] = i;
            std::sort(g.order.begin(), g.order.end(),
                      [&](std::size_t a, std::size_t b) { return goesFirstAtAll(list[a], list[b]); });
            givers.push_back(std::move(g));
        }
        // A heap whose top is the site to give next.
        const auto givesLater = [&](std::size_t a, std::size_t b) {
            const Giver& x = givers[a];
            const Giver& y = givers[b];
            if (x.held() != y.held()) return x.held() < y.held();
            return goesFirstAtAll(y.next(), x.next());
        };
        std::vector<std::size_t> heap(givers.size());
        for (std::size_t i = 0; i < heap.size(); ++i) heap[i] = i;
        std::make_heap(heap.begin(), heap.end(), givesLater);
        std::size_t given = 0;
        while (given < excess && !heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), givesLater);
            Giver& g = givers[heap.back()];
            (*g.list)[g.order[g.given++]].cookie.reset();
            ++given;
            if (g.held() > kFewCookiesPerSite)
                std::push_heap(heap.begin(), heap.end(), givesLater);
            else
                heap.pop_back();
        }
        return given;
    }

    // Removes the cookies a purge marked by letting them go.
    void removeMarkedLocked() {
        for (auto& [key, list] : sites)
            total -= std::erase_if(list, [](const Stored& o) { return !o.cookie; });
        std::erase_if(sites, [](const auto& entry) { return entry.second.empty(); });
    }

    // The cookies in the order they were set.
    std::vector<Stored> allLocked(bool persistentOnly, double at) const {
        std::vector<Stored> out;
        out.reserve(total);
        for (const auto& [key, list] : sites)
            for (const auto& stored : list)
                if (!persistentOnly || (stored.cookie->expires && *stored.cookie->expires > at))
                    out.push_back(stored);
        std::sort(out.begin(), out.end(), [](const Stored& a, const Stored& b) { return a.seq < b.seq; });
        return out;
    }

    // Hands the write of the latest jar to the worker queue, at most once per kWriteInterval.
    void scheduleWrite() {
        Nanos wait{0};
        {
            std::lock_guard lock(mutex);
            if (!file || handedOver || writeScheduled || snapshotGeneration == generation) return;
            writeScheduled = true;
            if (lastWriteStart) wait = *lastWriteStart + toNanos(kWriteInterval) - currentClock().steadyNow();
        }
        auto write = [jar = shared_from_this()] { writerQueue()->async([jar] { jar->writeLatest(true); }); };
        if (wait <= Nanos(0)) {
            write();
            return;
        }
        // The loop's clock, so that tests move it.
        const auto later = [write, wait] { dispatchAfter(wait, write); };
        if (isMainThread())
            later();
        else
            dispatchMain(later);
    }

    // Writes the jar as it is now, if it changed since the latest write began; `handOver`: and never
    // again, another store of the file reading it now.
    void writeLatest(bool scheduled, bool handOver = false) {
        std::vector<Stored> cookies;
        std::uint64_t taken = 0;
        bool writable = true;
        {
            std::unique_lock lock(mutex);
            if (scheduled) writeScheduled = false;
            if (!file || handedOver) return;
            handedOver = handOver;
            if (snapshotGeneration == generation) {
                // A write already has the latest jar: one who needs it on disk waits for it.
                if (!scheduled) written.wait(lock, [&] { return writesInFlight == 0; });
                return;
            }
            taken = snapshotGeneration = generation;
            ++writesInFlight;
            lastWriteStart = currentClock().steadyNow();
            writable = !blocked;
            // Session cookies end with the process.
            if (writable) cookies = allLocked(true, now());
        }
        writeSnapshot(std::move(cookies), taken, writable);
        {
            std::lock_guard lock(mutex);
            --writesInFlight;
        }
        written.notify_all();
    }

    void writeSnapshot(std::vector<Stored> cookies, std::uint64_t taken, bool writable) {
        std::lock_guard lock(writing);
        if (taken <= writtenGeneration) return;  // a later jar was written already
        writtenGeneration = taken;
        if (!writable) {
            LOG_ERROR("not writing over {}, which could not be read", file->string());
            return;
        }
        std::function<void()> hook;
        {
            std::lock_guard hookLock(hookMutex());
            hook = beforeFileWrite();
        }
        if (hook) hook();
        std::size_t bytes = 2;
        for (const auto& stored : cookies) {
            const HttpCookie& c = *stored.cookie;
            bytes += c.name.size() + c.value.size() + c.domain.size() + c.path.size() + 192;
        }
        std::string text = "[";
        text.reserve(bytes);
        for (const auto& stored : cookies) {
            const HttpCookie& c = *stored.cookie;
            if (text.size() > 1) text += ',';
            Json item{{"name", c.name},         {"value", c.value},
                      {"domain", c.domain},     {"hostOnly", c.hostOnly},
                      {"path", c.path},         {"secure", c.secure},
                      {"httpOnly", c.httpOnly}, {"expires", *c.expires},
                      {"created", c.created},   {"lastAccess", stored.lastAccess},
                      {"sent", stored.sent}};
            for (const auto& [member, bytes] : kExactMembers)
                if (const std::string& held = memberOf(c, member); !isValidUTF8(held))
                    item[bytes] = escapedBytes(held);
            text += item.dump(-1, ' ', false, Json::error_handler_t::replace);
        }
        text += ']';
        cookies = {};
        if (!writeFileAtomically(*file, text, 0600)) LOG_ERROR("cannot write {}", file->string());
    }
};

namespace {

// The stores with a file, so that one about to read a file, and the shutdown, find what waits to be
// written.
struct LiveJars {
    std::mutex mutex;
    std::vector<std::weak_ptr<CookieStore::Jar>> list;

    void add(const std::shared_ptr<CookieStore::Jar>& jar) {
        std::lock_guard lock(mutex);
        std::erase_if(list, [](const auto& weak) { return weak.expired(); });
        list.push_back(jar);
    }
    std::vector<std::shared_ptr<CookieStore::Jar>> all() {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<CookieStore::Jar>> out;
        for (const auto& weak : list)
            if (auto jar = weak.lock()) out.push_back(std::move(jar));
        return out;
    }
};
LiveJars& liveJars() {
    static auto* jars = new LiveJars;
    return *jars;
}

// At shutdown, once the network has stopped, so that every cookie it brought is in: what waits is
// written before the queues end, and the loop's timers that would have written it are dropped.
void writeEveryJar() {
    for (const auto& jar : liveJars().all()) {
        {
            std::lock_guard lock(jar->mutex);
            jar->writeScheduled = false;
        }
        jar->writeLatest(false);
    }
}
[[maybe_unused]] const bool registeredForShutdown = addShutdownWrite(&writeEveryJar);

}  // namespace

std::shared_ptr<CookieStore> CookieStore::shared() {
    return sharedInstance<SharedStore>().store;
}

CookieStore::CookieStore(std::optional<std::filesystem::path> file)
    : jar_(std::make_shared<Jar>(std::move(file))) {
    if (!jar_->file) return;
    // Another store of this file (a session made again) hands over what it has not written yet and
    // writes it no more, so that it never writes over what this one keeps.
    for (const auto& other : liveJars().all())
        if (other->file == jar_->file) other->writeLatest(false, true);
    liveJars().add(jar_);
    load();
    jar_->scheduleWrite();
}

CookieStore::~CookieStore() {
    jar_->writeLatest(false);
}

void CookieStore::flush() {
    jar_->writeLatest(false);
}

void CookieStore::setBeforeFileWrite(std::function<void()> hook) {
    std::lock_guard lock(hookMutex());
    beforeFileWrite() = std::move(hook);
}

std::optional<HttpCookie> CookieStore::parseSetCookie(const std::string& text, const Url& url, double at) {
    if (!url.isValid() || url.host().empty()) return std::nullopt;
    // A line holding a control character is ignored whole (RFC 6265bis), so that none is stored or sent
    // back.
    if (holdsControl(text)) return std::nullopt;
    std::string_view rest(text);
    auto firstSemi = rest.find(';');
    std::string pair = std::string(rest.substr(0, firstSemi));
    auto eq = pair.find('=');
    if (eq == std::string::npos) return std::nullopt;
    HttpCookie c;
    c.name = trimmed(std::string_view(pair).substr(0, eq));
    c.value = trimmed(std::string_view(pair).substr(eq + 1));
    if (c.name.empty() || c.name.size() + c.value.size() > kMaxCookieBytes) return std::nullopt;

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
    // A prefixed name promises how the cookie was set (RFC 6265bis), which servers trust: over TLS with
    // Secure, and for `__Host-` by this host alone for the whole of it.
    const auto prefixed = [&](std::string_view prefix) {
        return equalsIgnoringCase(std::string_view(c.name).substr(0, prefix.size()), prefix);
    };
    if ((prefixed("__Secure-") || prefixed("__Host-")) && !secureAttr) return std::nullopt;
    if (prefixed("__Host-") && (domainAttr || pathAttr != "/")) return std::nullopt;
    c.secure = url.isTls();
    c.created = at;
    c.lastAccess = at;
    return c;
}

void CookieStore::setCookiesFromHeaders(const std::vector<std::string>& values, const Url& url) {
    if (values.empty()) return;
    const double at = now();
    std::string lastDomain, lastSite;
    {
        std::lock_guard lock(jar_->mutex);
        const std::uint64_t before = jar_->generation;
        for (const auto& text : values) {
            auto cookie = parseSetCookie(text, url, at);
            if (!cookie) continue;
            if (cookie->domain != lastDomain) {
                lastDomain = cookie->domain;
                lastSite = siteOf(lastDomain);
            }
            // Plain HTTP can neither replace a cookie set over TLS nor set one that would be sent in
            // its place or beside it (the session cookie of the TLS login). Hosts and domains that
            // overlap are of one site.
            if (const Jar::Site* site = cookie->secure ? nullptr : jar_->siteLocked(lastSite);
                site && std::any_of(site->begin(), site->end(), [&](const Jar::Stored& o) {
                    return o.cookie->secure && (!o.cookie->expires || *o.cookie->expires > at) &&
                           wouldShadow(*cookie, *o.cookie);
                }))
                continue;
            jar_->insertLocked(lastSite, std::move(*cookie), at);
        }
        if (jar_->generation == before) return;
        jar_->purgeLocked(at);
    }
    jar_->scheduleWrite();
}

std::vector<HttpCookie> CookieStore::cookiesForUrl(const Url& url) const {
    std::vector<HttpCookie> out;
    if (!url.isValid() || url.host().empty()) return out;
    const std::string host = asciiLowercase(url.host());
    const std::string path = url.path().empty() ? "/" : url.path();
    const std::string site = siteOf(host);
    const double at = now();
    bool useToWrite = false;
    {
        std::lock_guard lock(jar_->mutex);
        if (Jar::Site* list = jar_->siteLocked(site)) {
            for (auto& stored : *list) {
                const HttpCookie& c = *stored.cookie;
                if (c.expires && *c.expires <= at) continue;
                if (c.hostOnly ? host != c.domain : !domainMatches(host, c.domain)) continue;
                if (!pathMatches(path, c.path)) continue;
                if (c.secure && !url.isTls()) continue;
                // The file keeps a cookie's use, a minute either way, as the purges look at it.
                if (!stored.sent || at - stored.lastAccess > kUseWritten.count()) useToWrite = true;
                stored.lastAccess = at;
                stored.sent = true;
                out.push_back(c);
                out.back().lastAccess = at;
            }
        }
        if (useToWrite) ++jar_->generation;
    }
    if (useToWrite) jar_->scheduleWrite();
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
    std::vector<Jar::Stored> all;
    {
        std::lock_guard lock(jar_->mutex);
        all = jar_->allLocked(false, 0);
    }
    std::vector<HttpCookie> out;
    out.reserve(all.size());
    for (const auto& stored : all) {
        out.push_back(*stored.cookie);
        out.back().lastAccess = stored.lastAccess;
    }
    return out;
}

void CookieStore::setCookie(const HttpCookie& cookie) {
    const double at = now();
    {
        std::lock_guard lock(jar_->mutex);
        jar_->insertLocked(siteOf(cookie.domain), cookie, at);
        jar_->purgeLocked(at, true);
    }
    jar_->scheduleWrite();
}

void CookieStore::deleteCookie(const std::string& name, const std::string& domain, const std::string& path) {
    {
        std::lock_guard lock(jar_->mutex);
        const std::string site = siteOf(domain);
        Jar::Site* list = jar_->siteLocked(site);
        if (!list) return;
        const std::size_t removed = std::erase_if(*list, [&](const Jar::Stored& o) {
            return o.cookie->name == name && o.cookie->domain == domain && o.cookie->path == path;
        });
        if (!removed) return;
        jar_->total -= removed;
        ++jar_->generation;
        if (list->empty()) jar_->sites.erase(site);
    }
    jar_->scheduleWrite();
}

void CookieStore::removeAll() {
    {
        std::lock_guard lock(jar_->mutex);
        jar_->sites.clear();
        jar_->total = 0;
        ++jar_->generation;
    }
    jar_->scheduleWrite();
}

void CookieStore::load() {
    const auto& file = *jar_->file;
    removeStaleTempFiles(file.parent_path());
    const auto contents = stored::read(file, "Cookies");
    if (contents.state == stored::Contents::State::Missing) return;
    std::lock_guard lock(jar_->mutex);
    if (contents.state == stored::Contents::State::Unreadable) {
        // What it holds may be fine once it can be read again.
        jar_->blocked = true;
        return;
    }
    const double at = now();
    std::size_t live = 0;
    CookieFileReader reader([&](HttpCookie c, bool sent) {
        if (c.name.empty() || c.domain.empty()) return;
        // As a Set-Cookie line holding one is ignored: a file of an older version may hold such.
        if (holdsControl(c.name) || holdsControl(c.value) || holdsControl(c.domain) || holdsControl(c.path))
            return;
        if (c.name.size() + c.value.size() > kMaxCookieBytes) return;
        if (c.expires && *c.expires <= at) return;
        ++live;
        const std::string site = siteOf(c.domain);
        jar_->insertLocked(site, std::move(c), at, sent);
        // A file written before the jar had bounds is trimmed as it is read, as the jar would have been.
        if (jar_->total >= 2 * kMaxCookiesAtAll) jar_->purgeLocked(at, true);
    });
    if (!Json::sax_parse(contents.text, &reader)) {
        jar_->sites.clear();
        jar_->total = 0;
        jar_->blocked = !stored::moveDamagedFileAside(file, "Cookies", reader.problem);
        jar_->generation = jar_->snapshotGeneration = 0;
        return;
    }
    jar_->purgeLocked(at, true);
    // What was read is what the file holds.
    jar_->snapshotGeneration = jar_->generation;
    if (live == jar_->total) return;
    ++jar_->generation;
    LOG_WARN(
        "Cookies: {} held {} cookies, more than the jar keeps; {} left out, those unused for 30 days "
        "first, in plain text and the least recently used first",
        file.string(), live, live - jar_->total);
}

}  // namespace plat
