#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/sim/Simulator.h"

namespace sim {

// The network the phone is on, as the probe and the portals see it.
enum class Network {
    Open,           // the probe answers 204
    OwnPortal,      // the probe is redirected to the operator's portal (own WISPr dialect)
    CarrierPortal,  // the probe lands on the carrier's portal (carrier dialect)
    NoAccess,       // the probe gets an ordinary page
    HostilePortal,  // an own-family portal whose messages send the phone elsewhere for login and password
};

// How a portal writes the addresses in its messages: absolute ones are https; relative ones take the
// scheme of the address they are resolved against.
enum class AddressStyle { Absolute, Relative, CData };

// The operator's own portal.
struct OwnPortalOptions {
    // The portal host the probe is redirected to; empty: the first own host of the portal table.
    std::string host;
    bool redirectOverHttps = false;               // the probe is redirected to an https address
    std::optional<int> redirectResponseCode = 0;  // nothing: the element is left out
    std::string supportQuickLogin = "true";       // the element's text; empty: left out
    AddressStyle addresses = AddressStyle::Absolute;
    std::optional<int> loginResponseCode;  // forces the login reply's code (default: the accounts decide)
    // Forces the text of the login reply's ResponseCode (garbage included) with "Login succeeded" and a
    // fresh token; the network stays held.
    std::optional<std::string> loginResponseCodeText;
    // Reports every login successful but keeps the network held.
    bool holdsNetworkAfterLogin = false;
    std::optional<int> passwordResponseCode;  // forces the get-password reply's code (default 50)
};

// The telecom carrier's portal and get-password service.
struct CarrierPortalOptions {
    bool heldByMetaRefresh = false;               // the probe gets a meta-refresh page instead of a redirect
    std::optional<int> redirectResponseCode = 0;  // 160: wrong access point; nothing: left out
    bool wrapLoginURLInCData = false;
    bool loginOverPlainHttp = false;       // the LoginURL is http instead of https
    std::optional<int> loginResponseCode;  // forces the login reply's code (default: the accounts decide)
    bool sendLogoffURL = true;
    std::optional<int> passwordServiceCode;  // forces the service's Code (default 0)
};

// The captive world of the simulator, on 127.0.0.1 under the host names of the settings: the probe
// address (operator host, "/ping"), the operator's own portals of every own family in the table
// (paths "/wispr/..."), the carrier's portal ("/start", "/tportal/...") and its get-password service
// ("/indivi_getpwd" on the carrier's password host). Its routes are installed with the simulator, so a
// test's own routes win over them. Thread-safe: the handlers run on the server's threads.
class CaptiveWorld {
public:
    CaptiveWorld(Simulator& simulator, std::string operatorHost);
    CaptiveWorld(const CaptiveWorld&) = delete;
    CaptiveWorld& operator=(const CaptiveWorld&) = delete;

    void setNetwork(Network network);
    Network network() const;
    void setOwnPortal(OwnPortalOptions options);
    OwnPortalOptions ownPortal() const;
    void setCarrierPortal(CarrierPortalOptions options);
    CarrierPortalOptions carrierPortal() const;

    // An account the portals accept with its password.
    void addAccount(const std::string& phone, const std::string& password);
    // A quick-login token the own portal accepts for `phone` (and, when given, only from `client`).
    void acceptToken(const std::string& phone, const std::string& token,
                     std::optional<std::string> client = {});
    // The own portal forgets the token of `phone` (it expired): a login by it is refused.
    void revokeToken(const std::string& phone);
    // The token the own portal handed out last for `phone`.
    std::optional<std::string> issuedToken(const std::string& phone) const;

    // After a login the probe answers 204 until a logoff or setLoggedIn(false).
    bool loggedIn() const;
    void setLoggedIn(bool loggedIn);
    int logoffCount() const;
    // Phone numbers that a password SMS was sent to, in order.
    std::vector<std::string> passwordsSent() const;

    // The address the probe is sent to on the current network ("" when the network is not held by a
    // portal that redirects), and the fixed addresses of the portals.
    std::string ownPortalHost() const;
    std::string ownRedirectionURL() const;
    std::string carrierPortalHost() const { return carrierHost_; }
    std::string carrierRedirectionURL() const;
    std::string hostileCollectorHost() const { return collectorHost_; }

private:
    struct Token {
        std::string token;
        std::optional<std::string> client;
    };
    void install();
    Response probe(const Request& request);
    bool isOwnHost(const std::string& host) const;
    Response ownRedirect(const Request& request);
    Response ownLogin(const Request& request);
    Response ownLogoff(const Request& request);
    Response ownGetPassword(const Request& request);
    Response carrierStart(const Request& request);
    Response carrierRedirect(const Request& request);
    Response carrierLogin(const Request& request);
    Response carrierLogoff(const Request& request);
    Response carrierGetPassword(const Request& request);
    std::string ownAddress(const std::string& host, const std::string& path, AddressStyle style) const;

    Simulator& simulator_;
    std::string operatorHost_;
    std::vector<std::string> ownDomains_;
    std::string defaultOwnHost_;
    std::string carrierHost_;
    std::string carrierPasswordHost_;
    std::string collectorHost_ = "collector.hostile.test";

    mutable std::mutex mutex_;
    Network network_ = Network::Open;
    OwnPortalOptions own_;
    CarrierPortalOptions carrier_;
    std::map<std::string, std::string> accounts_;
    std::map<std::string, Token> tokens_;
    std::map<std::string, std::string> issued_;
    unsigned tokenCount_ = 0;
    bool loggedIn_ = false;
    int logoffs_ = 0;
    std::vector<std::string> passwordsSent_;
};

}  // namespace sim
