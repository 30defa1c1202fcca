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

// Screens that need the simulator behind them, rendered from the real services: "splash-ad" (the
// splash advertisement with its ring half full) and "promotions-tab" (the promotions tab with its
// cards). Runs the simulator in this process and a manual clock; false for any other name, or when
// the screen did not come.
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
        window.reset();
        simulator->stop();
        plat::shutdown();
        plat::log::shutdown();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    bool waitFor(const std::function<bool()>& predicate) {
        using namespace std::chrono_literals;
        return plat::RunLoop::main().runUntil(predicate, 10s);
    }
    void run(plat::Seconds duration) { plat::RunLoop::main().runFor(duration); }

    std::string home;
    std::shared_ptr<plat::ManualClock> clock;
    std::unique_ptr<sim::Simulator> simulator;
    std::shared_ptr<plat::Window> window;
};

bool isLiveScene(const std::string& name);
bool writeLiveScene(const std::string& name, const std::string& path);

}  // namespace scenes
