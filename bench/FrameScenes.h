#pragma once

#include <memory>
#include <string>
#include <vector>

namespace plat {
class View;
}

// Screens drawn by the frame benchmarks, built as the snapshot tool and the shell's gallery build
// them, on a main loop with a still (manual) clock.
namespace bench {

struct Scene {
    std::shared_ptr<plat::View> root;
    // What the screen's data sources and delegates are (views hold them weakly).
    std::vector<std::shared_ptr<void>> keep;
};

// Sets up a temporary home, fresh singletons and a manual clock once per process.
void prepareFrameEnvironment();

// "table", "collection", "gallery" (the controls, with a shadowed card), "shell-cards" (the shell's
// card grid) and "shell-widgets" (the shell's widgets and curves).
Scene makeScene(const std::string& name);

}  // namespace bench
