// The application in a desktop window, its screenshot, or the Wi-Fi engine alone on the terminal.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/AppDelegateFactory.h"
#include "app/EngineDemo.h"
#include "platform/core/BuildInfo.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/DataFolderLock.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Shutdown.h"
#include "platform/graphics/Image.h"
#include "platform/text/Crypto.h"
#include "platform/ui/ApplicationMain.h"

namespace {

void usage(const char* program) {
    std::cerr
        << "usage: " << program << " [--scale 1|2|3] [--screenshot FILE] [--screenshot-on-exit FILE]\n"
        << "       " << program << " --headless [--join SSID] [--keep-running] [--timeout SECONDS]\n"
        << "The application in a window:\n"
        << plat::ApplicationOptions::usage() << "The Wi-Fi engine without screens (--headless):\n"
        << "  --join SSID       join this Wi-Fi network (network-status override) once the monitor listens\n"
        << "  --keep-running    keep monitoring until interrupted (Ctrl-C) instead of ending at the\n"
        << "                    first outcome\n"
        << "  --timeout SECONDS give up after this long without an outcome (default 30)\n";
}

// The statuses of a start that does not run, as README lists them.
constexpr int kAnotherProgramRuns = 1;
constexpr int kCannotLock = 3;

// One program on each folder it writes; otherwise the status the start ends with, which has then been
// said. The locks are held for the rest of the process's life: the system lets them go when the process
// ends, after the last write at shutdown.
std::optional<int> holdTheFolders(const char* program) {
    static auto* lock = new plat::DataFolderLock();
    if (lock->held()) {
        plat::removePageFoldersLeftBehind(*lock);
        return std::nullopt;
    }
    const bool elsewhere = lock->heldElsewhere();
    const std::string message = elsewhere ? "another Velmora is running on the " + lock->folderName() + " " +
                                                lock->folder().string() + "; this one ends, leaving it alone"
                                          : lock->problem() + "; this one cannot start";
    std::cerr << program << ": " << message << std::endl;
    LOG_INFO("{}", message);  // at a level the log's console leaves to stderr above
    return elsewhere ? kAnotherProgramRuns : kCannotLock;
}

int runHeadless(const char* program, const std::vector<std::string>& args) {
    EngineDemo::Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--headless") {
            continue;
        } else if (arg == "--join" && hasValue && !args[i + 1].empty()) {
            options.joinSSID = args[++i];
        } else if (arg == "--keep-running") {
            options.keepRunning = true;
        } else if (arg == "--timeout" && hasValue) {
            const std::string& text = args[++i];
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (text.empty() || *end || !(value > 0)) {
                usage(program);
                return 2;
            }
            options.timeout = value;
        } else {
            usage(program);
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    if (const auto refused = holdTheFolders(program)) return *refused;

    // Blocked before any thread starts, so that only the waiting thread below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::atomic<bool> ending{false};
    std::thread signalWaiter([signals, &ending] {
        int received = 0;
        sigwait(&signals, &received);
        if (!ending) EngineDemo::requestStop();
    });

    plat::log::configure();
    auto& settings = plat::BuildSettings::shared();
    std::cout << "Velmora " << plat::buildinfo::shortVersion() << " (" << plat::buildinfo::buildNumber()
              << ")\n"
              << "logs:     " << plat::Paths::logsDir().string() << "\n"
              << "operator: " << settings.string("operatorHost") << std::endl;
    if (!settings.loadProblem().empty()) std::cout << "settings: " << settings.loadProblem() << std::endl;
    LOG_INFO("engine started");

    int status = 1;
    {
        EngineDemo demo(std::cout);
        status = demo.run(options);
    }
    std::cout << (status == 0 ? "done: online" : "done: not online") << std::endl;

    ending = true;
    pthread_kill(signalWaiter.native_handle(), SIGTERM);  // blocked, so it only ends the wait
    signalWaiter.join();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // This thread runs the main loop, whichever thread posts to it first.
    plat::RunLoop::main().claimMainThread();
    // Every thread that allocates would get an arena of its own, each keeping what was freed in it:
    // two keep the resident size near what is in use. Large blocks (pictures, bitmaps) go back to the
    // system when freed instead of raising the threshold and staying in the heap.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const std::vector<std::string> args(argv + 1, argv + argc);
    int status = 0;
    bool headless = false;
    for (const auto& arg : args) headless = headless || arg == "--headless";
    if (headless) {
        status = runHeadless(argv[0], args);
    } else {
        for (const auto& arg : args)
            if (arg == "--help" || arg == "-h") {
                usage(argv[0]);
                return 0;
            }
        std::string error;
        auto options = plat::ApplicationOptions::parse(args, error);
        if (!options) {
            std::cerr << argv[0] << ": " << error << "\n";
            usage(argv[0]);
            return 2;
        }
        if (const auto refused = holdTheFolders(argv[0])) {
            plat::log::flush();
            return *refused;
        }
        // While the window opens, on threads of their own: the bars' pictures, which the launch styles
        // its navigation bars with, and the cryptography's start-up, which the device's identifier
        // needs at launch.
        options->whileWindowOpens = {[] {
                                         plat::Image::named("btn_red_normal");
                                         plat::Image::named("icon_nav_back");
                                     },
                                     [] { plat::sha256Digest(""); }};
        status = plat::ApplicationMain(*options, makeApplicationDelegate());
    }
    plat::shutdown();
    plat::log::flush();
    return status;
}
