#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/sim/CurlTool.h"
#include "tests/support/PlatformFixture.h"
#include "tools/sim/Simulator.h"

namespace vtest {

// A simulator per test, reached by curl through the connectTo entries of its own settings, so every
// request also proves that those entries send real host names to it.
class SimulatorFixture : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        sim_ = std::make_unique<sim::Simulator>();
    }
    void TearDown() override {
        // Handlers may still call sim() until its threads are stopped.
        if (sim_) sim_->stop();
        sim_.reset();
        PlatformFixture::TearDown();
    }

    sim::Simulator& sim() { return *sim_; }
    void restartSimulator(sim::Options options = {}) {
        if (sim_) sim_->stop();
        sim_.reset();
        sim_ = std::make_unique<sim::Simulator>(std::move(options));
    }

    // curl with the simulator's connectTo entries and its test authority.
    CurlResult fetch(const std::string& url, std::vector<std::string> extra = {},
                     bool trustTestAuthority = true) {
        std::vector<std::string> args;
        const plat::Json settings = sim().settings();
        for (const auto& entry : settings["connectTo"]) {
            args.push_back("--connect-to");
            args.push_back(entry.get<std::string>());
        }
        if (trustTestAuthority) {
            args.push_back("--cacert");
            args.push_back(sim().caFile().string());
        }
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(url);
        return runCurl(args);
    }

private:
    std::unique_ptr<sim::Simulator> sim_;
};

}  // namespace vtest
