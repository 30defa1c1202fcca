#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "module/account/VLMAccount.h"
#include "platform/core/Observation.h"

// The engine without screens: starts the services in the application's start-up order, starts the
// Wi-Fi monitor and prints every step its observers hear, on the real run loop.
class EngineDemo {
public:
    struct Options {
        // Joins this Wi-Fi network (through the network-status override) once the monitor listens;
        // otherwise the first check runs when the application becomes active at launch.
        std::optional<std::string> joinSSID;
        // Keep monitoring until interrupted instead of ending at the first outcome.
        bool keepRunning = false;
        // Real seconds before a run that has not reached an outcome gives up.
        double timeout = 30;
    };

    explicit EngineDemo(std::ostream& out);
    ~EngineDemo();
    // 0 once online; 1 when the network stays unusable or is not a supported one, the login fails or
    // time runs out.
    int run(const Options& options);
    // Ends run() from any thread.
    static void requestStop();

private:
    class Printer;
    void startServices();
    // Asks on the terminal (the password without echo); nothing when the user gives none.
    std::optional<VLMAccount> askForAccount();
    // The program's exit status: 0 once online, 1 otherwise.
    enum class Outcome : int { Online = 0, NotOnline = 1 };
    void finish(Outcome outcome);

    std::ostream& out_;
    std::shared_ptr<Printer> printer_;
    Options options_;
    Outcome outcome_ = Outcome::NotOnline;
    bool listening_ = false;
    plat::Subscription monitorObservation_;
    plat::Subscription networkChanged_;
    plat::Subscription becameActive_;
};
