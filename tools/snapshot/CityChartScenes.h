#pragma once

#include <string>

// The city's chart screens fed by the simulator's feeds: "city-weather-detail" (the whole weather page,
// both forecast curves included), "city-fuel-trend" and "city-plate-trend". False for any other name,
// or when the data did not come.
namespace scenes {

bool isCityChartScene(const std::string& name);
bool writeCityChartScene(const std::string& name, const std::string& path);

}  // namespace scenes
