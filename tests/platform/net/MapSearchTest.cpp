/*
 * Runs walking route searches against a simulated route service and checks what reaches the
 * delegate, then calls the answer parser directly without any network. A search goes through ask,
 * which starts it and turns the loop until the shared Answers object has counted a callback, so
 * that count must be zero before each search. Canned answers set on the simulated service drive
 * the failure cases, while the first test uses the service's own route and also inspects the
 * request it received.
 */
#include "platform/net/MapSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/net/NetFixture.h"
#include "tools/sim/RouteService.h"

namespace {

using namespace std::chrono_literals;

// Keeps the latest outcome of a search. Both callbacks raise the same counter, so a waiting test
// wakes on success and failure alike, and a second callback shows up as a count of 2.
class Answers : public plat::MapSearchDelegate {
public:
    std::optional<plat::RouteSearchResponse> response;
    std::optional<plat::Error> error;
    int calls = 0;
    void onRouteSearchDone(const plat::WalkingRouteSearchRequest&,
                           const plat::RouteSearchResponse& r) override {
        ++calls;
        response = r;
    }
    void searchRequestDidFailWithError(const plat::WalkingRouteSearchRequest&,
                                       const plat::Error& e) override {
        ++calls;
        error = e;
    }
};

class MapSearchTest : public vtest::NetFixture {
protected:
    // The base SetUp comes first because it creates sim, which the route service is built on.
    void SetUp() override {
        NetFixture::SetUp();
        routes = std::make_unique<sim::RouteService>(*sim);
        search = plat::MapSearch::create();
        search->delegate = answers;
    }
    // The search is dropped while the simulator still runs. routes goes last, so it is still alive
    // while the base fixture stops and destroys the simulator.
    void TearDown() override {
        search.reset();
        NetFixture::TearDown();
        routes.reset();
    }
    // Waits for either callback, for at most 10 seconds. With calls still above zero from an
    // earlier search it would return at once and the test would read the old outcome. A failed
    // assertion here leaves only this helper, so callers check the outcome themselves.
    void ask(plat::GeoPoint from, plat::GeoPoint to) {
        search->walkingRouteSearch({from, to});
        ASSERT_TRUE(loop().runUntil([&] { return answers->calls > 0; }, 10s));
    }

    std::unique_ptr<sim::RouteService> routes;
    std::shared_ptr<plat::MapSearch> search;
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

// Splits "lon,lat;lon,lat" into points, longitude first. For "131.47,27.23;131.48,27.23" the first
// end is 12 and at becomes 13; the second find gives npos, which min cuts to the size 25, and at =
// 26 ends the loop. Empty text still gives one point, with nothing read into it.
std::vector<plat::GeoPoint> pairs(const std::string& text) {
    std::vector<plat::GeoPoint> points;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(';', at), text.size());
        plat::GeoPoint p;
        std::sscanf(text.substr(at, end - at).c_str(), "%lf,%lf", &p.longitude, &p.latitude);
        points.push_back(p);
        at = end + 1;
    }
    return points;
}

TEST_F(MapSearchTest, TheSimulatedCityAnswersAWalkAlongItsStreets) {
    const plat::GeoPoint from{27.2312, 131.4702}, to{27.2405, 131.4851};
    ask(from, to);
    ASSERT_TRUE(answers->response) << answers->error->localizedFailureReason;
    EXPECT_EQ(answers->calls, 1);
    const auto request = sim->journal().last("GET", "route.velmora-maps.test");
    EXPECT_EQ(request.scheme, "https");
    EXPECT_EQ(request.path, "/v1/direction/walking");
    // The service takes longitude before latitude with six decimals, the reverse of the order in
    // GeoPoint's initializer.
    EXPECT_EQ(request.formValue("origin"), "131.470200,27.231200");
    EXPECT_EQ(request.formValue("destination"), "131.485100,27.240500");

    const auto& r = *answers->response;
    EXPECT_EQ(r.count, 1);
    ASSERT_EQ(r.route.paths.size(), 1u);
    const auto& steps = r.route.paths[0].steps;
    ASSERT_GE(steps.size(), 3u);
    std::vector<plat::GeoPoint> walk;
    for (const auto& step : steps) {
        const auto points = pairs(step.polyline);
        ASSERT_GE(points.size(), 2u) << step.polyline;
        // A step follows one street: latitude or longitude stays put.
        const bool eastWest = std::fabs(points.front().latitude - points.back().latitude) < 1e-9;
        const bool northSouth = std::fabs(points.front().longitude - points.back().longitude) < 1e-9;
        EXPECT_TRUE(eastWest || northSouth) << step.polyline;
        // Joining the steps in order gives the whole walk, so its first and last points can be
        // compared with the ends asked for.
        walk.insert(walk.end(), points.begin(), points.end());
    }
    // The tolerance matches the six decimals in which the coordinates were sent.
    EXPECT_NEAR(walk.front().latitude, from.latitude, 1e-6);
    EXPECT_NEAR(walk.front().longitude, from.longitude, 1e-6);
    EXPECT_NEAR(walk.back().latitude, to.latitude, 1e-6);
    EXPECT_NEAR(walk.back().longitude, to.longitude, 1e-6);
    // The ends lie about 1.03 km apart north to south and 1.47 km east to west, some 1.8 km in a
    // straight line, so a walk along the streets in metres must exceed this floor.
    EXPECT_GT(r.route.paths[0].distance, 1500);
}

TEST_F(MapSearchTest, FailuresReachTheFailureCallback) {
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        plat::GeoPoint from;
        long code;
    };
    const std::vector<Case> cases = {
        {"the service refuses",
         R"({"status":"0","info":"OVER_LIMIT"})",
         {27.2, 131.4},
         plat::kMapSearchErrorRefused},
        {"not JSON", "<html>busy</html>", {27.2, 131.4}, plat::kMapSearchErrorBadAnswer},
        // Parsing alone would copy the deep value when the next key arrives, past the stack's end.
        {"nested beyond any real answer, then another key",
         R"({"route": )" + std::string(100'000, '[') + std::string(100'000, ']') + R"(, "status": "1"})",
         {27.2, 131.4},
         plat::kMapSearchErrorBadAnswer},
        {"an end that is no coordinate",
         std::nullopt,
         {std::nan(""), 131.4},
         plat::kMapSearchErrorBadRequest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both resets are needed: an old count would end the wait early, and an old error would
        // satisfy the assertion below without a new failure.
        answers->calls = 0;
        answers->error.reset();
        routes->setAnswer(c.answer);
        ask(c.from, {27.21, 131.41});
        ASSERT_TRUE(answers->error);
        EXPECT_EQ(answers->error->domain, plat::kMapSearchErrorDomain);
        EXPECT_EQ(answers->error->code, c.code);
    }
    // Four cases but three requests: the NaN coordinate is refused before anything is sent.
    EXPECT_EQ(routes->requests(), 3);
}

TEST_F(MapSearchTest, AnUnreachableServiceFails) {
    // Names under .invalid are reserved never to resolve, so the search fails at the network and
    // not on an answer.
    plat::BuildSettings::shared().set("routeServiceHost", "nowhere.invalid");
    ask({27.2, 131.4}, {27.21, 131.41});
    ASSERT_TRUE(answers->error);
    EXPECT_EQ(answers->error->code, plat::kMapSearchErrorNetwork);
}

TEST(MapSearchAnswer, ARouteWithoutPathsIsStillAnAnswer) {
    plat::RouteSearchResponse response;
    plat::Error error;
    ASSERT_TRUE(plat::MapSearch::parseRouteAnswer(R"({"status":"1","count":"0","route":{"paths":[]}})",
                                                  response, error));
    EXPECT_EQ(response.count, 0);
    EXPECT_TRUE(response.route.paths.empty());
    ASSERT_TRUE(plat::MapSearch::parseRouteAnswer(
        R"({"status":"1","count":1,"route":{"paths":[{"steps":[{"polyline":7},"x",{"polyline":"1,2"}]}]}})",
        response, error));
    // Of three entries, the string "x" is dropped, while the step whose polyline is a number stays
    // with an empty polyline. One malformed step therefore doesn't spoil the route.
    ASSERT_EQ(response.route.paths[0].steps.size(), 2u);
    EXPECT_EQ(response.route.paths[0].steps[0].polyline, "");
    EXPECT_EQ(response.route.paths[0].steps[1].polyline, "1,2");
}

}  // namespace
