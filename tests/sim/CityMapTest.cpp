/*
 * Checks the simulated city map from two sides. Tiles are fetched from the simulator by address
 * and must come back as decodable PNGs of the agreed size, or as 404 outside the valid range. The
 * map's data is then read directly, to see that river gauges lie on their river's course and
 * generated hotspots lie on land.
 */
#include "tools/sim/CityMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/graphics/ImageBytes.h"
#include "tests/sim/SimulatorFixture.h"
#include "tools/sim/MapTiles.h"
#include "tools/sim/ResourceEndpoints.h"

namespace {

using sim::citymap::Place;

class CityMapTest : public vtest::SimulatorFixture {
protected:
    // The tile under a place, as a map view at zoom z asks for it.
    vtest::CurlResult tileAt(int z, double latitude, double longitude) {
        // Web Mercator numbering: a level has n = 2^z columns and rows, counted from the west and
        // the north. For z = 3 and the place used below, n = 8, x = 6.92 and y = 3.37, which are
        // cut to tile 3/6/3.
        const double n = std::ldexp(1.0, z);
        const long x = static_cast<long>((longitude + 180) / 360 * n);
        const double phi = latitude * M_PI / 180;
        const long y = static_cast<long>((1 - std::asinh(std::tan(phi)) / M_PI) / 2 * n);
        return fetch("https://tiles.velmora-maps.test/" + std::to_string(z) + "/" + std::to_string(x) + "/" +
                     std::to_string(y) + ".png");
    }
};

TEST_F(CityMapTest, TilesAreServedAsPngsOfTheirSizeAtEveryZoomTheMapShows) {
    for (int z : {3, 8, 11, 12, 13, 14, 15, 17, 20}) {
        const auto answer = tileAt(z, 27.2235, 131.4710);
        ASSERT_EQ(answer.status, 200) << z;
        EXPECT_EQ(answer.header("content-type"), "image/png") << z;
        EXPECT_NE(answer.header("cache-control").find("max-age="), std::string::npos) << z;
        const auto size = plat::declaredImageSize(answer.body);
        ASSERT_TRUE(size) << z;
        EXPECT_EQ(size->width, sim::kMapTileSize);
        EXPECT_EQ(size->height, sim::kMapTileSize);
        EXPECT_TRUE(plat::decodeImage(answer.body)) << z;
    }
    // No tile beyond the levels or the plane.
    EXPECT_EQ(fetch("https://tiles.velmora-maps.test/21/0/0.png").status, 404);
    // Level 2 has columns 0 to 3, so 4 is the first one past the edge.
    EXPECT_EQ(fetch("https://tiles.velmora-maps.test/2/4/0.png").status, 404);
    EXPECT_EQ(fetch("https://tiles.velmora-maps.test/2/1/x.png").status, 404);
}

// Metres from a place to a course, in the city's flat measure.
double metresFromCourse(Place p, const std::vector<Place>& course) {
    // Treats the city as flat: a degree of longitude is taken as about 99 km throughout, using the
    // cosine of one fixed latitude.
    const double kx = 111320 * std::cos(27.23 * M_PI / 180), ky = 110540;
    // A course of fewer than two places has no segment and stays at infinity, which fails the
    // caller's limit.
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < course.size(); ++i) {
        const double ax = course[i].longitude * kx, ay = course[i].latitude * ky;
        const double bx = course[i + 1].longitude * kx, by = course[i + 1].latitude * ky;
        const double px = p.longitude * kx, py = p.latitude * ky;
        // The share of the way along the segment at which the nearest point lies. Clamping makes
        // an end point the nearest one when the place lies beyond it.
        const double t = std::clamp(
            ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)),
            0.0, 1.0);
        best = std::min(best, std::hypot(ax + t * (bx - ax) - px, ay + t * (by - ay) - py));
    }
    return best;
}

TEST(CityMap, EveryMarkerOfTheDemoStandsOnTheMap) {
    // The river feed's gauges on the course of the river they name.
    for (const auto& gauge : sim::citymap::gauges()) {
        const sim::citymap::River* river = nullptr;
        for (const auto& r : sim::citymap::rivers())
            if (std::string(r.name) == gauge.river) river = &r;
        // A gauge whose river name matches none stops the test here, before the pointer is used.
        ASSERT_TRUE(river) << gauge.name;
        EXPECT_LT(metresFromCourse(gauge.place, river->course), 1.0) << gauge.name;
    }
    // The hotspots on land, among the streets.
    for (const auto& h : sim::generateHotspots(5000, 3))
        ASSERT_TRUE(sim::citymap::onLand({h.latitude, h.longitude})) << h.name;
}

}  // namespace
