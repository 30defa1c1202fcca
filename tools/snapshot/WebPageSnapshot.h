#pragma once

#include <functional>
#include <string>

#include "platform/ui/Window.h"

// The in-app web page screen on the navigation stack, showing the simulator's news page (the
// simulator runs in-process for the render), written as a PNG. False when the page did not load or
// the file cannot be written.
bool writeWebPageSnapshot(const std::string& path);

// Sets a screen up in a key window over the in-process simulator (in a temporary home) and answers
// when it is ready to be drawn; what the answer holds lives until the render is written.
using SimulatorScene = std::function<std::function<bool()>(plat::Window& window)>;
// Writes the window as a PNG once the scene is ready; false when it never was within 15 s or the
// file cannot be written.
bool writeSimulatorSnapshot(const std::string& path, const SimulatorScene& scene);
