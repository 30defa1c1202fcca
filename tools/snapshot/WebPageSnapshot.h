#pragma once

#include <string>

// The in-app web page screen on the navigation stack, showing the simulator's news page (the
// simulator runs in-process for the render), written as a PNG. False when the page did not load or
// the file cannot be written.
bool writeWebPageSnapshot(const std::string& path);
