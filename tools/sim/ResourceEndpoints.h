#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace sim {

class WebService;
struct Request;

// One hotspot of the generated directory.
struct Hotspot {
    std::int64_t id = 0;
    std::string name;
    std::string address;
    double longitude = 0;
    double latitude = 0;
};

// `count` hotspots spread over a city-sized area (about 50 km across), the same for the same seed.
std::vector<Hotspot> generateHotspots(std::size_t count, unsigned seed = 1);
// The hotspot data file of those hotspots: a compact GeoJSON FeatureCollection of points.
std::string hotspotGeoJSON(const std::vector<Hotspot>& hotspots);

// One part of a multipart/form-data body.
struct UploadedPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string bytes;
};
// The parts of a multipart/form-data request; nothing when the body is not one.
std::optional<std::vector<UploadedPart>> multipartParts(const Request& request);

// What the resource endpoints serve and received, kept in memory.
class ResourceState {
public:
    // The hotspot file: GET and HEAD "app/wifi.json", with Last-Modified and 304 answers. Made on the
    // first request from the "simHotspotCount" setting (5,000 by default) unless published before.
    void publishHotspots(std::size_t count, const std::string& lastModified, unsigned seed = 1);
    std::vector<Hotspot> hotspots();
    std::string hotspotLastModified();

    // Batches of connection events accepted at "api/feedback/app".
    std::vector<plat::Json> eventBatches() const;
    // File parts accepted at "api/feedback/operations".
    std::vector<UploadedPart> operationUploads() const;

    static constexpr const char* kDefaultLastModified = "Tue, 01 Mar 2016 08:00:00 GMT";

private:
    friend void installResourceEndpoints(WebService& service);
    void ensureHotspotsLocked();

    mutable std::mutex mutex_;
    bool published_ = false;
    std::vector<Hotspot> hotspots_;
    std::string hotspotFile_;
    std::string lastModified_ = kDefaultLastModified;
    std::vector<plat::Json> eventBatches_;
    std::vector<UploadedPart> operationUploads_;
};

// The operator's resource endpoints: the hotspot data file and the statistics uploads. The uploads
// need the session cookie of a web-service login.
void installResourceEndpoints(WebService& service);
// The state of the endpoints installed on `service`.
ResourceState& resourceState(WebService& service);

}  // namespace sim
