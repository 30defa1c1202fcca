/*
 * Turns Wi-Fi changes into commands for the registered handler and records its answers. A join
 * creates a network object that is kept in evaluating_ and sent with an Evaluate command; the
 * handler sets the confidence on that object, puts it in a response and delivers it. Delivery
 * comes back through responseDelivered, which stores copies and, if the network was claimed, sends
 * Authenticate. Commands are posted to the main loop instead of being handed over directly.
 */
#include "platform/system/HotspotHelper.h"

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/NetworkStatus.h"

namespace plat {

HotspotHelperResponsePtr HotspotHelperCommand::createResponse(HotspotHelperResult result) const {
    return HotspotHelperResponsePtr(new HotspotHelperResponse(type_, result));
}

void HotspotHelperResponse::deliver() {
    if (delivered_) return;
    delivered_ = true;
    HotspotHelper::shared().responseDelivered(type_, *this);
}

HotspotHelper& HotspotHelper::shared() {
    // The centre is made first so that it outlives the helper's observation on reset.
    NotificationCenter::defaultCenter();
    return sharedInstance<HotspotHelper>();
}

HotspotHelper::~HotspotHelper() = default;

bool HotspotHelper::registerWithOptions(const Json& options, Handler handler) {
    ASSERT_MAIN_THREAD();
    // Refused before anything changes, so an earlier registration stays in force.
    if (!handler) return false;
    handler_ = std::move(handler);
    // Cleared first, so that a replacement without a display name does not keep the previous one.
    displayName_.clear();
    if (options.is_object()) {
        auto it = options.find(kHotspotHelperOptionDisplayName);
        if (it != options.end() && it->is_string()) displayName_ = it->get<std::string>();
    }
    followNetworkStatus();
    return true;
}

void HotspotHelper::sendCommand(HotspotHelperCommandPtr command) {
    ASSERT_MAIN_THREAD();
    if (!command) return;
    // The handler is looked up when the posted block runs, so a command goes to whichever helper
    // is registered by then. The captured pointer keeps the command alive until that time.
    RunLoop::main().post([command] {
        auto& helper = shared();
        if (helper.handler_) helper.handler_(command);
    });
}

void HotspotHelper::sendCommand(HotspotHelperCommandType type, const std::string& ssid) {
    ASSERT_MAIN_THREAD();
    sendCommand(std::make_shared<HotspotHelperCommand>(type, std::make_shared<HotspotNetwork>(ssid)));
}

void HotspotHelper::sendFilterScanList(const std::vector<std::string>& ssids) {
    ASSERT_MAIN_THREAD();
    std::vector<HotspotNetworkPtr> list;
    for (const auto& ssid : ssids) list.push_back(std::make_shared<HotspotNetwork>(ssid));
    sendCommand(std::make_shared<HotspotHelperCommand>(HotspotHelperCommandType::FilterScanList, nullptr,
                                                       std::move(list)));
}

void HotspotHelper::responseDelivered(HotspotHelperCommandType type, const HotspotHelperResponse& response) {
    DeliveredHotspotResponse record;
    record.commandType = type;
    record.result = response.result();
    // Names and confidences are copied as they are at delivery; the handler can change its network
    // objects later without altering the record.
    if (const auto& network = response.network())
        record.network = DeliveredHotspotResponse::Network{network->SSID(), network->confidence()};
    for (const auto& network : response.networkList())
        if (network) record.networkList.push_back({network->SSID(), network->confidence()});
    delivered_.push_back(record);

    // Joining: a helper that claims the evaluated network is asked to authenticate on it.
    if (type == HotspotHelperCommandType::Evaluate && evaluating_ && response.network() == evaluating_) {
        // The match above is by object, not by name: an answer carrying another object is recorded
        // but starts nothing. evaluating_ is emptied whatever the result, so one join leads to at
        // most one Authenticate.
        auto network = std::move(evaluating_);
        evaluating_.reset();
        if (response.result() == HotspotHelperResult::Success &&
            network->confidence() != HotspotHelperConfidence::None) {
            sendCommand(std::make_shared<HotspotHelperCommand>(
                HotspotHelperCommandType::Authenticate, std::make_shared<HotspotNetwork>(network->SSID())));
        }
    }
}

void HotspotHelper::followNetworkStatus() {
    // A repeated registration keeps the existing observation; a second one would report each
    // change twice.
    if (observation_.active()) return;
    // The network already joined at registration is no join.
    joinedSSID_ = NetworkStatus::sharedInstance().currentWifiSSID();
    observation_ = NotificationCenter::defaultCenter().addObserver(
        NetworkStatus::kReachabilityDidChangeNotification,
        [this](const Notification&) { networkStatusChanged(); });
}

void HotspotHelper::networkStatusChanged() {
    const auto snapshot = NetworkStatus::sharedInstance().current();
    std::optional<std::string> ssid;
    if (snapshot.reachability == kReachabilityWifi && snapshot.wifiSSID && !snapshot.wifiSSID->empty())
        ssid = snapshot.wifiSSID;
    // Reachability notifications that leave the network name as it was are no join. Going from
    // "Home" to no Wi-Fi only clears joinedSSID_, so coming back to "Home" counts as a new join
    // and is evaluated again.
    if (ssid == joinedSSID_) return;
    joinedSSID_ = ssid;
    if (!ssid) return;
    LOG_DEBUG("hotspot helper: joining a Wi-Fi network, evaluate");
    evaluating_ = std::make_shared<HotspotNetwork>(*ssid);
    sendCommand(std::make_shared<HotspotHelperCommand>(HotspotHelperCommandType::Evaluate, evaluating_));
}

}  // namespace plat
