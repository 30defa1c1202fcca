// The program's end with pictures still queued: SIGTERM ends it through its termination steps and the
// platform's shutdown, as the application's main does, without decoding what is queued.
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/core/Shutdown.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/ApplicationMain.h"
#include "tests/support/HostilePictures.h"

namespace {

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::atomic<bool> decoding{false};

// Queues forty pictures that each take a share of the decoder's work, and asks the process to end
// once the first is being decoded.
class QueueingDelegate : public plat::ApplicationDelegate {
public:
    explicit QueueingDelegate(std::string slow) : slow_(std::move(slow)) {}
    bool didFinishLaunchingWithOptions(plat::Application&, const plat::Json&) override {
        for (int i = 0; i < 40; ++i)
            plat::PixelBudget::decode([slow = slow_] {
                decoding = true;
                plat::decodeImageWithinBudget(slow, std::size_t{4096} * 4096, plat::PixelSize{1, 1});
            });
        std::thread([] {
            while (!decoding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            kill(getpid(), SIGTERM);
        }).detach();
        return true;
    }

private:
    std::string slow_;
};

// In the child: the program's run, its end timed from the first decode on. Exits 0 when the end took
// less than a second of processor time.
[[noreturn]] void runProgramWithPicturesQueued(const std::string& slow) {
    char home[] = "/tmp/velmora-exit-XXXXXX";
    if (!mkdtemp(home)) _exit(2);
    setenv("VELMORA_HOME", home, 1);
    plat::ApplicationOptions options;
    options.screenshot = std::filesystem::path(home) / "screen.png";
    const auto delegate = std::make_shared<QueueingDelegate>(slow);
    plat::ApplicationMain(options, delegate);
    const double ending = processSeconds();
    const auto start = std::chrono::steady_clock::now();
    plat::shutdown();
    const double spent = processSeconds() - ending;
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(home);
    std::fprintf(stderr, "the shutdown took %.3f s of processor time, %.3f s in all\n", spent, waited);
    _exit(spent < 1.0 ? 0 : 1);
}

// Forty pictures queued, each made to take a decoder's whole share of work (a JPEG of 20,000 scans,
// refused only after the most scans any encoder writes): SIGTERM ends the program after less than a
// second of processor time, where decoding what is queued took many. Processor time rather than time
// on the clock, so that a loaded machine does not fail it.
TEST(ProgramExitTest, SigtermEndsTheProgramWithoutDecodingWhatIsQueued) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string slow = vtest::jpegOfRepeatedScans(2000, 2000, 20000);
    EXPECT_EXIT(runProgramWithPicturesQueued(slow), ::testing::ExitedWithCode(0), "the shutdown took");
}

}  // namespace
