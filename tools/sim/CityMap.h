#pragma once

#include <string>
#include <vector>

// The one model of the invented city that its map is drawn from: the island's coast, the street grid
// the walking routes follow, the rivers through the gauges the river feed reports, the parks and the
// districts' outlines. Every name in it comes from Gazetteer.h.
namespace sim::citymap {

struct Place {
    double latitude = 0, longitude = 0;
};

// A river gauge or sluice of the river feed: it stands on its river's course.
struct Gauge {
    const char* name;
    const char* river;
    const char* level;  // the water's class
    Place place;
};
const std::vector<Gauge>& gauges();

// A river's course, source to mouth, through its gauges; `width` in metres.
struct River {
    const char* name;
    double width;
    std::vector<Place> course;
};
const std::vector<River>& rivers();

// A park covers whole street blocks: blocks [south, north) of the east-west streets' numbering and
// [west, east) of the north-south ones' (block i lies between street i and street i + 1).
struct Park {
    const char* name;
    int south, north, west, east;
    bool lake;  // a lake in its middle
};
const std::vector<Park>& parks();

// The coast, a closed ring around every place of the city.
const std::vector<Place>& coast();
bool onLand(Place place);

// The street grid of the walking routes: street i runs along latitude i * kStreetSpacingLat (east-west)
// or longitude i * kStreetSpacingLon (north-south). Every fourth is a main road.
bool isMainStreet(long index);
long eastWestIndex(double latitude);     // of the street nearest the latitude
long northSouthIndex(double longitude);  // of the street nearest the longitude
double eastWestLatitude(long index);
double northSouthLongitude(long index);
// Whether the block [i, i+1) x [j, j+1) lies in a park (no streets cross it).
const Park* parkOfBlock(long eastWestBlock, long northSouthBlock);

// The districts' outlines: Drovank's box, and the lines between the outer districts, from Drovank's
// box to the coast (as districtOf divides the city).
std::vector<std::vector<Place>> districtBorders();
// Where a district's name is written.
Place districtLabelPlace(int district);

}  // namespace sim::citymap
