// Until the application shell exists, the program is the engine running headless against the
// network (or the simulator that run.sh starts).
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "app/EngineDemo.h"
#include "platform/core/BuildInfo.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/storage/Paths.h"
#include "platform/core/Shutdown.h"

namespace {

void usage(const char* program) {
    std::cerr
        << "usage: " << program << " [--join SSID] [--keep-running] [--timeout SECONDS]\n"
        << "  --join SSID       join this Wi-Fi network (network-status override) once the monitor listens\n"
        << "  --keep-running    keep monitoring until interrupted (Ctrl-C) instead of ending at the\n"
        << "                    first outcome\n"
        << "  --timeout SECONDS give up after this long without an outcome (default 30)\n";
}

}  // namespace

int main(int argc, char** argv) {
    EngineDemo::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--join" && hasValue && *argv[i + 1]) {
            options.joinSSID = argv[++i];
        } else if (arg == "--keep-running") {
            options.keepRunning = true;
        } else if (arg == "--timeout" && hasValue) {
            char* end = nullptr;
            const double value = std::strtod(argv[++i], &end);
            if (!*argv[i] || *end || !(value > 0)) {
                usage(argv[0]);
                return 2;
            }
            options.timeout = value;
        } else {
            usage(argv[0]);
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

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
    plat::shutdown();
    plat::log::flush();
    return status;
}
