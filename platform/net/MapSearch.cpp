/*
 * Asks a web service for a walking route between two points and hands the outcome to a delegate. A
 * search first checks both ends and the configured host, then sends a GET whose raw body is turned
 * into a response by the parser here. Refused requests, network failures and bad answers all go
 * through one failure callback. The search object and its delegate are held weakly throughout, so
 * an outcome that finds either gone is dropped silently.
 */
#include "platform/net/MapSearch.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/core/BuildSettings.h"
#include "platform/core/Json.h"
#include "platform/core/JsonAccess.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/net/HttpClient.h"

namespace plat {

namespace {

constexpr double kTimeout = 20;

// Both bounds are inclusive: a latitude of 90 passes, 90.5 does not.
bool usable(const GeoPoint& p) {
    return std::isfinite(p.latitude) && std::isfinite(p.longitude) && std::fabs(p.latitude) <= 90 &&
           std::fabs(p.longitude) <= 180;
}

// Longitude goes first, the order pointOf reads back: latitude 39.9 and longitude 116.4 give
// "116.400000,39.900000".
std::string pair(const GeoPoint& p) {
    return fmt::format("{:.6f},{:.6f}", p.longitude, p.latitude);
}

// Numbers come as numbers or as texts of numbers.
double numberOf(const Json& object, std::string_view key) {
    if (auto n = json::number(object, key)) return *n;
    if (auto t = json::text(object, key)) {
        char* end = nullptr;
        const double v = std::strtod(t->c_str(), &end);
        // The whole text must be a number: "350" gives 350, while "350m" stops at the "m" and
        // falls through to 0, as does an empty text.
        if (end != t->c_str() && *end == 0 && std::isfinite(v)) return v;
    }
    // A missing or unreadable value is 0 too, so callers cannot tell it from a real zero.
    return 0;
}

GeoPoint pointOf(const Json& object, std::string_view key) {
    GeoPoint p;
    if (auto t = json::text(object, key)) std::sscanf(t->c_str(), "%lf,%lf", &p.longitude, &p.latitude);
    return p;
}

}  // namespace

// The object must be owned by a shared_ptr: walkingRouteSearch takes weak_from_this, which would
// otherwise be empty, and no outcome would reach the delegate.
std::shared_ptr<MapSearch> MapSearch::create() {
    return std::shared_ptr<MapSearch>(new MapSearch());
}

bool MapSearch::parseRouteAnswer(const std::string& body, RouteSearchResponse& response, Error& error) {
    const Json answer = parseJsonWithin(body);
    if (!answer.is_object()) {
        error = {kMapSearchErrorDomain, kMapSearchErrorBadAnswer,
                 "the route service's answer is no JSON object"};
        return false;
    }
    // A missing status counts as a refusal too.
    if (json::text(answer, "status").value_or("") != "1") {
        error = {kMapSearchErrorDomain, kMapSearchErrorRefused,
                 json::text(answer, "info").value_or("refused")};
        return false;
    }
    // Cleared only once the answer is accepted, so a failed parse leaves the caller's response as
    // it was.
    response = {};
    response.count = static_cast<int>(numberOf(answer, "count"));
    const Json* route = json::objectMember(answer, "route");
    // An accepted answer with no route is a success with no paths, not an error.
    if (!route) return true;
    response.route.origin = pointOf(*route, "origin");
    response.route.destination = pointOf(*route, "destination");
    if (const Json* paths = json::arrayMember(*route, "paths")) {
        for (const Json& p : *paths) {
            // Entries that are no objects are skipped, so the paths can be fewer than the count
            // the service states.
            if (!p.is_object()) continue;
            RoutePath path;
            path.distance = numberOf(p, "distance");
            path.duration = numberOf(p, "duration");
            if (const Json* steps = json::arrayMember(p, "steps")) {
                for (const Json& s : *steps) {
                    if (!s.is_object()) continue;
                    RouteStep step;
                    step.instruction = json::text(s, "instruction").value_or("");
                    step.road = json::text(s, "road").value_or("");
                    step.distance = numberOf(s, "distance");
                    step.polyline = json::text(s, "polyline").value_or("");
                    path.steps.push_back(std::move(step));
                }
            }
            response.route.paths.push_back(std::move(path));
        }
    }
    return true;
}

void MapSearch::walkingRouteSearch(const WalkingRouteSearchRequest& request) {
    std::weak_ptr<MapSearch> weak = weak_from_this();
    auto fail = [weak, request](const Error& error) {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate.lock()) d->searchRequestDidFailWithError(request, error);
    };
    if (!usable(request.origin) || !usable(request.destination)) {
        // Posted rather than called directly, so the delegate hears of the failure from the main
        // loop and not from within this call.
        RunLoop::main().post([fail] {
            fail({kMapSearchErrorDomain, kMapSearchErrorBadRequest, "a route end is no coordinate"});
        });
        return;
    }
    // The route service is the program's choice, so it comes only from the settings.
    const std::string host = BuildSettings::shared().string("routeServiceHost", "");
    if (host.empty()) {
        RunLoop::main().post([fail] {
            fail({kMapSearchErrorDomain, kMapSearchErrorBadRequest, "no route service is set"});
        });
        return;
    }
    auto manager = HttpSessionManager::create();
    manager->responseSerializer = HttpResponseSerializer::create();
    manager->requestSerializer->timeoutInterval = Seconds(kTimeout);
    const std::string url = "https://" + host + "/v1/direction/walking";
    const Json parameters = {{"origin", pair(request.origin)}, {"destination", pair(request.destination)}};
    manager->GET(
        url, parameters,
        [weak, request, fail](const HttpSessionManager::TaskPtr&, const ResponseObject& object) {
            std::string body;
            // With any other kind of object the body stays empty, which is no JSON object, and the
            // search ends as a bad answer.
            if (const auto* data = std::get_if<Data>(&object)) body = *data;
            RouteSearchResponse response;
            Error error;
            if (!parseRouteAnswer(body, response, error)) {
                LOG_WARN("walking route: {}", error.localizedFailureReason);
                fail(error);
                return;
            }
            auto self = weak.lock();
            if (!self) return;
            if (auto d = self->delegate.lock()) d->onRouteSearchDone(request, response);
        },
        [fail](const HttpSessionManager::TaskPtr&, const Error& error, const Data&) {
            LOG_WARN("walking route failed: {}", error.localizedFailureReason);
            // The error is rewrapped in this class's own domain and code; only the reason text of
            // the HTTP error is kept.
            fail({kMapSearchErrorDomain, kMapSearchErrorNetwork, error.localizedFailureReason});
        });
}

}  // namespace plat
