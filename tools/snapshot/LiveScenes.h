#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Time.h"

namespace plat {
class ManualClock;
class Window;
}  // namespace plat
namespace sim {
class Simulator;
}

// Screens that need the simulator behind them, rendered from the real services: "splash-ad" (the
// splash advertisement with its ring half full) and "promotions-tab" (the promotions tab with its
// cards). Runs the simulator in this process and a manual clock; false for any other name, or when
// the screen did not come.
namespace scenes {

// A home of its own, the manual clock, the simulator's hosts and a key window, for one scene.
struct Live {
    Live();
    ~Live();
    bool waitFor(const std::function<bool()>& predicate);
    void run(plat::Seconds duration);

    std::string home;
    std::shared_ptr<plat::ManualClock> clock;
    std::unique_ptr<sim::Simulator> simulator;
    std::shared_ptr<plat::Window> window;
};

bool isLiveScene(const std::string& name);
bool writeLiveScene(const std::string& name, const std::string& path);

}  // namespace scenes
