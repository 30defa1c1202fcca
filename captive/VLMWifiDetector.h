#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Callback.h"
#include "platform/core/Data.h"
namespace plat {
class DispatchQueue;
class HttpSession;
}  // namespace plat

// The probe's verdict.
enum class VLMWifiState : int {
    Online = 0,
    Captive = 1,   // with the address at which the portal's login starts
    NoAccess = 2,  // also: transport error, time-out, an unrecognised page
};

// One probe of the network the phone is on: open, held by a captive portal, or unusable. Make a new
// one for each probe; the probe runs on until it has called back whether or not the detector is kept,
// and nothing of it outlives a transfer the network drops.
class VLMWifiDetector : public std::enable_shared_from_this<VLMWifiDetector> {
public:
    using DetectCallback =
        plat::OnceCallback<void(const std::optional<std::string>& redirectionURL, VLMWifiState state,
                                const std::optional<std::string>& message)>;

    static std::shared_ptr<VLMWifiDetector> create();

    // Starts the probe and returns at once; the callback runs once, on the main loop.
    void detectWifiConnection(DetectCallback callback);

    // The two ways a portal page redirects without an HTTP redirect: a meta refresh to the carrier's
    // portal, and a script that moves on to the carrier's login page.
    static std::optional<std::string> getRefreshRedirectionFromHTML(const std::optional<std::string>& html);
    static std::optional<std::string> getScriptRedirectionFromHTML(const std::optional<std::string>& html);

    VLMWifiDetector();
    ~VLMWifiDetector();

private:
    // The queue on which every probe's network steps run.
    static std::shared_ptr<plat::DispatchQueue> sharedOperationQueue();

    // One probe's redirect state and result, kept by the session as its delegate: only the session's
    // steps touch it, one at a time, on the shared queue.
    class Probe;

    std::shared_ptr<plat::HttpSession> session_;
};
