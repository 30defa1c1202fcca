#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Error.h"

// The place-search service of the map: walking routes between two points, asked of the route
// service at the host of the "routeServiceHost" setting over TLS. Main thread; answers on the main loop.
namespace plat {

inline constexpr const char* kMapSearchErrorDomain = "plat.mapsearch";
enum MapSearchErrorCode : long {
    kMapSearchErrorNetwork = 1,     // no answer, or an HTTP failure
    kMapSearchErrorBadAnswer = 2,   // not the service's JSON
    kMapSearchErrorRefused = 3,     // the service's own failure status
    kMapSearchErrorBadRequest = 4,  // a point that is no coordinate
};

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

struct WalkingRouteSearchRequest {
    GeoPoint origin;
    GeoPoint destination;
};

// One stretch along one street. `polyline` is the service's text: "lon,lat;lon,lat;..." as sent,
// unchecked.
struct RouteStep {
    std::string instruction;
    std::string road;
    double distance = 0;  // metres
    std::string polyline;
};

struct RoutePath {
    double distance = 0;  // metres
    double duration = 0;  // seconds
    std::vector<RouteStep> steps;
};

struct Route {
    GeoPoint origin;
    GeoPoint destination;
    std::vector<RoutePath> paths;
};

struct RouteSearchResponse {
    int count = 0;  // routes found
    Route route;
};

struct ReGeocodeSearchResponse {
    std::string city, province, formattedAddress;
};

struct POI {
    std::string name, address;
    GeoPoint location;
};

struct POISearchResponse {
    int count = 0;
    std::vector<POI> pois;
};

class MapSearchDelegate {
public:
    virtual ~MapSearchDelegate() = default;
    virtual void onRouteSearchDone(const WalkingRouteSearchRequest&, const RouteSearchResponse&) {}
    virtual void searchRequestDidFailWithError(const WalkingRouteSearchRequest&, const Error&) {}
    // Answers of searches this platform offers no request for yet.
    virtual void onReGeocodeSearchDone(const ReGeocodeSearchResponse&) {}
    virtual void onPOISearchDone(const POISearchResponse&) {}
};

class MapSearch : public std::enable_shared_from_this<MapSearch> {
public:
    static std::shared_ptr<MapSearch> create();
    std::weak_ptr<MapSearchDelegate> delegate;

    // Exactly one of the delegate's route calls follows, unless the delegate or the service is gone.
    void walkingRouteSearch(const WalkingRouteSearchRequest& request);

    // The service's JSON as a response; an error when it is not one (or reports a failure).
    static bool parseRouteAnswer(const std::string& body, RouteSearchResponse& response, Error& error);

private:
    MapSearch() = default;
};

}  // namespace plat
