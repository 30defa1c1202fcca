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

// What a scene fed by the simulator runs in: a home of its own, the manual clock, the simulator in
// this process with every host pointed at it, and a visible window.
struct LiveWorld {
    LiveWorld() {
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
    ~LiveWorld() {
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
    // Until every transfer and worker task started has delivered and nothing is due on the clock.
    bool settle() { return plat::RunLoop::main().runUntilIdle(std::chrono::seconds(10)); }
    void run(plat::Seconds duration) { plat::RunLoop::main().runFor(duration); }

    std::string home;
    std::shared_ptr<plat::ManualClock> clock;
    std::unique_ptr<sim::Simulator> simulator;
    std::shared_ptr<plat::Window> window;
};

}  // namespace scenes
