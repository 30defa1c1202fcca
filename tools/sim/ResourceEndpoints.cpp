/*
 * Generates a repeatable directory of hotspots, serves it as a GeoJSON file with Last-Modified
 * checks, and keeps uploaded statistics in memory. A registry keyed by the service's address owns
 * the state, while the handlers hold weak pointers and answer 503 once it has been replaced. The
 * default directory is made lazily under the state's mutex, so a set published beforehand is
 * served instead. Both upload handlers check the session before they look at the body.
 */
#include "tools/sim/ResourceEndpoints.h"

#include <fmt/format.h>
#include <strings.h>
#include <time.h>

#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <random>

#include "platform/core/BuildSettings.h"
#include "tools/sim/Gazetteer.h"
#include "tools/sim/WebService.h"

namespace sim {
namespace {

constexpr std::size_t kDefaultHotspotCount = 5000;

// A function-local static is built on first use, whatever the order of other statics. This mutex
// guards only the map; a state's contents have a mutex of their own.
std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

// A web service's state lives as long as its handlers; a new service at the same address replaces it.
std::map<const WebService*, std::shared_ptr<ResourceState>>& registry() {
    static std::map<const WebService*, std::shared_ptr<ResourceState>> states;
    return states;
}

Response notLoggedIn() {
    return webServiceJson({{"code", "401"}, {"message", "not logged in"}}, 401);
}
Response accepted() {
    return webServiceJson({{"code", "0"}, {"message", "ok"}});
}

// Adds the quotation marks and escapes, so that a quotation mark in a name cannot break the
// hand-written GeoJSON.
std::string jsonString(const std::string& text) {
    return plat::Json(text).dump();
}

using gazetteer::kDistricts;
using gazetteer::kEastWestRoads;
const char* const kPlaces[] = {"地铁站", "图书馆",   "公园",     "广场",   "医院",   "商场",
                               "体育馆", "政务中心", "社区中心", "文化站", "菜市场", "公交站",
                               "书店",   "咖啡馆",   "游客中心", "码头"};
// A place's parts, so that one street's library can hold more than one hotspot.
const char* const kParts[] = {"", "东区", "西区", "南区", "北区"};

// A header parameter such as boundary=... or name="...".
std::optional<std::string> headerParameter(const std::string& header, const std::string& name) {
    // The search starts at a semicolon, so the value before the first one is skipped. Comparing
    // right after the semicolon and its spaces keeps name= from matching inside filename=.
    std::size_t at = 0;
    while ((at = header.find(';', at)) != std::string::npos) {
        ++at;
        while (at < header.size() && header[at] == ' ') ++at;
        if (strncasecmp(header.c_str() + at, (name + "=").c_str(), name.size() + 1) != 0) continue;
        at += name.size() + 1;
        if (at < header.size() && header[at] == '"') {
            std::size_t close = header.find('"', at + 1);
            if (close == std::string::npos) return std::nullopt;
            return header.substr(at + 1, close - at - 1);
        }
        return header.substr(at, header.find(';', at) - at);
    }
    return std::nullopt;
}

}  // namespace

// The engine is drawn from in a fixed order per hotspot (longitude, latitude, house number), so
// adding or moving a draw changes the hotspots that follow. A count of 0 gives an empty list.
std::vector<Hotspot> generateHotspots(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> longitude(gazetteer::kWest, gazetteer::kEast);
    std::uniform_real_distribution<double> latitude(gazetteer::kSouth, gazetteer::kNorth);
    std::vector<Hotspot> hotspots;
    hotspots.reserve(count);
    // Each district's hotspots take its streets' places in turn, so names repeat only once every
    // street, place and part has had one.
    std::map<std::string, std::size_t> taken;
    for (std::size_t i = 0; i < count; ++i) {
        Hotspot h;
        h.id = static_cast<std::int64_t>(100000 + i);
        // Six decimals, as a surveyed position is written.
        h.longitude = std::round(longitude(random) * 1e6) / 1e6;
        h.latitude = std::round(latitude(random) * 1e6) / 1e6;
        const std::string district = gazetteer::districtOf(h.latitude, h.longitude);
        const bool drovank = district == kDistricts[0];
        const std::size_t streets =
            drovank ? std::size(gazetteer::kDrovankStreets) : std::size(kEastWestRoads);
        // k counts the district's earlier hotspots; streets vary fastest, then places, then parts.
        // With 10 streets, k = 165 takes street 5 and round 16, hence place 16 % 16 = 0 and part
        // 16 / 16 = 1.
        const std::size_t k = taken[district]++;
        const std::string street = drovank ? std::string(gazetteer::kDrovankStreets[k % streets])
                                           : std::string(kEastWestRoads[k % streets]) + "路";
        const std::size_t round = k / streets;
        h.name = fmt::format("{}{}{}", street, kPlaces[round % std::size(kPlaces)],
                             kParts[round / std::size(kPlaces) % std::size(kParts)]);
        h.address = fmt::format("{}区{}{}号", district, street, random() % 2000 + 1);
        hotspots.push_back(std::move(h));
    }
    return hotspots;
}

std::string hotspotGeoJSON(const std::vector<Hotspot>& hotspots) {
    std::string text = R"({"type":"FeatureCollection","features":[)";
    text.reserve(hotspots.size() * 200 + 64);
    bool first = true;
    for (const auto& h : hotspots) {
        if (!first) text += ',';
        first = false;
        // Doubled braces are literal ones in a fmt format string. Name and Address bring their own
        // quotation marks from jsonString.
        fmt::format_to(std::back_inserter(text),
                       R"({{"type":"Feature","geometry":{{"type":"Point","coordinates":[{},{}]}},)"
                       R"("properties":{{"Id":{},"Name":{},"Address":{},"Status":1}}}})",
                       h.longitude, h.latitude, h.id, jsonString(h.name), jsonString(h.address));
    }
    text += "]}";
    return text;
}

// Walks the body from delimiter to delimiter, with at on the leading dashes at the start of a
// round. Text before the first delimiter is ignored; a missing boundary, blank line or closing
// delimiter rejects the whole body, not just one part.
std::optional<std::vector<UploadedPart>> multipartParts(const Request& request) {
    const std::string contentType = request.header("Content-Type");
    if (strncasecmp(contentType.c_str(), "multipart/form-data", 19) != 0) return std::nullopt;
    auto boundary = headerParameter(contentType, "boundary");
    if (!boundary || boundary->empty()) return std::nullopt;
    const std::string delimiter = "--" + *boundary;
    const std::string& body = request.body;
    std::vector<UploadedPart> parts;
    std::size_t at = body.find(delimiter);
    if (at == std::string::npos) return std::nullopt;
    for (;;) {
        at += delimiter.size();
        if (body.compare(at, 2, "--") == 0) return parts;  // the closing delimiter
        if (body.compare(at, 2, "\r\n") != 0) return std::nullopt;
        at += 2;
        const std::size_t headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string::npos) return std::nullopt;
        UploadedPart part;
        std::size_t line = at;
        while (line < headersEnd) {
            std::size_t lineEnd = body.find("\r\n", line);
            if (lineEnd == std::string::npos || lineEnd > headersEnd) lineEnd = headersEnd;
            const std::string header = body.substr(line, lineEnd - line);
            const std::size_t colon = header.find(':');
            const std::string name = header.substr(0, colon);
            std::string value = colon == std::string::npos ? "" : header.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (strcasecmp(name.c_str(), "Content-Disposition") == 0) {
                part.name = headerParameter(value, "name").value_or("");
                part.fileName = headerParameter(value, "filename").value_or("");
            } else if (strcasecmp(name.c_str(), "Content-Type") == 0) {
                part.contentType = value;
            }
            line = lineEnd + 2;
        }
        const std::size_t contentStart = headersEnd + 4;
        // The line break before a delimiter belongs to the delimiter, so it is searched for
        // together with it and left out of the bytes. Line breaks inside the content are kept.
        const std::size_t next = body.find("\r\n" + delimiter, contentStart);
        if (next == std::string::npos) return std::nullopt;
        part.bytes = body.substr(contentStart, next - contentStart);
        parts.push_back(std::move(part));
        at = next + 2;
    }
}

// Builds the list and the file before taking the lock, so requests are held up only for the swap.
// List, file and date change together, and published_ stops the default set from replacing them.
void ResourceState::publishHotspots(std::size_t count, const std::string& lastModified, unsigned seed) {
    auto hotspots = generateHotspots(count, seed);
    auto file = hotspotGeoJSON(hotspots);
    std::lock_guard lock(mutex_);
    hotspots_ = std::move(hotspots);
    hotspotFile_ = std::move(file);
    lastModified_ = lastModified;
    published_ = true;
}

// The caller must hold mutex_, which is not recursive. The date is left alone, so the default set
// goes out with kDefaultLastModified.
void ResourceState::ensureHotspotsLocked() {
    if (published_) return;
    // Only a value stored as an unsigned number counts; a missing, negative, fractional or text
    // setting falls back to the default.
    const plat::Json& setting = plat::BuildSettings::shared().value("simHotspotCount");
    const std::size_t count =
        setting.is_number_unsigned() ? setting.get<std::size_t>() : kDefaultHotspotCount;
    hotspots_ = generateHotspots(count);
    hotspotFile_ = hotspotGeoJSON(hotspots_);
    published_ = true;
}

std::vector<Hotspot> ResourceState::hotspots() {
    std::lock_guard lock(mutex_);
    ensureHotspotsLocked();
    return hotspots_;
}

std::string ResourceState::hotspotLastModified() {
    std::lock_guard lock(mutex_);
    return lastModified_;
}

std::vector<plat::Json> ResourceState::eventBatches() const {
    std::lock_guard lock(mutex_);
    return eventBatches_;
}

std::vector<UploadedPart> ResourceState::operationUploads() const {
    std::lock_guard lock(mutex_);
    return operationUploads_;
}

// Installing again on the same service replaces its registry entry, and the earlier handlers then
// find their weak pointer expired. The upload handlers also keep a reference to service, so it
// must outlive them.
void installResourceEndpoints(WebService& service) {
    auto state = std::make_shared<ResourceState>();
    {
        std::lock_guard lock(registryMutex());
        registry()[&service] = state;
    }
    std::weak_ptr<ResourceState> weak = state;

    service.serve("GET", "app/wifi.json", [weak](const Request& request) {  // HEAD too
        auto state = weak.lock();
        if (!state) return Response::text("", "text/plain", 503);
        // Held through generation and the copying of the file, so simultaneous first requests
        // build it once and the file and its date belong together.
        std::lock_guard lock(state->mutex_);
        state->ensureHotspotsLocked();
        if (notModifiedSince(request.header("If-Modified-Since"), state->lastModified_))
            return Response::text("", "", 304);
        Response r = Response::text(state->hotspotFile_, kWebServiceMediaType);
        r.headers.emplace("Last-Modified", state->lastModified_);
        return r;
    });

    service.serve("POST", "api/feedback/app", [weak, &service](const Request& request) {
        auto state = weak.lock();
        if (!state) return Response::text("", "text/plain", 503);
        if (!service.hasSession(request)) return notLoggedIn();
        // With exceptions turned off, bad JSON comes back as a discarded value and gets the 400
        // below. An array or a bare number parses but is refused too.
        plat::Json batch = plat::Json::parse(request.body, nullptr, false);
        if (batch.is_discarded() || !batch.is_object())
            return webServiceJson({{"code", "400"}, {"message", "bad batch"}}, 400);
        std::lock_guard lock(state->mutex_);
        state->eventBatches_.push_back(std::move(batch));
        return accepted();
    });

    service.serve("POST", "api/feedback/operations", [weak, &service](const Request& request) {
        auto state = weak.lock();
        if (!state) return Response::text("", "text/plain", 503);
        if (!service.hasSession(request)) return notLoggedIn();
        auto parts = multipartParts(request);
        if (!parts) return webServiceJson({{"code", "400"}, {"message", "not a form"}}, 400);
        std::lock_guard lock(state->mutex_);
        bool found = false;
        // Parts under other field names are dropped. Several file parts are all stored; with none,
        // nothing is stored and the answer is 400.
        for (auto& part : *parts) {
            if (part.name != "file") continue;
            state->operationUploads_.push_back(std::move(part));
            found = true;
        }
        return found ? accepted() : webServiceJson({{"code", "400"}, {"message", "no file"}}, 400);
    });
}

// Looking up an unknown service inserts an empty entry, filled here with a fresh state that no
// handler serves. The reference stays valid only until another install on the same service
// replaces the state.
ResourceState& resourceState(WebService& service) {
    std::lock_guard lock(registryMutex());
    auto& state = registry()[&service];
    if (!state) state = std::make_shared<ResourceState>();
    return *state;
}

}  // namespace sim
