#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Tests never reach the desktop's services or a real settings file by accident.
    unsetenv("VELMORA_SETTINGS");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
