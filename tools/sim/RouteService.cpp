/*
 * Answers walking-route requests with a route computed on a regular street grid, or with a fixed
 * text when one has been set. The handler parses origin and destination, walkingRoute turns them
 * into at most four straight legs, and the helpers measure, name and draw a leg. The request count
 * and the fixed answer live in a shared state behind a mutex, because callers and server threads
 * both touch them.
 */
#include "tools/sim/RouteService.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "tools/sim/Gazetteer.h"
#include "tools/sim/WebService.h"

namespace sim {
namespace {

using gazetteer::kEastWestRoads;
using gazetteer::kNorthSouthRoads;
constexpr double kStepPointSpacing = 0.001;  // degrees between the points of a street's line
constexpr double kWalkingSpeed = 1.2;        // metres per second

// Haversine distance on a sphere. The clamp keeps rounding from pushing the argument of asin above
// 1, which would give NaN. A latitude step of 0.0045 degrees comes to about 501 m.
double meters(RoutePoint a, RoutePoint b) {
    constexpr double kRadius = 6378137.0, kRad = M_PI / 180;
    const double dLat = (b.latitude - a.latitude) * kRad, dLon = (b.longitude - a.longitude) * kRad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(a.latitude * kRad) *
                                                                   std::cos(b.latitude * kRad) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

// Longitude comes first in the text, while RoutePoint holds latitude first.
std::string pairText(RoutePoint p) {
    return fmt::format("{:.6f},{:.6f}", p.longitude, p.latitude);
}

// The points of a straight stretch, a few per street block.
std::string line(RoutePoint from, RoutePoint to) {
    const double span =
        std::max(std::fabs(to.latitude - from.latitude), std::fabs(to.longitude - from.longitude));
    // At least one piece, so a stretch of no length does not divide by zero below. A span of
    // 0.0045 gives ceil(4.5) = 5 pieces and 6 points.
    const int pieces = std::max(1, static_cast<int>(std::ceil(span / kStepPointSpacing)));
    std::string text;
    for (int i = 0; i <= pieces; ++i) {
        const double t = static_cast<double>(i) / pieces;
        if (i) text += ';';
        text += pairText({from.latitude + (to.latitude - from.latitude) * t,
                          from.longitude + (to.longitude - from.longitude) * t});
    }
    return text;
}

std::string nameOf(const char* const* names, std::size_t count, double index, const char* suffix) {
    // The remainder of a negative index is negative, so count is added and the remainder taken
    // again: with 10 names, -1 becomes 9. Names repeat after count streets.
    const long long i = std::llround(index);
    return std::string(
               names[static_cast<std::size_t>(((i % static_cast<long long>(count)) + count) % count)]) +
           suffix;
}

}  // namespace

// Snaps to a multiple of the spacing: 30.001 / 0.0045 is about 6666.9, which rounds to 6667 and
// gives 30.0015. The name functions round the same quotient, so name and position belong to one
// street.
double Streets::nearestEastWest(double latitude) {
    return std::round(latitude / kStreetSpacingLat) * kStreetSpacingLat;
}
double Streets::nearestNorthSouth(double longitude) {
    return std::round(longitude / kStreetSpacingLon) * kStreetSpacingLon;
}
std::string Streets::eastWestName(double latitude) {
    return nameOf(kEastWestRoads, std::size(kEastWestRoads), latitude / kStreetSpacingLat, "路");
}
std::string Streets::northSouthName(double longitude) {
    return nameOf(kNorthSouthRoads, std::size(kNorthSouthRoads), longitude / kStreetSpacingLon, "路");
}

plat::Json walkingRoute(RoutePoint origin, RoutePoint destination) {
    const double streetLat = Streets::nearestEastWest(origin.latitude);
    const double streetLon = Streets::nearestNorthSouth(destination.longitude);
    const RoutePoint onStreet{streetLat, origin.longitude};
    const RoutePoint corner{streetLat, streetLon};
    const RoutePoint offStreet{destination.latitude, streetLon};
    struct Leg {
        RoutePoint from, to;
        std::string road, instruction;
    };
    const std::string eastWest = Streets::eastWestName(streetLat),
                      northSouth = Streets::northSouthName(streetLon);
    const std::vector<Leg> legs = {
        {origin, onStreet, eastWest, "步行到" + eastWest},
        {onStreet, corner, eastWest, "沿" + eastWest + "步行"},
        {corner, offStreet, northSouth, "沿" + northSouth + "步行"},
        {offStreet, destination, northSouth, "到达目的地"},
    };
    plat::Json steps = plat::Json::array();
    double total = 0;
    for (const Leg& leg : legs) {
        const double d = meters(leg.from, leg.to);
        // Legs under half a metre are left out of both steps and total. A start already on the
        // street has no first step, and equal points on a corner give no steps and a distance of
        // 0.
        if (d < 0.5) continue;
        total += d;
        steps.push_back({{"instruction", leg.instruction},
                         {"road", leg.road},
                         {"distance", fmt::format("{:.0f}", d)},
                         {"polyline", line(leg.from, leg.to)}});
    }
    const plat::Json path = {{"distance", fmt::format("{:.0f}", total)},
                             {"duration", fmt::format("{:.0f}", total / kWalkingSpeed)},
                             {"steps", steps}};
    return {
        {"status", "1"},
        {"info", "OK"},
        {"count", "1"},
        {"route", {{"origin", pairText(origin)}, {"destination", pairText(destination)}, {"paths", {path}}}}};
}

RouteService::RouteService(Simulator& simulator) {
    const std::string host =
        plat::BuildSettings::shared().string("routeServiceHost", "route.velmora-maps.test");
    simulator.route(host, "GET", "v1/direction/walking", [state = state_](const Request& request) {
        std::optional<std::string> answer;
        {
            // The answer is copied out under the lock, so the route is computed without holding
            // it. A request counts even when its parameters turn out bad.
            std::lock_guard lock(state->mutex);
            ++state->requests;
            answer = state->answer;
        }
        if (answer) return Response::text(*answer, "application/json");
        RoutePoint ends[2];
        const char* names[2] = {"origin", "destination"};
        for (int i = 0; i < 2; ++i) {
            const std::string text = request.formValue(names[i]).value_or("");
            char extra = 0;
            // The %c catches anything after the second number: "1,2" converts two items, "1,2x"
            // three. A missing parameter is an empty text and converts none; isfinite refuses nan
            // and inf, which %lf accepts.
            if (std::sscanf(text.c_str(), "%lf,%lf%c", &ends[i].longitude, &ends[i].latitude, &extra) != 2 ||
                !std::isfinite(ends[i].latitude) || !std::isfinite(ends[i].longitude))
                return Response::json({{"status", "0"}, {"info", "INVALID_PARAMS"}});
        }
        return Response::json(walkingRoute(ends[0], ends[1]));
    });
}

// An empty string is still an answer; only an empty optional brings the computed routes back.
void RouteService::setAnswer(std::optional<std::string> body) {
    std::lock_guard lock(state_->mutex);
    state_->answer = std::move(body);
}

int RouteService::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

}  // namespace sim
