#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"

// The hotspot-helper service: an application registers with a display name and a handler, and the
// platform then asks it about the Wi-Fi networks it sees and joins (commands), each of which the
// handler may answer by delivering one response. The commands come from this stand-in's own source:
// tests and the demo send them, and while a helper is registered a change of the Wi-Fi network read by
// NetworkStatus becomes an Evaluate command and, when a helper claims the network, an Authenticate
// command, as the platform does when it joins a network. Main thread only; commands run on the main
// loop.
namespace plat {

enum class HotspotHelperCommandType : int {
    None = 0,
    FilterScanList = 1,
    Evaluate = 2,
    Authenticate = 3,
    PresentUI = 4,
    Maintain = 5,
    Logoff = 6,
};

enum class HotspotHelperConfidence : int { None = 0, Low = 1, High = 2 };

enum class HotspotHelperResult : int {
    Success = 0,
    Failure = 1,
    UIRequired = 2,
    CommandNotRecognized = 3,
    AuthenticationRequired = 4,
    UnsupportedNetwork = 5,
    TemporaryRejection = 6,
    InvalidCommand = 7,
};

inline constexpr const char* kHotspotHelperOptionDisplayName = "kNEHotspotHelperOptionDisplayName";

// A Wi-Fi network as the service shows it to a helper; the helper sets its confidence.
class HotspotNetwork {
public:
    explicit HotspotNetwork(std::string ssid, std::string bssid = "")
        : ssid_(std::move(ssid)), bssid_(std::move(bssid)) {}
    const std::string& SSID() const { return ssid_; }
    const std::string& BSSID() const { return bssid_; }
    HotspotHelperConfidence confidence() const { return confidence_; }
    void setConfidence(HotspotHelperConfidence confidence) { confidence_ = confidence; }

private:
    std::string ssid_;
    std::string bssid_;
    HotspotHelperConfidence confidence_ = HotspotHelperConfidence::None;
};
using HotspotNetworkPtr = std::shared_ptr<HotspotNetwork>;

class HotspotHelperCommand;

// One answer to one command; only the first deliver() counts.
class HotspotHelperResponse {
public:
    void setNetwork(HotspotNetworkPtr network) { network_ = std::move(network); }
    void setNetworkList(std::vector<HotspotNetworkPtr> list) { networkList_ = std::move(list); }
    void deliver();

    HotspotHelperResult result() const { return result_; }
    const HotspotNetworkPtr& network() const { return network_; }
    const std::vector<HotspotNetworkPtr>& networkList() const { return networkList_; }

private:
    friend class HotspotHelperCommand;
    HotspotHelperResponse(HotspotHelperCommandType type, HotspotHelperResult result)
        : type_(type), result_(result) {}
    HotspotHelperCommandType type_;
    HotspotHelperResult result_;
    HotspotNetworkPtr network_;
    std::vector<HotspotNetworkPtr> networkList_;
    bool delivered_ = false;
};
using HotspotHelperResponsePtr = std::shared_ptr<HotspotHelperResponse>;

class HotspotHelperCommand {
public:
    HotspotHelperCommand(HotspotHelperCommandType type, HotspotNetworkPtr network,
                         std::vector<HotspotNetworkPtr> networkList = {})
        : type_(type), network_(std::move(network)), networkList_(std::move(networkList)) {}
    HotspotHelperCommandType commandType() const { return type_; }
    const HotspotNetworkPtr& network() const { return network_; }
    const std::vector<HotspotNetworkPtr>& networkList() const { return networkList_; }
    HotspotHelperResponsePtr createResponse(HotspotHelperResult result) const;

private:
    HotspotHelperCommandType type_;
    HotspotNetworkPtr network_;
    std::vector<HotspotNetworkPtr> networkList_;
};
using HotspotHelperCommandPtr = std::shared_ptr<const HotspotHelperCommand>;

// A delivered response as the service recorded it: the command it answers and copies of its networks.
struct DeliveredHotspotResponse {
    HotspotHelperCommandType commandType = HotspotHelperCommandType::None;
    HotspotHelperResult result = HotspotHelperResult::Success;
    struct Network {
        std::string ssid;
        HotspotHelperConfidence confidence = HotspotHelperConfidence::None;
        bool operator==(const Network&) const = default;
    };
    std::optional<Network> network;
    std::vector<Network> networkList;
};

class HotspotHelper {
public:
    using Handler = std::function<void(const HotspotHelperCommandPtr& command)>;

    static HotspotHelper& shared();

    // Registers the one helper of this application (a later call replaces it); commands are handed to
    // `handler` on the main loop. Options: kHotspotHelperOptionDisplayName (a text). False when the
    // handler is empty.
    bool registerWithOptions(const Json& options, Handler handler);
    bool isRegistered() const { return static_cast<bool>(handler_); }
    const std::string& displayName() const { return displayName_; }

    // The command source: posts the command to the helper (nothing when none is registered).
    void sendCommand(HotspotHelperCommandPtr command);
    void sendCommand(HotspotHelperCommandType type, const std::string& ssid);
    void sendFilterScanList(const std::vector<std::string>& ssids);

    // Every response delivered so far, oldest first (tests, the demo).
    const std::vector<DeliveredHotspotResponse>& deliveredResponses() const { return delivered_; }
    void clearDeliveredResponses() { delivered_.clear(); }

    HotspotHelper() = default;  // use shared()
    ~HotspotHelper();

private:
    friend class HotspotHelperResponse;
    void responseDelivered(HotspotHelperCommandType type, const HotspotHelperResponse& response);
    void followNetworkStatus();
    void networkStatusChanged();

    Handler handler_;
    std::string displayName_;
    std::vector<DeliveredHotspotResponse> delivered_;
    Subscription observation_;
    std::optional<std::string> joinedSSID_;
    // The network of the Evaluate command sent on a join, until its answer arrives.
    HotspotNetworkPtr evaluating_;
};

}  // namespace plat
