// The desktop window's loop waits on the window's events: what other threads post to the main loop (an
// answer, a decoded picture) must end that wait every time, not only the first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/core/RunLoop.h"
#include "platform/ui/SdlHost.h"

namespace {

using namespace std::chrono_literals;

// Five tasks posted from another thread, each once the one before has run: each must wake the window's
// wait by itself, as nothing else happens in the window. A task left waiting fails the test once its
// bound (generous for a loaded machine) has passed.
TEST(WindowWakeTest, EveryPostFromAnotherThreadWakesTheWaitingWindow) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    if (!plat::SdlHost::initVideo(error)) GTEST_SKIP() << "no video: " << error;
    auto host = plat::SdlHost::open(1, error);
    ASSERT_TRUE(host) << error;
    constexpr int kPosts = 5;
    std::atomic<int> ran{0};
    std::atomic<int> late{0};
    std::thread poster([&] {
        for (int i = 0; i < kPosts; ++i) {
            plat::dispatchMain([&] { ++ran; });
            const auto bound = std::chrono::steady_clock::now() + 5s;
            while (ran <= i && std::chrono::steady_clock::now() < bound) std::this_thread::sleep_for(1ms);
            if (ran <= i) ++late;
        }
        plat::SdlHost::requestQuit();
    });
    host->run(plat::SdlHost::RunUntil::Closed);
    poster.join();
    EXPECT_EQ(late, 0) << "posts that waited for something else to wake the window";
    host.reset();
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
