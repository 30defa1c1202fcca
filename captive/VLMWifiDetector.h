#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Callback.h"
#include "platform/Data.h"

namespace plat {
class DispatchQueue;
class HttpSession;
}  // namespace plat

// The probe's verdict.
enum VLMWifiState : int {
    VLMWifiStateOnline = 0,
    VLMWifiStateCaptive = 1,   // with the address at which the portal's login starts
    VLMWifiStateNoAccess = 2,  // also: transport error, time-out, an unrecognised page
};

// The portal family of an address: which WISPr dialect logs in there.
enum VLMCarrierCompany : int {
    VLMCarrierCompanyUnknown = 0,
    VLMCarrierCompanyVelmora = 1,  // the operator's portals and the test portal
    VLMCarrierCompanyCarrier = 2,  // the telecom carrier's portal
    VLMCarrierCompanyVelmoraThird = 3,
    VLMCarrierCompanyVelmoraFourth = 4,
};

// One probe of the network the phone is on: open, held by a captive portal, or unusable. Make a new
// one for each probe; it keeps itself alive until it has called back.
class VLMWifiDetector : public std::enable_shared_from_this<VLMWifiDetector> {
public:
    using DetectCallback =
        plat::OnceCallback<void(const std::optional<std::string>& redirectionURL, VLMWifiState state,
                                const std::optional<std::string>& message)>;

    static std::shared_ptr<VLMWifiDetector> create();

    // Starts the probe and returns at once; the callback runs once, on the main loop.
    void detectWifiConnection(DetectCallback callback);

    static VLMCarrierCompany determineWhichCarrierCompany(const std::optional<std::string>& url);
    // True when the address's host is the configured test portal host.
    static bool isTestEnvironment(const std::optional<std::string>& url);
    // The queue on which every probe's network steps run.
    static std::shared_ptr<plat::DispatchQueue> sharedOperationQueue();

    // The two ways a portal page redirects without an HTTP redirect: a meta refresh to the carrier's
    // portal, and a script that moves on to the carrier's login page.
    static std::optional<std::string> getRefreshRedirectionFromHTML(const std::optional<std::string>& html);
    static std::optional<std::string> getScriptRedirectionFromHTML(const std::optional<std::string>& html);

    // The target of the last redirect as written in its Location (it may be relative), and the final
    // answer's body.
    std::optional<std::string> lastRedirectionUrl;
    plat::Data receivedData;

    VLMWifiDetector();
    ~VLMWifiDetector();

private:
    class SessionDelegate;
    void complete(int statusCode, bool transportError, const std::string& errorDescription);
    void performCallbackOnMainThreadWithRedirectionURL(const std::optional<std::string>& url,
                                                       VLMWifiState state,
                                                       const std::optional<std::string>& message);

    DetectCallback detectCallback_;
    std::shared_ptr<plat::HttpSession> session_;
};
