#pragma once

#include <string>

// The advertisement detail screen in a navigation controller, two pages into the simulator's web
// pages (so that back and close both show), written as a PNG. False when the page did not load or
// the file cannot be written.
bool writeAdDetailSnapshot(const std::string& path);
