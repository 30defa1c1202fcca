/*
 * Drives the captive-portal login engine from a terminal and turns what it reports into printed
 * lines and an exit status. run() starts the services, registers the printer with the Wi-Fi
 * monitor, then blocks in the main run loop. The monitor's callbacks reach the printer, which
 * prints the steps and calls finish() once a result is known. finish() records the outcome and,
 * unless the run is to continue, posts the stop that lets run() return. A successful login is not
 * yet an outcome: a separate probe afterwards decides it.
 */
#include "app/EngineDemo.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <ostream>

#include "captive/VLMAppMonitor.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "captive/VLMWifiDetector.h"
#include "module/account/VLMAccountManager.h"
#include "module/account/VLMAuthResultInfo.h"
#include "module/account/VLMUUIDManager.h"
#include "module/common/NetworkProbes.h"
#include "module/common/VLMNetworkEnvironment.h"
#include "module/statistics/TLStatistics.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/JsonAccess.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/net/NetworkStatus.h"
#include "platform/system/Application.h"
#include "platform/system/LocalNotifications.h"

namespace {

// The network name is looked up at the time of the call and is not part of the code, so the text
// names the network joined now, even if the code was read earlier.
std::string reachabilityText(int code) {
    switch (code) {
        case plat::kReachabilityWifi: {
            auto ssid = currentWifiSSID();
            return ssid ? "Wi-Fi \"" + *ssid + "\"" : "Wi-Fi (name unknown)";
        }
        case plat::kReachabilityCellular:
            return "cellular";
        case plat::kReachabilityNotReachable:
            return "no network";
        default:
            return "unreadable";
    }
}

// Keeps the quick-login token a portal hands out with the stored account, as the root screen does.
class TokenKeeper : public CaptiveNetworkAuthenticationObserver {
public:
    void onAuthenticationCompletedUsingCredential(const VLMAuthCredential&,
                                                  const plat::Expected<VLMAuthResultInfo>& result) override {
        // A failed login, a reply without a credential and a credential without a quick-login part
        // all leave the stored account as it was. The order matters, since each test dereferences
        // what the one before it has checked.
        if (!result || !result->authenticatedCredential || !result->authenticatedCredential->qcredential)
            return;
        const auto& accepted = *result->authenticatedCredential;
        VLMAccountManager::sharedInstance().saveAccount(VLMAccount(accepted.username, accepted.password,
                                                                   accepted.qcredential->authToken,
                                                                   VLMNetworkEnvironment::current()));
    }
};

}  // namespace

// What the engine decided about a failed login, in words, then the portal's own message when its reply
// had one (the error carries it).
std::string failureText(const plat::Error& error) {
    std::string outcome;
    switch (error.code) {
        case VLMCaptiveErrorRejected:
            outcome = "the portal refused the account";
            break;
        case VLMCaptiveErrorWrongAccessPoint:
            outcome = "this access point does not serve logins";
            break;
        case VLMCaptiveErrorUnknownAccessPoint:
            outcome = "the portal is not one the engine knows";
            break;
        case VLMCaptiveErrorNetwork:
            // One code covers two cases, told apart by the portal's message: without one there was
            // no usable answer, with one the portal did reply but gave no success code.
            outcome = error.localizedFailureReason.empty()
                          ? "no usable answer from the portal (network error, or no readable code)"
                          : "the portal's reply carried no success code";
            break;
        default:
            outcome = "the login did not succeed";
            break;
    }
    // A refused account whose portal message is "expired" gives "login failed: the portal refused
    // the account (code N); portal said: expired", with N the error's number. Without a message
    // the line ends after the bracket.
    std::string line = "login failed: " + outcome + " (code " + std::to_string(error.code) + ")";
    if (!error.localizedFailureReason.empty()) line += "; portal said: " + error.localizedFailureReason;
    return line;
}

// Translates the monitor's callbacks into lines and outcomes. It holds the demo by reference, so
// it must not be called once the demo is gone.
class EngineDemo::Printer : public VLMAppMonitorDelegate {
public:
    Printer(EngineDemo& demo) : demo_(demo) {}
    void requireAccountInput() override {
        say("no stored account: the login screen would open now");
        demo_.finish(Outcome::NotOnline);
    }
    void updateReachabilityStatus(plat::NetworkReachability status) override {
        if (status != plat::kReachabilityWifi ||
            VLMCaptiveAuthenticator::sharedInstance().isOnCaptiveNetwork()) {
            // Forgetting the name here means that leaving an unsupported network and coming back
            // to it is reported again.
            unsupported_.reset();
            return;
        }
        // Nothing will ever be checked here: say so once instead of waiting for the time-out.
        const auto ssid = currentWifiSSID();
        // Repeated statuses for a network already reported stop here: with "Cafe" held, another
        // status for "Cafe" prints nothing, while a move to "Hotel" is reported.
        if (unsupported_ == ssid) return;
        unsupported_ = ssid;
        say(reachabilityText(status) +
            " is not one of the supported networks (Velmora, portal-test, Corvane)");
        demo_.finish(Outcome::NotOnline);
    }
    void willCheckCaptiveStatus() override { say("probe: checking the network"); }
    void updateCaptiveStatus(VLMWifiState state) override { tell(state, false); }
    void willDoCaptiveAuthentication() override { say("login: signing in with the stored account"); }
    void doCaptiveAuthenticationCompleted(const plat::Expected<void>& result) override {
        if (!result) {
            say(failureText(result.error()));
            // A failed login ends the run at once, without a second probe.
            demo_.finish(Outcome::NotOnline);
            return;
        }
        say("login succeeded");
        // The monitor ends its cycle with the login. A probe of our own tells whether the network is open
        // now: a cycle of the monitor's would log in again on a portal that still holds it.
        say("probe: checking the network");
        // Held in a member so that the detector lives on after this callback returns; a later
        // successful login replaces it.
        detector_ = VLMWifiDetector::create();
        detector_->detectWifiConnection([this](const std::optional<std::string>&, VLMWifiState state,
                                               const std::optional<std::string>&) { tell(state, true); });
    }
    // std::endl flushes, so each step shows as it happens even when the output is piped.
    void say(const std::string& line) { demo_.out_ << "  " << line << std::endl; }

private:
    // Shared by the monitor's checks and the probe after a login. The flag changes the meaning of
    // Captive alone: before a login it is a step on the way, afterwards it is a failure.
    void tell(VLMWifiState state, bool afterLogin) {
        switch (state) {
            case VLMWifiState::Online:
                say("online");
                demo_.finish(Outcome::Online);
                break;
            case VLMWifiState::Captive:
                if (afterLogin) {
                    say("still captive: the portal reported success but still holds the network");
                    demo_.finish(Outcome::NotOnline);
                    return;
                }
                // No finish() here: the run goes on until the login's result, a request for an
                // account or the time-out settles it.
                say("captive portal: a login is needed");
                break;
            default:
                say("no access: the network is unusable");
                demo_.finish(Outcome::NotOnline);
                break;
        }
    }

    EngineDemo& demo_;
    std::shared_ptr<VLMWifiDetector> detector_;
    std::optional<std::optional<std::string>> unsupported_;
};

// The printer receives the demo while it is still being constructed, which is fine as long as
// Printer's constructor just stores the reference.
EngineDemo::EngineDemo(std::ostream& out) : out_(out), printer_(std::make_shared<Printer>(*this)) {}

EngineDemo::~EngineDemo() = default;

// Leaves outcome_ alone, so an interrupted run returns the last outcome recorded, or NotOnline
// when there was none.
void EngineDemo::requestStop() {
    plat::RunLoop::main().post([] { plat::RunLoop::main().stop(); });
}

// The last call wins: with keepRunning, a run that was online and then lost the network exits with
// 1. The stop is posted, not made directly, so the callback that reported the outcome can finish
// first.
void EngineDemo::finish(Outcome outcome) {
    outcome_ = outcome;
    if (!options_.keepRunning) plat::RunLoop::main().post([] { plat::RunLoop::main().stop(); });
}

std::optional<VLMAccount> EngineDemo::askForAccount() {
    std::string phone;
    std::string password;
    out_ << "phone number: " << std::flush;
    if (!std::getline(std::cin, phone) || phone.empty()) return std::nullopt;
    out_ << "password: " << std::flush;
    termios saved{};
    // tcgetattr fails when standard input is not a terminal; the echo is then neither switched off
    // nor restored.
    bool hidden = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hidden) {
        termios quiet = saved;
        // The change is made to a copy, so saved still holds the user's own settings for the
        // restore below.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    bool read = static_cast<bool>(std::getline(std::cin, password));
    // Restored before the input is examined, so that no early return leaves the terminal without
    // echo. The line break after it stands in for the user's Enter, which was not echoed.
    if (hidden) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    out_ << std::endl;
    if (!read || password.empty()) return std::nullopt;
    return VLMAccount(phone, password, std::nullopt, VLMNetworkEnvironment::current());
}

// Chooses the account before the monitor's hotspot helper and the authenticator are set up, so the
// stored account is settled by the time run() starts monitoring.
void EngineDemo::startServices() {
    auto& settings = plat::BuildSettings::shared();
    // In the order of the application's start-up; logging is configured by main.
    VLMUUIDManager::sharedInstance().getUUIDString();
    out_ << "  identifiers ready" << std::endl;

    auto& accounts = VLMAccountManager::sharedInstance();
    // The settings have checked the members' kinds; a wrong one was reported and left out.
    const auto& demoAccount = settings.value("demoAccount");
    // A missing text becomes an empty one, so a single emptiness test covers both absent and blank
    // members.
    const auto demoPhone = plat::json::text(demoAccount, "phone").value_or("");
    const auto demoPassword = plat::json::text(demoAccount, "password").value_or("");
    const bool demoComplete = !demoPhone.empty() && !demoPassword.empty();
    if (!demoAccount.is_null() && !demoComplete)
        out_ << "  account: the demoAccount setting lacks a phone or password text; it is not used"
             << std::endl;
    // A stored account has priority: the demo account is saved only when no stored one can log in,
    // and the terminal is asked only when the demo account is incomplete too. Without a terminal,
    // as under a script, nothing is asked and the last branch reports the state.
    if (!accounts.accountCanLogin() && demoComplete) {
        if (accounts.saveAccount(
                VLMAccount(demoPhone, demoPassword, std::nullopt, VLMNetworkEnvironment::current())))
            out_ << "  account: the demo account is stored" << std::endl;
        else
            out_ << "  account: the demo account could not be stored (the keychain cannot be written; see "
                    "the log)"
                 << std::endl;
    } else if (!accounts.accountCanLogin() && isatty(STDIN_FILENO)) {
        // On a real network the account is asked for once and kept in the keychain, never in a file.
        auto account = askForAccount();
        if (account) {
            if (accounts.saveAccount(*account))
                out_ << "  account: stored" << std::endl;
            else
                out_ << "  account: could not be stored (the keychain cannot be written; see the log)"
                     << std::endl;
        }
    } else {
        out_ << "  account: " << (accounts.accountCanLogin() ? "an account is stored" : "no account stored")
             << std::endl;
    }

    VLMAppMonitor::sharedInstance().startHotspotHelper();
    auto& authenticator = VLMCaptiveAuthenticator::sharedInstance();
    authenticator.supportedSSIDs = VLMAppMonitor::supportedSSIDs();
    // Static, so one keeper serves repeated runs and outlives the demo that installed it.
    static auto keeper = std::make_shared<TokenKeeper>();
    authenticator.observer = keeper;
    VLMCaptiveAuthenticator::registerPortalLogoff();
    out_ << "  supported networks: Velmora, portal-test, Corvane" << std::endl;

    plat::NetworkStatus::sharedInstance().startMonitoring();
    out_ << "  reachability: " << reachabilityText(currentNetworkReachability()) << std::endl;

    const auto appKey = settings.string("statisticsAppKey");
    if (!appKey.empty()) TLStatistics::startWithAppkey(appKey);
    out_ << "  statistics " << (appKey.empty() ? "off (no app key)" : "started") << std::endl;
    plat::LocalNotifications::shared().setShowsOnDesktop(true);
}

int EngineDemo::run(const Options& options) {
    options_ = options;
    // Reset so that a second run on the same object does not inherit the first one's result.
    outcome_ = Outcome::NotOnline;
    auto& app = plat::ApplicationCore::shared();
    // Launching: not active until the launch has finished.
    app.setApplicationState(plat::ApplicationCore::State::Inactive);
    out_ << "starting" << std::endl;
    startServices();

    // Heard before the monitor hears them (it listens from 0.1 s on); the first status, posted at
    // start-up, is no change.
    auto& center = plat::NotificationCenter::defaultCenter();
    networkChanged_ = center.addObserver(
        plat::NetworkStatus::kReachabilityDidChangeNotification, [this](const plat::Notification&) {
            // The subscription exists from here on, but stays silent until listening_ is set,
            // which hides the status posted at start-up.
            if (listening_)
                printer_->say("network changed: " + reachabilityText(currentNetworkReachability()));
        });
    becameActive_ =
        center.addObserver(plat::kApplicationDidBecomeActiveNotification,
                           [this](const plat::Notification&) { printer_->say("application became active"); });
    plat::dispatchAfter(plat::Seconds(0.05), [this] { listening_ = true; });

    auto& monitor = VLMAppMonitor::sharedInstance();
    // Registered before monitoring starts, so the printer does not miss the first step.
    monitorObservation_ = monitor.addObserver(printer_);
    // Joined before the launch ends, so the check at becoming active already sees that network.
    monitor.startMonitoring([this, &app] {
        if (options_.joinSSID)
            plat::NetworkStatus::sharedInstance().setOverride(
                {plat::kReachabilityWifi, *options_.joinSSID, "10.20.30.40"});
        app.transitionTo(plat::ApplicationCore::State::Active);
    });
    out_ << "Wi-Fi monitor started" << std::endl;
    // The time-out belongs to runs that end by themselves; with keepRunning nothing but
    // requestStop() posts a stop from this class.
    if (!options.keepRunning) {
        plat::dispatchAfter(plat::Seconds(options.timeout), [this] {
            printer_->say("no outcome in time");
            finish(Outcome::NotOnline);
        });
    }
    // Blocks here until a posted stop runs; the callbacks set up above do their work inside this
    // call.
    plat::RunLoop::main().run();
    monitor.stopMonitoring();
    return static_cast<int>(outcome_);
}
