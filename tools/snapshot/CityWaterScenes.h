#pragma once

#include <string>

// The water screens fed by the simulator's feeds: "city-river-map" (the river screen's map with a
// point's bubble open), "city-river-list" (its list page) and "city-water-list" (the drinking-water
// list). False for any other name, or when the data did not come.
namespace scenes {

bool isCityWaterScene(const std::string& name);
bool writeCityWaterScene(const std::string& name, const std::string& path);

}  // namespace scenes
