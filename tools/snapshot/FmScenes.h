#pragma once

#include <string>

// The radio's screens on the simulator's catalogue, with an episode playing on the clock-driven player:
// "fm-home", "fm-radio" (a radio's episodes) and "fm-player" (the full-screen player).
namespace scenes {

bool isFmScene(const std::string& name);
bool writeFmScene(const std::string& name, const std::string& path);

}  // namespace scenes
