/*
 * Keeps answers to GET requests in two levels: a memory map bounded by least recent use, and a
 * folder with one file per key, written on a serial worker queue. Storing fills memory at once and
 * leaves the serialized bytes in Disk::waiting until the queue writes them. A lookup tries memory,
 * then the waiting bytes, then the file, and puts what it finds back into memory. Neither storing
 * nor looking up consults isStorable or isFresh, so callers must ask them. mutex_ guards the
 * memory level; within Disk, fileMutex is taken before mutex.
 */
#include "platform/net/UrlCache.h"

#include <curl/curl.h>
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/JsonAccess.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"

namespace plat {
namespace fs = std::filesystem;
namespace {

// sharedInstance takes no arguments, so the shared cache's folder is fixed here.
struct SharedCache {
    std::shared_ptr<UrlCache> cache = std::make_shared<UrlCache>(Paths::cachesDir() / "UrlCache");
};

// Turns a key of any length and any characters into a fixed name of 16 hex digits; the buffer has
// one more place for the terminator. Changing the arithmetic would leave existing files
// unfindable. Two keys can share a name, which is why cachedResponse compares the address stored
// in the file.
std::string fnv1aHex(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Reads the digits after "max-age=", which is 8 characters long: "public, max-age=60, immutable"
// gives 60, since parsing stops at the comma. A missing or unreadable number gives nullopt, and
// isFresh then turns to Expires.
std::optional<long long> maxAge(const std::optional<std::string>& cacheControl) {
    if (!cacheControl) return std::nullopt;
    std::string cc = asciiLowercase(*cacheControl);
    auto at = cc.find("max-age=");
    if (at == std::string::npos) return std::nullopt;
    const char* b = cc.data() + at + 8;
    long long v = 0;
    auto [p, ec] = std::from_chars(b, cc.data() + cc.size(), v);
    if (ec != std::errc() || p == b) return std::nullopt;
    return v;
}

// JSON under any of the names servers give it; a request for the vendor's "+json" type takes them all.
bool isJsonType(std::string_view type) {
    return type == "application/json" || type == "text/json" || type == "text/javascript" ||
           type.ends_with("+json");
}

// Whether an answer of media type `type` (lower case) is one the Accept header asks for.
bool acceptsMediaType(const std::optional<std::string>& accept, const std::string& type) {
    if (!accept) return true;
    std::string_view rest = *accept;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        // The rest is advanced before the item is examined, so the continue statements below
        // cannot loop on the same item.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const auto semicolon = item.find(';');
        std::string range = asciiLowercase(trimmed(item.substr(0, semicolon)));
        if (semicolon != std::string_view::npos) {
            const std::string params = asciiLowercase(std::string(item.substr(semicolon)));
            const auto q = params.find("q=");
            if (q != std::string::npos) {
                double weight = 1;
                const char* b = params.data() + q + 2;
                std::from_chars(b, params.data() + params.size(), weight);
                if (weight <= 0) continue;
            }
        }
        if (range.empty()) continue;
        if (range == "*/*" || range == type) return true;
        if (range.ends_with("/*") && type.starts_with(range.substr(0, range.size() - 1))) return true;
        if (isJsonType(range) && isJsonType(type)) return true;
    }
    return false;
}

// One line of JSON, a newline, then the raw body. JSON escapes newlines inside strings, so the
// first newline in the file ends the head even if the body is binary. Bytes that are not UTF-8 are
// replaced in the head, where dump() would otherwise throw.
std::string serialize(const CachedUrlResponse& e) {
    Json headers = Json::array();
    for (const auto& [n, v] : e.response.headers.fields()) headers.push_back(Json::array({n, v}));
    Json head = {{"url", e.response.url.absoluteString()},
                 {"status", e.response.statusCode},
                 {"headers", headers},
                 {"storedAt", e.storedAt},
                 {"length", e.body.size()}};
    return head.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n" + e.body;
}

// Entries are written without waiting for the disk: one cut short reads as damaged, never as an answer.
std::optional<CachedUrlResponse> deserialize(const std::string& bytes) {
    auto nl = bytes.find('\n');
    if (nl == std::string::npos) return std::nullopt;
    const std::string_view headText(bytes.data(), nl);
    // Nesting is checked before parsing so that a damaged head cannot drive the parser arbitrarily
    // deep.
    if (!jsonNestingWithin(headText)) return std::nullopt;
    // Exceptions are turned off: broken JSON comes back as a discarded value, which the object
    // test below refuses.
    Json head = Json::parse(headText, nullptr, false);
    if (!head.is_object()) return std::nullopt;
    auto address = json::text(head, "url");
    auto status = json::wholeNumber(head, "status");
    auto storedAt = json::number(head, "storedAt");
    auto length = json::wholeNumber(head, "length");
    const Json* headers = json::arrayMember(head, "headers");
    auto url = address ? Url::parse(*address) : std::nullopt;
    if (!url || !status || *status < 0 || *status > 999 || !storedAt || !headers) return std::nullopt;
    // A head of 120 bytes puts the newline at index 120, so a file of 1121 bytes must declare a
    // length of 1000. A file cut short has fewer bytes than declared and is refused.
    if (!length || *length < 0 || static_cast<std::uint64_t>(*length) != bytes.size() - nl - 1)
        return std::nullopt;
    CachedUrlResponse e;
    e.response.url = *url;
    e.response.statusCode = static_cast<int>(*status);
    for (const auto& h : *headers) {
        if (!h.is_array() || h.size() != 2 || !h[0].is_string() || !h[1].is_string()) return std::nullopt;
        e.response.headers.add(h[0].get<std::string>(), h[1].get<std::string>());
    }
    e.storedAt = *storedAt;
    e.body = bytes.substr(nl + 1);
    return e;
}

// What an entry costs: its body, its head and its key.
std::size_t sizeOf(const CachedUrlResponse& entry, const std::string& key) {
    std::size_t size = entry.body.size() + key.size() + 64;
    for (const auto& [n, v] : entry.response.headers.fields()) size += n.size() + v.size() + 4;
    return size;
}

// A level keeps no entry above this share of its capacity.
constexpr std::size_t kLargestEntryShare = 20;

}  // namespace

// Looks for the directive anywhere in the header's text. Only the header is lowered, so the
// directive must be passed in lower case. An absent header has no directives.
bool hasDirective(const std::optional<std::string>& cacheControl, std::string_view directive) {
    return cacheControl && asciiLowercase(*cacheControl).find(directive) != std::string::npos;
}

// The files of a cache and the writes waiting for them. `fileMutex` orders a write against a removal
// of the same files, so a removed entry never comes back from a late write.
struct UrlCache::Disk {
    Disk(fs::path d, std::size_t c) : directory(std::move(d)), capacity(c) {}

    fs::path fileFor(const std::string& key) const { return directory / (fnv1aHex(key) + ".cache"); }

    // Writes what waits for `key`, if anything still does, then trims the folder. Worker queue.
    void write(const std::string& key) {
        std::lock_guard files(fileMutex);
        std::string bytes;
        {
            std::lock_guard lock(mutex);
            auto it = waiting.find(key);
            // Nothing waits when the entry was removed, or when an earlier queued write for the
            // same key already took the newest bytes.
            if (it == waiting.end()) return;
            bytes = std::move(it->second);
            waiting.erase(it);
        }
        // Measured before the write, which replaces the file and with it the old size.
        const std::uintmax_t replaced = sizeOnDisk(fileFor(key));
        if (!writeFileAtomically(fileFor(key), bytes, 0600, Durability::Unsynced)) {
            LOG_WARN("cannot store an answer in {}", directory.string());
            return;
        }
        // With 1000 bytes held, a file of 200 replaced by one of 500 gives 1300. The min keeps the
        // unsigned subtraction from wrapping if the file is larger than the count. While the
        // folder has not been read, held stays empty and trim() does the counting.
        if (held) *held = *held - std::min(replaced, *held) + bytes.size();
        trim();
    }

    std::optional<std::string> waitingBytes(const std::string& key) const {
        std::lock_guard lock(mutex);
        auto it = waiting.find(key);
        if (it == waiting.end()) return std::nullopt;
        return it->second;
    }

    // The waiting bytes go first, so a write that has not started finds nothing to do; one already
    // running holds fileMutex, and its file is deleted after it ends. mutex is released before
    // fileMutex is taken, because write() locks them in the opposite order and holding both here
    // could deadlock.
    void remove(const std::string& key) {
        {
            std::lock_guard lock(mutex);
            waiting.erase(key);
        }
        std::lock_guard files(fileMutex);
        const std::uintmax_t size = sizeOnDisk(fileFor(key));
        std::error_code ec;
        if (fs::remove(fileFor(key), ec) && held) *held -= std::min(size, *held);
    }

    void removeAll() {
        {
            std::lock_guard lock(mutex);
            waiting.clear();
        }
        std::lock_guard files(fileMutex);
        std::error_code ec;
        fs::remove_all(directory, ec);
        // An emptied folder has a known size, so the next write need not read it.
        held = 0;
    }

    // A missing file counts as zero, so a first write adds its whole size to the total.
    static std::uintmax_t sizeOnDisk(const fs::path& path) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(path, ec);
        return ec ? 0 : size;
    }

    // The folder is read whole only while it may be past its capacity: once at the first write, and
    // again whenever what was written since takes it past; reading it at each write costs a page of
    // thousands of pictures minutes.
    void trim() {
        if (held && *held <= capacity) return;
        std::error_code ec;
        struct File {
            fs::path path;
            std::uintmax_t size;
            fs::file_time_type time;
        };
        std::vector<File> files;
        std::uintmax_t total = 0;
        for (auto& entry : fs::directory_iterator(directory, ec)) {
            if (!entry.is_regular_file(ec)) continue;
            File f{entry.path(), entry.file_size(ec), entry.last_write_time(ec)};
            total += f.size;
            files.push_back(std::move(f));
        }
        held = total;
        if (total <= capacity) return;
        // Oldest first by the time of writing. Lookups do not touch the files, so a file that is
        // often read is dropped as early as others of its age. With a capacity of 100 and files of
        // 40, 50 and 30 from oldest to newest, removing the 40 leaves 80 and the loop stops.
        std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.time < b.time; });
        for (const auto& f : files) {
            if (total <= capacity) break;
            fs::remove(f.path, ec);
            total -= f.size;
        }
        held = total;
    }

    const fs::path directory;
    const std::size_t capacity;
    mutable std::mutex mutex;
    std::map<std::string, std::string> waiting;  // serialized entries not yet on disk
    std::mutex fileMutex;
    // The bytes of the files in the folder as last read and written since; none before it was read.
    std::optional<std::uintmax_t> held;  // under fileMutex
};

std::shared_ptr<UrlCache> UrlCache::shared() {
    return sharedInstance<SharedCache>().cache;
}

// Without a directory there is no Disk, and the cache lives in memory alone.
UrlCache::UrlCache(std::optional<fs::path> directory, std::size_t diskCapacity, std::size_t memoryCapacity)
    : memoryCapacity_(memoryCapacity),
      disk_(directory ? std::make_shared<Disk>(std::move(*directory), diskCapacity) : nullptr) {
    if (disk_) removeStaleTempFiles(disk_->directory);
}

// Queued writes hold their own reference to the Disk, so they can still run after the cache is
// gone.
UrlCache::~UrlCache() = default;

std::string UrlCache::keyFor(const HttpRequest& request) {
    return request.url.hasQuery() ? request.url.withQuery(request.url.query()).absoluteString()
                                  : request.url.withQuery("").absoluteString();
}

std::size_t UrlCache::currentMemoryUsage() const {
    std::lock_guard lock(mutex_);
    return memoryUsage_;
}

// Caller holds mutex_. Takes the entry out of the map, the use list and the byte count together,
// which must stay in step.
void UrlCache::forgetLocked(const std::string& key) const {
    auto it = memory_.find(key);
    if (it == memory_.end()) return;
    memoryUsage_ -= it->second.size;
    // The key may be a reference to this very list element, as when the oldest entry is evicted,
    // and is gone after this line. The map entry is therefore erased by iterator, and last, since
    // it holds the list position used here.
    uses_.erase(it->second.use);
    memory_.erase(it);
}

void UrlCache::rememberLocked(const std::string& key, const CachedUrlResponse& entry,
                              std::size_t size) const {
    // The old entry goes even if the new one turns out too large to keep; otherwise lookups would
    // go on returning the outdated answer.
    forgetLocked(key);
    // With a share of 20, a level of 1000 bytes takes entries of up to 50, so one large answer
    // cannot push out most of the others.
    if (size > memoryCapacity_ / kLargestEntryShare) return;
    uses_.push_front(key);
    memory_[key] = Held{entry, size, uses_.begin()};
    memoryUsage_ += size;
    while (memoryUsage_ > memoryCapacity_ && !uses_.empty()) forgetLocked(uses_.back());
}

// Returns the entry whatever its age. A miss in memory may read a file on the calling thread,
// without holding mutex_.
std::optional<CachedUrlResponse> UrlCache::cachedResponse(const HttpRequest& request) const {
    if (request.method != "GET" || !request.url.isValid()) return std::nullopt;
    const std::string key = keyFor(request);
    {
        std::lock_guard lock(mutex_);
        if (auto it = memory_.find(key); it != memory_.end()) {
            // The front of the list is the most recently used. splice moves the element without
            // invalidating its iterator, so the position kept in the map stays right.
            uses_.splice(uses_.begin(), uses_, it->second.use);
            return it->second.entry;
        }
    }
    if (!disk_) return std::nullopt;
    // Waiting bytes are newer than the file they are about to replace, so they are asked first.
    auto bytes = disk_->waitingBytes(key);
    if (!bytes) bytes = readFile(disk_->fileFor(key));
    if (!bytes) return std::nullopt;
    auto entry = deserialize(*bytes);
    if (!entry || keyFor(HttpRequest(entry->response.url)) != key)
        return std::nullopt;  // a damaged or foreign file
    std::lock_guard lock(mutex_);
    rememberLocked(key, *entry, sizeOf(*entry, key));
    return entry;
}

void UrlCache::storeCachedResponse(const CachedUrlResponse& entry, const HttpRequest& request) {
    if (request.method != "GET" || !request.url.isValid()) return;
    const std::string key = keyFor(request);
    CachedUrlResponse stored = entry;
    // The entry is filed under the request's address, not the one the answer came from, which may
    // differ after a redirect. cachedResponse checks this address against the key and would
    // otherwise refuse the file.
    stored.response.url = *Url::parse(key);
    const std::size_t size = sizeOf(stored, key);
    {
        std::lock_guard lock(mutex_);
        rememberLocked(key, stored, size);
    }
    if (!disk_) return;
    if (size > disk_->capacity / kLargestEntryShare) {
        // An older answer would now stand for one that was not kept.
        disk_->remove(key);
        return;
    }
    {
        std::lock_guard lock(disk_->mutex);
        // Replaces bytes still waiting for this key, so several quick stores of one address lead
        // to one write of the latest answer. They are put here before the write is queued, because
        // the write looks for them here.
        disk_->waiting[key] = serialize(stored);
    }
    // Never destroyed: a write may still be handed over while static objects go.
    static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::serial("UrlCache"));
    (*queue)->async([disk = disk_, key] { disk->write(key); });
}

// The key comes from the address alone, so a request of another method also removes the answer
// kept for a GET of that address.
void UrlCache::removeCachedResponse(const HttpRequest& request) {
    const std::string key = keyFor(request);
    {
        std::lock_guard lock(mutex_);
        forgetLocked(key);
    }
    if (disk_) disk_->remove(key);
}

void UrlCache::removeAll() {
    {
        std::lock_guard lock(mutex_);
        memory_.clear();
        uses_.clear();
        memoryUsage_ = 0;
    }
    if (disk_) disk_->removeAll();
}

// Only a plain 200 answer to a GET qualifies, and either side can forbid storing with "no-store".
bool UrlCache::isStorable(const HttpRequest& request, const HttpResponse& response) {
    if (request.method != "GET" || response.statusCode != 200) return false;
    if (hasDirective(request.headers.value("Cache-Control"), "no-store")) return false;
    if (hasDirective(response.header("Cache-Control"), "no-store")) return false;
    // A stand-in's page (a portal's login page for a feed) is no answer to keep.
    return acceptsMediaType(request.headers.value("Accept"), response.mimeType());
}

// The checks run from strongest to weakest: no-cache, the upper limit on age, max-age, then
// Expires. An answer with neither max-age nor Expires is not fresh.
bool UrlCache::isFresh(const CachedUrlResponse& entry, double now) {
    auto cc = entry.response.header("Cache-Control");
    if (hasDirective(cc, "no-cache")) return false;
    const double age = now - entry.storedAt;
    // The limit comes before the server's own lifetime, so even a very long max-age cannot keep an
    // entry fresh beyond it.
    if (age >= kMaxFreshSeconds) return false;
    // max-age=60 is fresh at an age of 59 seconds and stale at 60. When it is present, Expires is
    // not consulted.
    if (auto ma = maxAge(cc)) return age < static_cast<double>(*ma);
    if (auto expires = entry.response.header("Expires")) {
        time_t t = curl_getdate(expires->c_str(), nullptr);
        // curl_getdate gives -1 for text that is no date, and such an answer counts as expired.
        if (t == -1) return false;
        time_t date = -1;
        // An Expires 300 seconds after Date gives a lifetime of 300, however wrong the local clock
        // is. Without a readable Date, the time of storing takes its place.
        if (auto d = entry.response.header("Date")) date = curl_getdate(d->c_str(), nullptr);
        // Expires is measured against the server's Date so that clock skew does not matter.
        const double lifetime =
            static_cast<double>(t) - (date != -1 ? static_cast<double>(date) : entry.storedAt);
        return age < lifetime;
    }
    return false;
}

}  // namespace plat
