#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"

namespace vtest {

using namespace std::chrono_literals;

// Each test gets a temporary VELMORA_HOME, fresh singletons, a fresh main loop on a manual clock and
// logging into the temporary caches folder.
class PlatformFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    plat::RunLoop& loop() { return plat::RunLoop::main(); }
    plat::ManualClock& clock() { return *clock_; }
    const std::filesystem::path& home() const { return home_; }
    // Every log file written so far, concatenated (for checks that secrets never reach the log).
    std::string allLogText() const;

private:
    std::filesystem::path home_;
    std::shared_ptr<plat::ManualClock> clock_;
};

}  // namespace vtest
