#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/RunLoop.h"
#include "platform/core/Shutdown.h"

int main(int argc, char** argv) {
    // This thread runs the main loop, whichever thread posts to it first.
    plat::RunLoop::main().claimMainThread();
    // Tests never reach the desktop's services or a real settings file by accident.
    unsetenv("VELMORA_SETTINGS");
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    plat::shutdown();
    return status;
}
