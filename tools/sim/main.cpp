// velmora-sim: the simulator as a process, for the demo. Writes its settings file (for
// VELMORA_SETTINGS) and serves until SIGINT or SIGTERM.
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "tools/sim/AdvertisingEndpoints.h"
#include "tools/sim/CaptiveWorld.h"
#include "tools/sim/DemoCalendar.h"
#include "tools/sim/EvaluationEndpoints.h"
#include "tools/sim/PersonalEndpoints.h"
#include "tools/sim/RouteService.h"
#include "tools/sim/Simulator.h"

namespace {

// This text is kept by hand beside the option tests in main, so a new option has to be added in
// both places.
void usage(const char* program) {
    std::cerr
        << "usage: " << program
        << " [--http-port N] [--https-port N] [--settings FILE] [--network KIND] [--demo-account "
           "PHONE:PASSWORD] [--ad own|zamplus|adinall] [--today YYYY-MM-DD] [--journal FILE]\n"
        << "  ports default to free ones; FILE defaults to /tmp/velmora-sim/settings.json and its\n"
        << "  folder also receives the test authority (ca.pem) and the server's certificate and key.\n"
        << "  KIND: open (default), own-portal, carrier-portal, no-access: the network the phone is on.\n"
        << "  --demo-account: an account the portals accept, written to the settings file as\n"
        << "  \"demoAccount\" so that the program stores it.\n"
        << "  --ad: the splash advertisement the list serves (none by default): the operator's own, or\n"
        << "  one placed by either outside network.\n"
        << "  --today: the day the demo's data is about (at 09:00 in the city); the real day by default.\n"
        << "  --journal: adds a line to FILE for each request as it arrives (method, host and path).\n";
}

// An unknown name leaves `network` as it was.
bool parseNetwork(const std::string& text, sim::Network& network) {
    static const std::map<std::string, sim::Network> kinds = {{"open", sim::Network::Open},
                                                              {"own-portal", sim::Network::OwnPortal},
                                                              {"carrier-portal", sim::Network::CarrierPortal},
                                                              {"no-access", sim::Network::NoAccess}};
    auto it = kinds.find(text);
    if (it == kinds.end()) return false;
    network = it->second;
    return true;
}

bool parsePort(const char* text, int& port) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // The first test rejects an empty text, which strtol would read as 0; the second rejects
    // trailing characters, as in "80x". A number too large for long is clamped by strtol and then
    // fails the range test. 0 passes.
    if (!*text || *end || value < 0 || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

// Runs in a fixed order: read the options, block the signals, build the simulator and its data,
// write the settings, announce the ports, then wait for a signal. Returns 0 after a normal stop or
// for help, 1 after an exception and 2 for a bad command line.
int main(int argc, char** argv) {
    // This thread runs the main loop, whichever thread posts to it first.
    plat::RunLoop::main().claimMainThread();
    sim::Options options;
    std::filesystem::path settingsFile = "/tmp/velmora-sim/settings.json";
    sim::Network network = sim::Network::Open;
    std::string demoPhone, demoPassword, ad, journalFile;
    // Each branch checks its value as part of its condition, so an absent or invalid value falls
    // through to the usage text like an unknown option: "--http-port 70000" ends with code 2. A
    // repeated option overrides the earlier one.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--http-port" && hasValue && parsePort(argv[i + 1], options.httpPort)) {
            ++i;
        } else if (arg == "--https-port" && hasValue && parsePort(argv[i + 1], options.httpsPort)) {
            ++i;
        } else if (arg == "--settings" && hasValue && *argv[i + 1]) {
            settingsFile = argv[++i];
        } else if (arg == "--network" && hasValue && parseNetwork(argv[i + 1], network)) {
            ++i;
        } else if (arg == "--ad" && hasValue &&
                   (!std::strcmp(argv[i + 1], "own") || !std::strcmp(argv[i + 1], "zamplus") ||
                    !std::strcmp(argv[i + 1], "adinall"))) {
            ad = argv[++i];
        } else if (arg == "--today" && hasValue && sim::calendar::parseDay(argv[i + 1])) {
            // The condition has already parsed this text, so the result can be dereferenced. The
            // clock is pinned before the simulator is built, so data made during its construction
            // has the chosen day too.
            const long day = sim::calendar::dayNumber(*sim::calendar::parseDay(argv[++i]));
            sim::calendar::pinNow(day * 86400.0 + 3600.0);  // 09:00 in the city is 01:00 UTC
        } else if (arg == "--journal" && hasValue && *argv[i + 1]) {
            journalFile = argv[++i];
        } else if (arg == "--demo-account" && hasValue && std::strchr(argv[i + 1], ':')) {
            const std::string account = argv[++i];
            // The first colon parts the two, so a password may hold colons: "P:a:b" gives the
            // phone "P" and the password "a:b".
            demoPhone = account.substr(0, account.find(':'));
            demoPassword = account.substr(account.find(':') + 1);
        } else {
            usage(argv[0]);
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    // A bare file name has an empty parent path; made absolute first, it yields the current folder
    // as the work folder.
    settingsFile = std::filesystem::absolute(settingsFile);
    options.workDir = settingsFile.parent_path();

    // Blocked before the server threads start, so that they inherit the mask and only sigwait sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        sim::Simulator simulator(options);
        // Both are given the simulator and are declared after it, so they are destroyed before it,
        // also when an exception leaves the block.
        sim::EvaluationEndpoints evaluation(simulator);
        sim::RouteService routes(simulator);
        simulator.captive().setNetwork(network);
        if (!ad.empty()) {
            // The option parser lets three names through, so the last arm can only be "adinall".
            const plat::Json entry = ad == "own"       ? sim::ownAdvertisement()
                                     : ad == "zamplus" ? sim::zamplusAdvertisement()
                                                       : sim::adinallAdvertisement();
            sim::serveAdvertisementList(simulator.webService(), plat::Json::array({entry}));
        }
        plat::Json settings = simulator.settings();
        // An empty phone or password passes the option parser but adds no account here. The
        // account is seeded before the settings file tells the program about it.
        if (!demoPhone.empty() && !demoPassword.empty()) {
            sim::seedDemoAccount(simulator, demoPhone, demoPassword);
            settings["demoAccount"] = {{"phone", demoPhone}, {"password", demoPassword}};
        }
        // Readable by the user alone: it may hold the demo password.
        if (!plat::writeFileAtomically(settingsFile, settings.dump(2) + "\n", 0600))
            throw std::runtime_error("cannot write " + settingsFile.string());
        // Printed once the network, advertisement, account and settings file are in place, so a
        // parent process can wait for it. std::endl flushes, which matters when the output is a
        // pipe.
        std::cout << "velmora-sim: http on 127.0.0.1:" << simulator.httpPort()
                  << ", https on 127.0.0.1:" << simulator.httpsPort()
                  << "\nsettings: " << settingsFile.string() << std::endl;
        // Each request as it arrives, for a test that runs the simulator as a process of its own.
        std::atomic<bool> stopping{false};
        // Stays without a thread when no journal was asked for, hence the joinable test before the
        // join.
        std::thread journalWriter;
        if (!journalFile.empty())
            journalWriter = std::thread([&simulator, &stopping, journalFile] {
                std::ofstream out(journalFile, std::ios::app);
                // Counts the requests already written out. With 3 written and 5 in the journal,
                // the next pass writes the entries at indexes 3 and 4.
                std::size_t written = 0;
                // The predicate does the writing itself and reports true only when stopping, so
                // that new requests do not end the wait. The half-second limit lets the loop see
                // the flag even when no request comes.
                while (!stopping)
                    simulator.journal().waitFor(
                        [&](const std::vector<sim::Request>& all) {
                            for (; written < all.size(); ++written)
                                out << all[written].method << ' ' << all[written].host << all[written].path
                                    << '\n';
                            out.flush();
                            return stopping.load();
                        },
                        plat::Seconds(0.5));
            });
        int received = 0;
        // Takes the blocked signal as an ordinary return value, so the shutdown below runs as
        // normal code and not in a signal handler.
        sigwait(&signals, &received);
        std::cout << "velmora-sim: stopping" << std::endl;
        // The flag must be set before the join, or the writer would never end. The writer uses the
        // simulator's journal, so it is finished before the simulator stops.
        stopping = true;
        if (journalWriter.joinable()) journalWriter.join();
        simulator.stop();
    } catch (const std::exception& e) {
        std::cerr << "velmora-sim: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
