#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "tools/sim/Simulator.h"

namespace sim {

// A point of the simulated city.
struct RoutePoint {
    double latitude = 0;
    double longitude = 0;
};

// The city's generated streets: east-west streets every kStreetSpacingLat degrees of latitude and
// north-south streets every kStreetSpacingLon of longitude, each with a name of its own.
struct Streets {
    static constexpr double kStreetSpacingLat = 0.0045;  // about 500 m
    static constexpr double kStreetSpacingLon = 0.0052;  // about 500 m at the city's latitude
    // The street nearest to a latitude (an east-west one) or a longitude (a north-south one).
    static double nearestEastWest(double latitude);
    static double nearestNorthSouth(double longitude);
    static std::string eastWestName(double latitude);
    static std::string northSouthName(double longitude);
};

// The walking route along the streets: onto the nearest east-west street, along it to the north-south
// street nearest the destination, along that one, and off to the destination. The route service's
// JSON ({"status": "1", "count": "1", "route": {"paths": [{"steps": [{"polyline": "lon,lat;..."}]}]}}).
plat::Json walkingRoute(RoutePoint origin, RoutePoint destination);

// The map vendor's route service at the host of the "routeServiceHost" setting:
// GET /v1/direction/walking?origin=lon,lat&destination=lon,lat. Installed by whoever needs it.
class RouteService {
public:
    explicit RouteService(Simulator& simulator);
    RouteService(const RouteService&) = delete;
    RouteService& operator=(const RouteService&) = delete;

    // Answer every request with this JSON text (status 200) instead of a route; nothing restores routes.
    void setAnswer(std::optional<std::string> body);
    int requests() const;

private:
    // Shared with the handler, which may outlive this object inside the simulator.
    struct State {
        std::mutex mutex;
        std::optional<std::string> answer;
        int requests = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace sim
