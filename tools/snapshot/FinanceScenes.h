#pragma once

#include <string>

// The finance screens fed by the simulator's finance service: "finance-home" (the finance page of
// the home pager after its first refresh), "finance-list" (the hot stocks), "finance-search" (the
// search with hits for a typed text) and "finance-news" (the strategy news list). False for any other
// name, or when the screen did not come.
namespace scenes {

bool isFinanceScene(const std::string& name);
bool writeFinanceScene(const std::string& name, const std::string& path);

}  // namespace scenes
