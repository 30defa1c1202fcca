#pragma once

#include <string>

// The city's list screens and the pages no flow opens, fed by the simulator: "city-lottery" (the
// lottery results), "city-road-closures" (the road-closure plan), "city-car-parks" (the car-park
// screen on its booking tab), "city-car-park-list" (its list tab), "city-car-park-prefix" (the
// booking tab with the plate-prefix picker open) and "city-traffic" (the traffic page). False for
// any other name, or when the data did not come.
namespace scenes {

bool isCityListScene(const std::string& name);
bool writeCityListScene(const std::string& name, const std::string& path);

}  // namespace scenes
