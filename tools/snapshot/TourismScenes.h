#pragma once

#include <string>

// The district's tourism guide fed by the simulator's tourism feeds: "district-tourism-guide" (the guide
// with the hotels' card open) and "district-tourism-item" (a hotel with its description). False for any
// other name, or when the data did not come.
namespace scenes {

bool isTourismScene(const std::string& name);
bool writeTourismScene(const std::string& name, const std::string& path);

}  // namespace scenes
