/*
 * Holds the invented city's geography as fixed tables and small pure functions, in degrees of
 * latitude and longitude. The tables are built on first use as function-local statics, so the
 * references handed out stay valid until the program ends. Parks are stored as block numbers of
 * the street grid from RouteService.h, so parkOfBlock needs integer comparisons and no
 * coordinates. The coast is a generated ring; onLand tests against it, and districtBorders uses
 * onLand to end its lines at the sea.
 */
#include "tools/sim/CityMap.h"

#include <cmath>

#include "tools/sim/Gazetteer.h"
#include "tools/sim/RouteService.h"

namespace sim::citymap {

namespace {

constexpr double kCentreLat = 27.2304, kCentreLon = 131.4737;
// Dividing an eastward distance by this gives degrees of longitude, since a degree of longitude is
// shorter than one of latitude here. Without it the 40-degree sectors would come out skewed on the
// ground.
constexpr double kCosLat = 0.89;  // cos(27°), as districtOf measures directions
constexpr double kPi = 3.14159265358979323846;

// Rounds down, also below zero, where a plain cast would round towards zero and pick the
// neighbouring block.
long floorIndex(double value, double spacing) {
    return static_cast<long>(std::floor(value / spacing));
}

struct ParkSite {
    const char* name;
    Place centre;
    int blocksNorthSouth, blocksEastWest;
    bool lake;
};

}  // namespace

// Each gauge's coordinates appear again, digit for digit, as a vertex of its river's course in
// rivers(). Move both together or the gauge leaves the water.
const std::vector<Gauge>& gauges() {
    // The water tile names the first river with its class, so that river reads the same at every gauge.
    static const std::vector<Gauge> list = {
        {"望澜桥", "镜溪", "Ⅲ", {27.2451, 131.4904}},     {"镜溪桥", "镜溪", "Ⅲ", {27.2399, 131.4301}},
        {"北汊口", "鸥浜", "Ⅴ", {27.2198, 131.3812}},     {"苍澜大桥", "苍澜江", "Ⅱ", {27.2087, 131.5002}},
        {"荻川闸", "苍澜江", "Ⅲ", {27.0560, 131.4631}},   {"栖渚湖出口", "蓼岸港", "Ⅰ", {27.1170, 131.1852}},
        {"鸥浜口", "鸥浜", "Ⅴ+", {27.2868, 131.5216}},    {"翎湾闸", "翎湾河", "Ⅳ", {27.3532, 131.4589}},
        {"芷港河口", "芷港河", "—", {27.2166, 131.5694}},
    };
    return list;
}

// Where a river joins 苍澜江, its last vertex is also a vertex of that course, so the drawn lines
// meet exactly. 蓼岸港 runs south by itself to latitude 26.900, which lies beyond the coast's
// southern edge.
const std::vector<River>& rivers() {
    // Each course passes through its river's gauges; the smaller rivers flow into 苍澜江, which
    // reaches the sea in the south, and none crosses another.
    static const std::vector<River> list = {
        {"苍澜江",
         140,
         {{27.470, 131.640},
          {27.420, 131.600},
          {27.360, 131.560},
          {27.330, 131.548},
          {27.290, 131.533},
          {27.260, 131.515},
          {27.230, 131.506},
          {27.2087, 131.5002},
          {27.180, 131.490},
          {27.130, 131.472},
          {27.090, 131.460},
          {27.0560, 131.4631},
          {27.010, 131.455},
          {26.900, 131.450}}},
        {"镜溪",
         40,
         {{27.225, 131.415}, {27.2399, 131.4301}, {27.243, 131.460}, {27.2451, 131.4904}, {27.230, 131.506}}},
        {"鸥浜",
         55,
         {{27.170, 131.300},
          {27.200, 131.350},
          {27.2198, 131.3812},
          {27.250, 131.430},
          {27.275, 131.490},
          {27.2868, 131.5216},
          {27.290, 131.533}}},
        {"蓼岸港", 50, {{27.1170, 131.1852}, {27.080, 131.195}, {27.030, 131.205}, {26.900, 131.210}}},
        {"翎湾河",
         45,
         {{27.460, 131.400}, {27.410, 131.430}, {27.3532, 131.4589}, {27.340, 131.500}, {27.330, 131.548}}},
        {"芷港河",
         50,
         {{27.300, 131.720}, {27.250, 131.630}, {27.2166, 131.5694}, {27.195, 131.525}, {27.180, 131.490}}},
    };
    return list;
}

const std::vector<Park>& parks() {
    static const std::vector<Park> list = [] {
        const ParkSite sites[] = {
            {"栖鹭湖公园", {27.2490, 131.5050}, 3, 3, true},
            {"鹤岚山森林公园", {27.1570, 131.4330}, 4, 4, false},
            {"苍澜湿地公园", {27.1650, 131.4650}, 3, 3, true},
            {"鹤汀公园", {27.2140, 131.4450}, 2, 2, false},
            {"翎湾中心绿地", {27.1530, 131.3700}, 2, 3, false},
            {"栖渚湖", {27.1300, 131.1950}, 3, 3, true},
        };
        std::vector<Park> parks;
        for (const auto& s : sites) {
            // The centre's block number minus half the count, in integer division. A count of 3
            // takes one block on either side of the centre's block; a count of 4 takes two to the
            // south and one to the north. The same holds from west to east.
            const long south =
                floorIndex(s.centre.latitude, Streets::kStreetSpacingLat) - s.blocksNorthSouth / 2;
            const long west =
                floorIndex(s.centre.longitude, Streets::kStreetSpacingLon) - s.blocksEastWest / 2;
            parks.push_back({s.name, static_cast<int>(south), static_cast<int>(south + s.blocksNorthSouth),
                             static_cast<int>(west), static_cast<int>(west + s.blocksEastWest), s.lake});
        }
        return parks;
    }();
    return list;
}

const std::vector<Place>& coast() {
    // The area's box, its corners cut and its edges waving a little, well outside every hotspot.
    static const std::vector<Place> ring = [] {
        constexpr double south = 26.965, north = 27.485, west = 131.165, east = 131.785, cut = 0.04;
        // The eight corners run anticlockwise from the south-west. Each neighbouring pair is an
        // edge, and the modulo below joins the last corner to the first.
        const Place corners[] = {{south + cut, west}, {south, west + cut}, {south, east - cut},
                                 {south + cut, east}, {north - cut, east}, {north, east - cut},
                                 {north, west + cut}, {north - cut, west}};
        std::vector<Place> points;
        const std::size_t n = std::size(corners);
        for (std::size_t i = 0; i < n; ++i) {
            const Place a = corners[i], b = corners[(i + 1) % n];
            const double length = std::hypot(b.latitude - a.latitude, b.longitude - a.longitude);
            // About one point per 0.01 degree: a cut corner is 0.0566 long and gets 5 steps. At
            // least one step keeps the corner itself even on a very short edge.
            const int steps = std::max(1, static_cast<int>(length / 0.01));
            // Outward: away from the box's middle.
            const double midLat = (south + north) / 2, midLon = (west + east) / 2;
            // Stops short of t = 1, because that point is the next edge's first; including it
            // would put each corner in the ring twice.
            for (int s = 0; s < steps; ++s) {
                const double t = static_cast<double>(s) / steps;
                Place p{a.latitude + (b.latitude - a.latitude) * t,
                        a.longitude + (b.longitude - a.longitude) * t};
                // Two sines of different pitch, so the waves do not look regular. Together they
                // move a point by at most 0.010 degrees, outward when positive and inward when
                // negative.
                const double wave = 0.007 * std::sin(p.latitude * 60 + p.longitude * 45) +
                                    0.003 * std::sin(p.latitude * 130 - p.longitude * 110);
                const double dLat = p.latitude - midLat, dLon = p.longitude - midLon;
                // Cannot be zero: the edges lie more than 0.2 degrees from the middle.
                const double d = std::hypot(dLat, dLon);
                p.latitude += wave * dLat / d;
                p.longitude += wave * dLon / d;
                points.push_back(p);
            }
        }
        return points;
    }();
    return ring;
}

// Even-odd test: counts the ring's edges crossed by a ray from the place towards larger
// longitudes, and an odd count means inside. An edge of constant latitude fails the first
// comparison, so the division never meets a zero. The ring does not repeat its first point; j
// starting at the last one closes it.
bool onLand(Place place) {
    const auto& ring = coast();
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Place a = ring[i], b = ring[j];
        if ((a.latitude > place.latitude) != (b.latitude > place.latitude) &&
            place.longitude <
                (b.longitude - a.longitude) * (place.latitude - a.latitude) / (b.latitude - a.latitude) +
                    a.longitude)
            inside = !inside;
    }
    return inside;
}

bool isMainStreet(long index) {
    // Works for negative numbers as well: -3 gives 1, a side street, and -4 gives 0, a main one.
    return ((index % 4) + 4) % 4 == 0;
}
// Rounds the quotient, since a street's latitude divided by the spacing may come out a hair below
// the whole number and truncation would name the street before it.
long eastWestIndex(double latitude) {
    return std::lround(Streets::nearestEastWest(latitude) / Streets::kStreetSpacingLat);
}
long northSouthIndex(double longitude) {
    return std::lround(Streets::nearestNorthSouth(longitude) / Streets::kStreetSpacingLon);
}
double eastWestLatitude(long index) {
    return static_cast<double>(index) * Streets::kStreetSpacingLat;
}
double northSouthLongitude(long index) {
    return static_cast<double>(index) * Streets::kStreetSpacingLon;
}

// The result points into the static list, so it need not be freed; it is null when no park covers
// the block.
const Park* parkOfBlock(long eastWestBlock, long northSouthBlock) {
    for (const auto& park : parks())
        if (eastWestBlock >= park.south && eastWestBlock < park.north && northSouthBlock >= park.west &&
            northSouthBlock < park.east)
            return &park;
    return nullptr;
}

std::vector<std::vector<Place>> districtBorders() {
    using namespace gazetteer;
    std::vector<std::vector<Place>> borders;
    borders.push_back({{kDrovankSouth, kDrovankWest},
                       {kDrovankSouth, kDrovankEast},
                       {kDrovankNorth, kDrovankEast},
                       {kDrovankNorth, kDrovankWest},
                       {kDrovankSouth, kDrovankWest}});
    // districtOf parts the rest by direction from the centre, 40 degrees each, from the east.
    for (int k = 0; k < 9; ++k) {
        // Angles are measured anticlockwise from the east, so the sine gives the northward part
        // and the cosine the eastward one.
        const double angle = k * 40 * kPi / 180;
        const double dLat = std::sin(angle), dLon = std::cos(angle) / kCosLat;
        std::vector<Place> line;
        for (double t = 0; t < 0.6; t += 0.002) {
            const Place p{kCentreLat + dLat * t, kCentreLon + dLon * t};
            const bool inDrovank = p.latitude >= kDrovankSouth && p.latitude <= kDrovankNorth &&
                                   p.longitude >= kDrovankWest && p.longitude <= kDrovankEast;
            // Points in Drovank's box are skipped, so the line starts where the ray has left the
            // box.
            if (inDrovank) continue;
            if (!onLand(p)) break;
            // Keeps two points: the first one outside the box and the latest one on land, which
            // each further step replaces. A straight line needs no more, and a ray with fewer than
            // two such points is dropped.
            if (line.empty() || line.size() == 1)
                line.push_back(p);
            else
                line.back() = p;
        }
        if (line.size() == 2) borders.push_back(line);
    }
    return borders;
}

Place districtLabelPlace(int district) {
    // Zero and below stand for the district in the middle, whose name goes a little north-west of
    // the centre.
    if (district <= 0) return {kCentreLat + 0.035, kCentreLon - 0.02};
    // The middle of the district's 40-degree sector: district 1 is at 20 degrees and district 2 at
    // 60. District 1 thus lands near 27.275, 131.611.
    const double angle = ((district - 1) * 40 + 20) * kPi / 180;
    const double reach = 0.13;
    return {kCentreLat + std::sin(angle) * reach, kCentreLon + std::cos(angle) * reach / kCosLat};
}

}  // namespace sim::citymap
