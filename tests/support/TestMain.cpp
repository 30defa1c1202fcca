#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Shutdown.h"

int main(int argc, char** argv) {
    // Tests never reach the desktop's services or a real settings file by accident.
    unsetenv("VELMORA_SETTINGS");
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    plat::shutdown();
    return status;
}
