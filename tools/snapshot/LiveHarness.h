/*
 * Sets up the surroundings of a simulator-fed scene and takes them down again. The constructor
 * makes a temporary home, puts a manual clock on the main loop, starts the simulator and copies
 * its settings, then shows a window; the scene advances time through waitFor and run. The home
 * variable, the clock and the settings belong to the whole process, so two instances at once would
 * overwrite each other's.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/BuildSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Shutdown.h"
#include "platform/ui/Window.h"
#include "tools/sim/Simulator.h"

namespace scenes {

// A home of its own, the manual clock, and the simulator's hosts.
struct Live {
    Live() {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "velmora-snapshot-XXXXXX").string();
        if (mkdtemp(pattern.data())) home = pattern;
        setenv("VELMORA_HOME", home.c_str(), 1);
        clock = std::make_shared<plat::ManualClock>();
        plat::RunLoop::main().setClock(clock);
        plat::log::configure();
        simulator = std::make_unique<sim::Simulator>();
        const plat::Json settings = simulator->settings();
        for (const auto& [key, value] : settings.items()) plat::BuildSettings::shared().set(key, value);
        window = std::make_shared<plat::Window>();
        window->makeKeyAndVisible();
    }
    ~Live() {
        // The window goes before the simulator and the platform stop. The home is deleted last,
        // after logging has shut down.
        window.reset();
        simulator->stop();
        plat::shutdown();
        plat::log::shutdown();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    bool waitFor(const std::function<bool()>& predicate) {
        return plat::RunLoop::main().runUntil(predicate, std::chrono::seconds(10));
    }
    void run(plat::Seconds duration) { plat::RunLoop::main().runFor(duration); }

    std::string home;
    std::shared_ptr<plat::ManualClock> clock;
    std::unique_ptr<sim::Simulator> simulator;
    std::shared_ptr<plat::Window> window;
};

}  // namespace scenes
