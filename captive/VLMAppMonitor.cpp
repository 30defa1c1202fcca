/*
 * Decides when to check the current Wi-Fi for a login page and carries one check, a cycle, through
 * to its end. App activation, reachability changes, manual calls and hotspot commands all lead to
 * beginWork, which starts a probe; probeAnswered then ends the cycle, shows a notification or goes
 * on to a login, and loginEnded reports the outcome. The cycles share status (0 when idle, 1
 * during a cycle), the current cycle's number and the background task's identifier. Callbacks
 * carry a copy of their cycle, so that a late one can be told from the cycle now running. The work
 * belongs on the main thread.
 */
#include "captive/VLMAppMonitor.h"

#include <algorithm>
#include <sstream>

#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "captive/VLMWifiDetector.h"
#include "module/account/VLMAccountManager.h"
#include "module/common/NetworkProbes.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"
#include "platform/net/NetworkStatus.h"
#include "platform/system/Application.h"
#include "platform/system/Device.h"
#include "platform/system/LocalNotifications.h"

namespace {

// The network's name takes the place of %@. A text should hold it once at most, because
// presentLocalNotification replaces the first one it finds and leaves others as they are.
constexpr const char* kNeedsLoginText = "%@需要登录才能使用，点我一键登录~";
constexpr const char* kNoAccountText = "检测到%@需要登录，请提供账号信息";
constexpr const char* kLoginFailedText = "%@登录失败了，快来看看吧.";
constexpr const char* kLoginSucceededText = "成功帮您登录了%@";

bool inBackground() {
    return plat::ApplicationCore::shared().applicationState() == plat::ApplicationCore::State::Background;
}

// Puts the SSID into the text and shows it at once: kLoginSucceededText with "Corvane" becomes
// "成功帮您登录了Corvane". With an empty SSID the text simply has no name in it.
void presentLocalNotification(const std::string& format, const std::string& ssid, bool withSound) {
    std::string body = format;
    const auto at = body.find("%@");
    if (at != std::string::npos) body.replace(at, 2, ssid);
    plat::LocalNotification notification;
    notification.alertBody = body;
    if (withSound) notification.soundName = plat::kLocalNotificationDefaultSoundName;
    plat::LocalNotifications::shared().presentLocalNotificationNow(notification);
}

// The whole name must match, case included: "Corvane" is supported, "corvane" and "Corvane-5G" are
// not.
bool isSupportedSSID(const std::string& ssid) {
    const auto& list = VLMAppMonitor::supportedSSIDs();
    return std::find(list.begin(), list.end(), ssid) != list.end();
}

}  // namespace

VLMAppMonitor& VLMAppMonitor::sharedInstance() {
    // The centre is made first so that it outlives the monitor on reset.
    plat::NotificationCenter::defaultCenter();
    return plat::sharedInstance<VLMAppMonitor>();
}

const std::vector<std::string>& VLMAppMonitor::supportedSSIDs() {
    // This list decides the answers to the Evaluate and FilterScanList commands. beginWork does
    // not look at it; there the authenticator says whether the network is a captive one.
    static const std::vector<std::string> ssids = {"Velmora", "portal-test", "Corvane"};
    return ssids;
}

VLMAppMonitor::VLMAppMonitor() = default;

// Stopping also cancels the delayed block of startMonitoring, which holds a plain pointer to this
// monitor. As stopMonitoring asserts the main thread, the last reference has to be dropped there.
VLMAppMonitor::~VLMAppMonitor() {
    stopMonitoring();
}

// Makes the monitor idle and begins listening 0.1 s later. Calling it again within that time
// cancels the earlier block, so only the later call's listening is run. The current cycle's number
// is left as it is: an answer still on its way is handled unless a new cycle has begun by then.
void VLMAppMonitor::startMonitoring(std::function<void()> listening) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("-[VLMAppMonitor startMonitoring] - ");
    status = 0;
    // The identifier is forgotten here: a task still open runs on until it expires.
    backgroundTaskId = plat::kInvalidBackgroundTask;
    observationStart_.cancel();
    observationStart_ = plat::dispatchAfter(plat::Seconds(0.1), [this, listening = std::move(listening)] {
        auto& center = plat::NotificationCenter::defaultCenter();
        // Observed once however often monitoring is started.
        becameActive_ =
            center.addObserver(plat::kApplicationDidBecomeActiveNotification,
                               [this](const plat::Notification&) { applicationDidBecomeActive(); });
        networkChanged_ = center.addObserver(plat::NetworkStatus::kReachabilityDidChangeNotification,
                                             [this](const plat::Notification& n) { networkChanged(n); });
        if (listening) listening();
    });
    // Set at once, not with the observers, so handleCommand takes hotspot commands during the 0.1
    // s before they are registered.
    monitoring = true;
}

// Ends the triggers and forgets the delegates, which must be added again after a restart. A cycle
// under way is not cancelled: its answer is still processed and ends it, but the delegates from
// before no longer hear of it.
void VLMAppMonitor::stopMonitoring() {
    ASSERT_MAIN_THREAD();
    LOG_INFO("-[VLMAppMonitor stopMonitoring] - ");
    observationStart_.cancel();
    becameActive_.reset();
    networkChanged_.reset();
    observerList.reset();
    monitoring = false;
}

plat::Subscription VLMAppMonitor::addObserver(const std::shared_ptr<VLMAppMonitorDelegate>& observer) {
    ASSERT_MAIN_THREAD();
    if (!observer) return {};
    // The list is made on first use, and made anew after stopMonitoring has dropped it.
    if (!observerList) observerList.emplace();
    // Already there: the first subscription alone ends it.
    if (observerList->contains(observer)) return {};
    observerList->add(observer);
    // The monitor is the process's and outlives its observers; the weak observer lets the removal find
    // its entry even while the observer is being destroyed.
    return plat::Subscription([weakMonitor = weak_from_this(), weakObserver = std::weak_ptr(observer)] {
        auto self = weakMonitor.lock();
        if (!self || !self->observerList) return;
        // A destroyed observer's entry has expired; removing null also forgets expired entries.
        self->observerList->remove(weakObserver.lock());
    });
}

void VLMAppMonitor::removeObserver(const std::shared_ptr<VLMAppMonitorDelegate>& observer) {
    ASSERT_MAIN_THREAD();
    if (observerList) observerList->remove(observer);
}

// Takes the same way as the automatic triggers, so it too starts no check while a cycle is running
// or a login screen is showing.
void VLMAppMonitor::manualWork() {
    ASSERT_MAIN_THREAD();
    beginWork();
}

void VLMAppMonitor::applicationDidBecomeActive() {
    ASSERT_MAIN_THREAD();
    LOG_INFO("-[VLMAppMonitor applicationDidBecomeActive] - ");
    beginWork();
}

void VLMAppMonitor::networkChanged(const plat::Notification&) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("-[VLMAppMonitor networkChanged:] - ");
    beginWork();
}

// False while the connection screen or the login alert is up, so that no automatic check starts
// while the user is already dealing with the login. beginWork drops such a trigger; it is not kept
// for later.
bool VLMAppMonitor::checkUIValid() const {
    ASSERT_MAIN_THREAD();
    auto& coordinator = VLMAuthenticationCoordinator::sharedInstance();
    return !coordinator.isShowingConnectionViewController() && !coordinator.isShowingLoginAlertView();
}

bool VLMAppMonitor::checkOnCaptiveNetwork() const {
    ASSERT_MAIN_THREAD();
    return VLMCaptiveAuthenticator::sharedInstance().isOnCaptiveNetwork();
}

// Starts a cycle if none is running, no login screen is showing and the network is captive. The
// reachability update goes out before these tests, so delegates get it even from a trigger that
// starts nothing. If activation and a network change come close together, the first sets status to
// 1 and the second only passes on the reachability.
void VLMAppMonitor::beginWork() {
    ASSERT_MAIN_THREAD();
    const auto reachability = static_cast<plat::NetworkReachability>(currentNetworkReachability());
    notifyObservers([reachability](VLMAppMonitorDelegate& o) { o.updateReachabilityStatus(reachability); });
    if (status != 0) return;
    if (!checkUIValid()) {
        LOG_DEBUG("-[VLMAppMonitor beginWork] - checkUIValid failed");
        return;
    }
    if (!checkOnCaptiveNetwork()) {
        LOG_INFO("-[VLMAppMonitor beginWork] - not on captive network, ignore.");
        return;
    }

    Cycle cycle;
    // Unique in the process, so that no answer can pass for one of a later cycle or monitor.
    static std::uint64_t cycleCounter = 0;
    cycle.id = currentCycle_ = ++cycleCounter;
    // Taken once at the start, so that later notifications name the network this check was begun
    // on, even if the device has moved to another since.
    cycle.ssid = currentWifiSSID().value_or("");
    if (inBackground()) {
        LOG_DEBUG("-[VLMAppMonitor beginWork] - application background, start background task.");
        // The expiry handler gets the number alone, because cycle.task has no value until
        // beginBackgroundTask returns.
        const auto id = cycle.id;
        cycle.task = plat::BackgroundTasks::shared().beginBackgroundTask(
            kVLMCaptiveAuthenticationBackgroundTaskName, [weak = weak_from_this(), id] {
                if (auto self = weak.lock()) self->expireBackgroundTask(id);
            });
        // Kept in the monitor as well as in the cycle; endCycle compares the two before it ends a
        // task.
        backgroundTaskId = cycle.task;
        LOG_DEBUG("-[VLMAppMonitor beginWork] - background remaining time {:f}",
                  plat::BackgroundTasks::shared().backgroundTimeRemaining());
    }

    LOG_INFO("-[VLMAppMonitor beginWork] - begin checking network.");
    // Set before the delegates are told, so that a trigger raised from one of their callbacks
    // stops at the status test in beginWork and does not start a second cycle.
    status = 1;
    notifyObservers([](VLMAppMonitorDelegate& o) { o.willCheckCaptiveStatus(); });
    // The callback holds the monitor weakly and the cycle by value: an answer that comes after the
    // monitor is gone does nothing, and one that comes in time still knows its own number, SSID
    // and task.
    VLMWifiDetector::create()->detectWifiConnection(
        [weak = weak_from_this(), cycle](const std::optional<std::string>& redirectionURL, VLMWifiState state,
                                         const std::optional<std::string>&) {
            if (auto self = weak.lock()) self->probeAnswered(cycle, redirectionURL, state);
        });
}

// Handles the probe's answer if its cycle is still the latest. Suppose cycle 4's background task
// expires: status returns to 0, and a new trigger may start cycle 5. The answer of 4 is then
// dropped without calling endCycle, since status now belongs to 5. If no cycle 5 was started, 4 is
// still current and its answer is used.
void VLMAppMonitor::probeAnswered(const Cycle& cycle, const std::optional<std::string>& redirectionURL,
                                  VLMWifiState state) {
    if (cycle.id != currentCycle_) {
        // A newer cycle has probed since: its answer is the one that counts.
        LOG_INFO("-[VLMAppMonitor beginWork] - answer of an earlier check dropped.");
        return;
    }
    LOG_INFO("-[VLMAppMonitor notifyUpdateCaptiveStatus:observers:] - ");
    notifyObservers([state](VLMAppMonitorDelegate& o) { o.updateCaptiveStatus(state); });
    if (state != VLMWifiState::Captive) {
        endCycle(cycle);
        return;
    }
    LOG_INFO("-[VLMAppMonitor beginWork] - network needs authentication.");
    // In the background no login is tried: the user is asked to open the app, and the cycle ends
    // here so that the activation that follows can start a new check.
    if (inBackground()) {
        presentLocalNotification(kNeedsLoginText, cycle.ssid, true);
        endCycle(cycle);
        return;
    }
    needAuthenticationWithRedirectionURL(cycle, redirectionURL.value_or(""));
}

// Goes on to the login if the account manager has an account that can log in; otherwise asks the
// delegates for one and ends the cycle.
void VLMAppMonitor::needAuthenticationWithRedirectionURL(const Cycle& cycle,
                                                         const std::string& redirectionURL) {
    LOG_DEBUG("-[VLMAppMonitor needAuthenticationWithRedirectionURL:onSSID:] - ");
    if (VLMAccountManager::sharedInstance().accountCanLogin()) {
        startAuthenticationWithRedirectionURL(cycle, redirectionURL);
        return;
    }
    // Idle before the delegates are asked for an account, so that one of them can start a new
    // check from its callback.
    if (isCurrent(cycle)) status = 0;
    noAccountOnSSID(cycle);
    // If a delegate has started a new cycle meanwhile, this one is no longer current, and the call
    // leaves the new cycle's status and task alone.
    endCycle(cycle);
}

void VLMAppMonitor::noAccountOnSSID(const Cycle& cycle) {
    LOG_DEBUG("-[VLMAppMonitor noAccountOnSSID:] - ");
    if (inBackground()) presentLocalNotification(kNoAccountText, cycle.ssid, false);
    LOG_INFO("-[VLMAppMonitor notifyRequireAccountInput:] - ");
    notifyObservers([](VLMAppMonitorDelegate& o) { o.requireAccountInput(); });
}

// Tells the delegates, then hands the current account's credential to the authenticator. Without
// an account or a credential, an empty VLMAuthCredential is passed instead.
void VLMAppMonitor::startAuthenticationWithRedirectionURL(const Cycle& cycle,
                                                          const std::string& redirectionURL) {
    LOG_INFO("-[VLMAppMonitor startAuthenticationWithRedirectionURL:onSSID:] - ");
    LOG_INFO("-[VLMAppMonitor notifyWillDoCaptiveAuthentication:] - ");
    notifyObservers([](VLMAppMonitorDelegate& o) { o.willDoCaptiveAuthentication(); });

    const auto account = VLMAccountManager::sharedInstance().getCurrentEnvironAccount();
    const auto credential = account ? account->makeCredential() : std::nullopt;
    const bool started = VLMCaptiveAuthenticator::sharedInstance().doCaptiveAuthenticationWithCredential(
        credential.value_or(VLMAuthCredential{}), redirectionURL,
        [weak = weak_from_this(), cycle](const plat::Expected<VLMAuthResultInfo>& result) {
            if (auto self = weak.lock()) self->loginCompleted(cycle, result);
        });
    // While a login runs, status stays 1 until loginCompleted. One that did not start has to end
    // its cycle here, or status would stay 1 and beginWork would go on turning triggers away.
    if (started) return;
    presentLocalNotification(kLoginFailedText, cycle.ssid, false);
    endCycle(cycle);
}

// Keeps success or the error and leaves out the login's details, which the delegates' callback
// does not take.
void VLMAppMonitor::loginCompleted(const Cycle& cycle, const plat::Expected<VLMAuthResultInfo>& result) {
    loginEnded(cycle, result ? plat::Expected<void>() : plat::unexpected(result.error()));
}

// Reports a login's outcome and ends its cycle. Unlike a probe's answer, the outcome is passed on
// even if a newer cycle has begun; only status and the background task are guarded by the cycle's
// number. Status is cleared first so that a delegate can start a new check from its callback.
void VLMAppMonitor::loginEnded(const Cycle& cycle, const plat::Expected<void>& result) {
    if (isCurrent(cycle)) status = 0;
    LOG_INFO("-[VLMAppMonitor notifyDoCaptiveAuthenticationCompleted:error:observers:] - ");
    notifyObservers([&](VLMAppMonitorDelegate& o) { o.doCaptiveAuthenticationCompleted(result); });
    // For listeners that are not delegates of the monitor.
    plat::NotificationCenter::defaultCenter().post(VLM_DO_CAPTIVE_AUTH_COMPLETE_NOTIFICATION);
    if (inBackground())
        presentLocalNotification(result ? kLoginSucceededText : kLoginFailedText, cycle.ssid, false);
    endCycle(cycle);
}

// Returns the monitor to idle and ends the cycle's background task. For a cycle that is no longer
// current it does nothing, and a second call for the same cycle is harmless, so paths that have
// already cleared status can still finish with it.
void VLMAppMonitor::endCycle(const Cycle& cycle) {
    if (!isCurrent(cycle)) return;
    status = 0;
    // Only this cycle's own task: a task of another cycle is not ours to end.
    if (cycle.task != plat::kInvalidBackgroundTask && backgroundTaskId == cycle.task)
        endBackgroundTaskSafely();
}

void VLMAppMonitor::expireBackgroundTask(std::uint64_t cycleId) {
    LOG_INFO("-[VLMAppMonitor beginWork] - background task expired");
    // An older cycle's expiry must not clear the status of the newer one or end its task.
    if (cycleId != currentCycle_) return;
    status = 0;
    endBackgroundTaskSafely();
}

// Forgets the identifier once the task is ended, so a second call returns early and the same task
// is not ended twice.
void VLMAppMonitor::endBackgroundTaskSafely() {
    ASSERT_MAIN_THREAD();
    if (backgroundTaskId == plat::kInvalidBackgroundTask) return;
    plat::BackgroundTasks::shared().endBackgroundTask(backgroundTaskId);
    backgroundTaskId = plat::kInvalidBackgroundTask;
}

// --- Hotspot helper ----------------------------------------------------------------------------------

bool VLMAppMonitor::systemVersionSupportsHotspotHelper(const std::string& version) {
    return plat::versionAtLeast(version, "9.0");
}

// Turns monitoring off, so handleCommand ignores commands until startMonitoring turns it on again.
// Call this first and startMonitoring after it; in the other order the commands stay ignored.
void VLMAppMonitor::startHotspotHelper() {
    ASSERT_MAIN_THREAD();
    LOG_DEBUG("-[VLMAppMonitor startHotspotHelper] - ");
    monitoring = false;
    if (systemVersionSupportsHotspotHelper(plat::Device::current().systemVersion())) startNetworkHelper();
}

void VLMAppMonitor::startNetworkHelper() {
    ASSERT_MAIN_THREAD();
    const plat::Json options = {{plat::kHotspotHelperOptionDisplayName, kVLMHotspotHelperDisplayName}};
    const bool registered = plat::HotspotHelper::shared().registerWithOptions(
        options, plat::bindWeak(weak_from_this(), &VLMAppMonitor::handleCommand));
    // The result is only logged: if registration fails, activation and reachability changes still
    // start checks.
    LOG_INFO("-[VLMAppMonitor startNetworkHelper] - register result {}", registered ? 1 : 0);
}

// Sends each hotspot command to its handler. Evaluate and FilterScanList are answered from the
// list of supported SSIDs alone, while Authenticate and Maintain are acknowledged and then start
// an ordinary check, unless the connection screen is showing. PresentUI and Logoff are only
// logged.
void VLMAppMonitor::handleCommand(const plat::HotspotHelperCommandPtr& command) {
    if (!command) return;
    if (!monitoring) {
        LOG_DEBUG("-[VLMAppMonitor startNetworkHelper] - not monitoring, return");
        return;
    }
    const auto type = command->commandType();
    LOG_INFO("-[VLMAppMonitor startNetworkHelper] - command type : {}", static_cast<int>(type));
    // Used in the log lines only; the handlers read the network from the command themselves.
    const std::string ssid = command->network() ? command->network()->SSID() : "";
    switch (type) {
        case plat::HotspotHelperCommandType::FilterScanList:
            processFilterScanListCmd(command);
            break;
        case plat::HotspotHelperCommandType::Evaluate:
            processEvaluateCmd(command);
            break;
        case plat::HotspotHelperCommandType::Authenticate:
            if (VLMAuthenticationCoordinator::sharedInstance().isShowingConnectionViewController()) {
                LOG_INFO(
                    "-[VLMAppMonitor startNetworkHelper] - command type Authenticate, ssid {}, "
                    "connectionviewcontroller is showing, no action.",
                    ssid);
                break;
            }
            processAuthenticateCmd(command);
            break;
        case plat::HotspotHelperCommandType::PresentUI:
            LOG_INFO("-[VLMAppMonitor startNetworkHelper] - command type PresentUI, ssid {}", ssid);
            break;
        case plat::HotspotHelperCommandType::Maintain:
            if (VLMAuthenticationCoordinator::sharedInstance().isShowingConnectionViewController()) {
                LOG_INFO(
                    "-[VLMAppMonitor startNetworkHelper] - command type Maintain, ssid {}, "
                    "connectionviewcontroller is showing, no action.",
                    ssid);
                break;
            }
            processMaintainCmd(command);
            break;
        case plat::HotspotHelperCommandType::Logoff:
            LOG_INFO("-[VLMAppMonitor startNetworkHelper] - command type Logoff");
            break;
        default:
            LOG_INFO("-[VLMAppMonitor startNetworkHelper] - command type None(default)");
            break;
    }
}

// Answers with Success whether the network is supported or not; the verdict lies in the
// confidence, High for "Velmora" and None for a name not in the list. It is set before the network
// is put into the response, so that the response carries it.
void VLMAppMonitor::processEvaluateCmd(const plat::HotspotHelperCommandPtr& command) {
    ASSERT_MAIN_THREAD();
    const auto& network = command->network();
    const bool supported = network && isSupportedSSID(network->SSID());
    if (network)
        network->setConfidence(supported ? plat::HotspotHelperConfidence::High
                                         : plat::HotspotHelperConfidence::None);
    LOG_INFO("-[VLMAppMonitor processEvaluateCmd:] - command type Evaluate, ssid {}, support {}",
             network ? network->SSID() : "", supported ? 1 : 0);
    auto response = command->createResponse(plat::HotspotHelperResult::Success);
    response->setNetwork(network);
    response->deliver();
}

// The command serves only the log line. beginWork reads the current SSID itself and may start
// nothing, for instance when a cycle is already running.
void VLMAppMonitor::checkAndAuthenticate(const plat::HotspotHelperCommandPtr& command) {
    ASSERT_MAIN_THREAD();
    const bool maintain = command->commandType() == plat::HotspotHelperCommandType::Maintain;
    LOG_INFO(
        "-[VLMAppMonitor checkAndAuthenticate:] - command type {}, ssid {}, check network to determine if "
        "need authentication.",
        maintain ? "Maintain" : "Authenticate", command->network() ? command->network()->SSID() : "");
    beginWork();
}

void VLMAppMonitor::processAuthenticateCmd(const plat::HotspotHelperCommandPtr& command) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("-[VLMAppMonitor processAuthenticateCmd:] - ");
    // Delivered before the check, whose answer comes later through a callback. Success here
    // therefore says that the command was taken, not that the login worked.
    command->createResponse(plat::HotspotHelperResult::Success)->deliver();
    checkAndAuthenticate(command);
}

// Handled like Authenticate: each Maintain command is a further chance to notice that the network
// asks for a login again.
void VLMAppMonitor::processMaintainCmd(const plat::HotspotHelperCommandPtr& command) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("-[VLMAppMonitor processMaintainCmd:] - ");
    command->createResponse(plat::HotspotHelperResult::Success)->deliver();
    checkAndAuthenticate(command);
}

// Returns the supported networks in the order they were scanned, each with High confidence. From
// "Velmora", "Cafe" and "Corvane" the response holds the first and third, and the log shows
// "Velmora,Corvane,". If none match, an empty list is still delivered.
void VLMAppMonitor::processFilterScanListCmd(const plat::HotspotHelperCommandPtr& command) {
    ASSERT_MAIN_THREAD();
    std::vector<plat::HotspotNetworkPtr> supported;
    std::string names;
    for (const auto& network : command->networkList()) {
        if (!network || !isSupportedSSID(network->SSID())) continue;
        network->setConfidence(plat::HotspotHelperConfidence::High);
        supported.push_back(network);
        names += network->SSID() + ",";
    }
    LOG_DEBUG(
        "-[VLMAppMonitor processFilterScanListCmd:] - command type FilterScanList, supported networks {}",
        names);
    auto response = command->createResponse(plat::HotspotHelperResult::Success);
    response->setNetworkList(std::move(supported));
    response->deliver();
}
