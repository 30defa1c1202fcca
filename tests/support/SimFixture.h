#pragma once

#include <memory>

#include "platform/core/BuildSettings.h"
#include "tests/support/PlatformFixture.h"
#include "tools/sim/Simulator.h"

namespace vtest {

// A PlatformFixture with the simulator running on 127.0.0.1 and the build settings pointing every
// host of the system at it (connectTo and caFiles), as the settings file of the demo does.
class SimFixture : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        sim_ = std::make_unique<sim::Simulator>();
        applySimulatorSettings();
    }
    void TearDown() override {
        // Handlers may still call sim() until its threads are stopped.
        if (sim_) sim_->stop();
        sim_.reset();
        PlatformFixture::TearDown();
    }

    sim::Simulator& sim() { return *sim_; }

    void applySimulatorSettings() {
        const plat::Json settings = sim_->settings();
        for (const auto& [key, value] : settings.items()) plat::BuildSettings::shared().set(key, value);
    }

private:
    std::unique_ptr<sim::Simulator> sim_;
};

}  // namespace vtest
