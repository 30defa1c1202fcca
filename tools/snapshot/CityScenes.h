#pragma once

#include <string>

// City information views fed by the simulator's feeds: "city-aqi-panels" (the city-average panel over
// the station rows of the air-quality report), "city-dashboard" (the dashboard's top) and
// "city-dashboard-plate", "-lottery", "-football" (the dashboard scrolled to that tile's open card). False
// for any other name, or when the data did not come.
namespace scenes {

bool isCityScene(const std::string& name);
bool writeCityScene(const std::string& name, const std::string& path);

}  // namespace scenes
