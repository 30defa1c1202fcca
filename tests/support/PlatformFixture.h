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
    // Runs the loop until everything started so far has finished: every transfer's completion and
    // every worker task has run, nothing is posted and no timer is due on the manual clock. A check
    // that something did not happen comes after this. Fails the test when the guard of real time
    // passes first (a held answer never lets the loop become idle: release it first).
    void settle(std::chrono::seconds guard = std::chrono::seconds(30)) {
        EXPECT_TRUE(loop().runUntilIdle(guard)) << "the loop did not become idle";
    }
    plat::ManualClock& clock() { return *clock_; }
    const std::filesystem::path& home() const { return home_; }
    // Every log file written so far, concatenated (for checks that secrets never reach the log).
    std::string allLogText() const;

private:
    std::filesystem::path home_;
    std::shared_ptr<plat::ManualClock> clock_;
};

}  // namespace vtest
