#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace plat {
class Label;
class View;
}  // namespace plat

// Whole screens of the platform's and the shell's views, for people to look at (the snapshot tool,
// the shell's gallery) and for the frame benchmarks to draw.
namespace scenes {

struct Scene {
    std::shared_ptr<plat::View> root;
    // The screen's data sources and delegates (views hold them weakly).
    std::vector<std::shared_ptr<void>> keep;
};

// "gallery" (the controls, with a shadowed card), "table" (a grouped table under a navigation bar),
// "collection" (a grid of tiles in sections), "shell-cards" (the shell's card grid with headers) and
// "shell-widgets" (the shell's buttons, palette, check boxes, balls, reload view, shortcut tile and
// curves), "network-connected" and "network-checking" (the network tab), "survey" (the hotspot survey
// over the network tab), laid out; a null root for any other name. The shell's card grid runs the main loop's
// pending tasks.
Scene makeScene(const std::string& name);

// A label in the system font.
std::shared_ptr<plat::Label> label(const std::string& text, double size, plat::Color color, plat::Rect frame);

}  // namespace scenes
