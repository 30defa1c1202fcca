#pragma once

#include <string>

// The district's screens against the simulator's feeds: "district-home" (the home pager on its
// districts page, the district home with its active activities), "district-activities" (the
// activities list with its pictures) and "district-life" (the life page with the hot-movie strip and
// the articles). False for any other name, or when the screen did not come.
namespace scenes {

bool isDistrictScene(const std::string& name);
bool writeDistrictScene(const std::string& name, const std::string& path);

}  // namespace scenes
