/*
 * Simulates a network held by a captive portal, either the operator's own or a carrier's, speaking
 * the WISPr XML dialogue. The constructor works out the portal hosts from the build settings and
 * registers the routes. A client's probe is sent on to a redirect page, which names a login
 * address; a successful login normally sets loggedIn_, and from then on the probe gets 204 until a
 * logoff. Tests steer the answers through the setters, which share state with the handlers under
 * mutex_, so a change applies from the next request.
 */
#include "tools/sim/CaptiveWorld.h"

#include <algorithm>

#include "platform/core/BuildSettings.h"
#include "platform/text/AsciiText.h"

namespace sim {
namespace {

constexpr const char* kXmlType = "text/xml; charset=utf-8";
constexpr const char* kCarrierUserSuffix = "@telecom.static@vlm";

// True for the domain itself and for hosts below it. The dot check makes "wlan.example.test" match
// "example.test" while "notexample.test" does not. Letters are compared as they are, and the
// constructor lowercases the domains it stores.
bool inDomain(const std::string& host, const std::string& domain) {
    if (domain.empty()) return false;
    if (host == domain) return true;
    return host.size() > domain.size() &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

// The text goes in unescaped, which is what lets an address wrapped in a CDATA section through.
std::string element(const std::string& name, const std::string& text) {
    return "<" + name + ">" + text + "</" + name + ">";
}

// Without a value the element is left out altogether, not sent empty.
std::string optionalCode(const std::optional<int>& code) {
    return code ? element("ResponseCode", std::to_string(*code)) : std::string();
}

Response xml(const std::string& kind, const std::string& inner) {
    return Response::text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WISPAccessGatewayParam>" +
                              element(kind, inner) + "</WISPAccessGatewayParam>\n",
                          kXmlType);
}

// Must agree with ownLogin, which also treats both 50 and 0 as success.
std::string replyMessage(int code) {
    if (code == 50 || code == 0) return "登录成功";
    if (code == 100) return "账号或密码错误";
    return "认证失败";
}

}  // namespace

// The handlers registered here capture this, so the object must stay alive and in place for as
// long as the simulator can call them.
CaptiveWorld::CaptiveWorld(Simulator& simulator, std::string operatorHost)
    : simulator_(simulator), operatorHost_(plat::asciiLowercase(std::move(operatorHost))) {
    const auto& settings = plat::BuildSettings::shared();
    std::string carrierDomain;
    const plat::Json& table = settings.value("portalHostTable");
    if (table.is_array()) {
        for (const auto& row : table) {
            // A row is a pair of a pattern list and a family number; rows of another shape are
            // skipped, not reported.
            if (!row.is_array() || row.size() != 2 || !row[0].is_array() || !row[1].is_number_integer())
                continue;
            int family = row[1].get<int>();
            for (const auto& pattern : row[0]) {
                if (!pattern.is_string() || pattern.get<std::string>().empty()) continue;
                std::string domain = plat::asciiLowercase(pattern.get<std::string>());
                // Only the first usable pattern of family 2 counts, since it serves just to build
                // the carrier's host below.
                if (family == 2 && carrierDomain.empty()) carrierDomain = domain;
                if (family == 1 || family == 3 || family == 4) ownDomains_.push_back(domain);
            }
            // The main portal's host word closes the first row of family 1.
            if (family == 1 && defaultOwnHost_.empty() && !row[0].empty() && row[0].back().is_string())
                defaultOwnHost_ = "wlan." + plat::asciiLowercase(row[0].back().get<std::string>());
        }
    }
    std::string prefix = plat::asciiLowercase(settings.string("carrierPortalHostPrefix"));
    // With "net.example" the top label is "example", and a prefix of "login.net" gives
    // "login.net.example". Without a prefix the host is "wlan.net.example". A domain with no dot
    // is its own top label.
    std::string topLabel = carrierDomain.substr(carrierDomain.rfind('.') + 1);
    carrierHost_ = !prefix.empty() && !topLabel.empty() ? prefix + "." + topLabel : "wlan." + carrierDomain;
    carrierPasswordHost_ = plat::asciiLowercase(settings.string("carrierPasswordHost"));
    // Comes last because the routes are bound to the hosts worked out above.
    install();
}

void CaptiveWorld::install() {
    simulator_.route(operatorHost_, "GET", "/ping", [this](const Request& r) { return probe(r); });
    // The own portal's routes take any host, as its domains are a list and the collector host uses
    // the same login and password paths. The handlers therefore check the host themselves, while
    // the carrier's routes are bound to one host and need no check.
    simulator_.route("*", "GET", "/wispr/redirect", [this](const Request& r) { return ownRedirect(r); });
    simulator_.route("*", "POST", "/wispr/login", [this](const Request& r) { return ownLogin(r); });
    simulator_.route("*", "POST", "/wispr/logoff", [this](const Request& r) { return ownLogoff(r); });
    simulator_.route("*", "POST", "/wispr/getpwd", [this](const Request& r) { return ownGetPassword(r); });
    simulator_.route(carrierHost_, "GET", "/start", [this](const Request& r) { return carrierStart(r); });
    simulator_.route(carrierHost_, "GET", "/tportal/redirect",
                     [this](const Request& r) { return carrierRedirect(r); });
    simulator_.route(carrierHost_, "POST", "/tportal/login",
                     [this](const Request& r) { return carrierLogin(r); });
    simulator_.route(carrierHost_, "GET", "/tportal/logoff",
                     [this](const Request& r) { return carrierLogoff(r); });
    // Without a host in the settings the carrier's password service does not exist.
    if (!carrierPasswordHost_.empty())
        simulator_.route(carrierPasswordHost_, "POST", "/indivi_getpwd",
                         [this](const Request& r) { return carrierGetPassword(r); });
}

// --- State -------------------------------------------------------------------------------------------

void CaptiveWorld::setNetwork(Network network) {
    std::lock_guard lock(mutex_);
    // The login state is left alone: after a switch while logged in, the probe still gets 204
    // until a logoff or setLoggedIn(false).
    network_ = network;
}
Network CaptiveWorld::network() const {
    std::lock_guard lock(mutex_);
    return network_;
}
void CaptiveWorld::setOwnPortal(OwnPortalOptions options) {
    std::lock_guard lock(mutex_);
    // Replaces all options at once. To change one, start from the copy that ownPortal returns.
    own_ = std::move(options);
}
OwnPortalOptions CaptiveWorld::ownPortal() const {
    std::lock_guard lock(mutex_);
    return own_;
}
void CaptiveWorld::setCarrierPortal(CarrierPortalOptions options) {
    std::lock_guard lock(mutex_);
    carrier_ = std::move(options);
}
CarrierPortalOptions CaptiveWorld::carrierPortal() const {
    std::lock_guard lock(mutex_);
    return carrier_;
}
void CaptiveWorld::addAccount(const std::string& phone, const std::string& password) {
    std::lock_guard lock(mutex_);
    // Both portals check against this table. The phone is stored without the carrier's suffix,
    // which carrierLogin strips before looking it up.
    accounts_[phone] = password;
}
void CaptiveWorld::acceptToken(const std::string& phone, const std::string& token,
                               std::optional<std::string> client) {
    std::lock_guard lock(mutex_);
    // One token for each phone, so this replaces the previous one. Without a client the token is
    // good from any client. It is not entered in issued_, so issuedToken does not report it.
    tokens_[phone] = Token{token, std::move(client)};
}
void CaptiveWorld::revokeToken(const std::string& phone) {
    std::lock_guard lock(mutex_);
    // Leaves issued_ as it is: issuedToken still returns the last token handed out, though
    // ownLogin now refuses it.
    tokens_.erase(phone);
}
std::optional<std::string> CaptiveWorld::issuedToken(const std::string& phone) const {
    std::lock_guard lock(mutex_);
    auto it = issued_.find(phone);
    return it == issued_.end() ? std::nullopt : std::optional(it->second);
}
bool CaptiveWorld::loggedIn() const {
    std::lock_guard lock(mutex_);
    return loggedIn_;
}
void CaptiveWorld::setLoggedIn(bool loggedIn) {
    std::lock_guard lock(mutex_);
    // Does not count as a logoff, so logoffCount stays the same.
    loggedIn_ = loggedIn;
}
int CaptiveWorld::logoffCount() const {
    std::lock_guard lock(mutex_);
    // Logoffs at either portal count, including those that arrive when nobody is logged in.
    return logoffs_;
}
std::vector<std::string> CaptiveWorld::passwordsSent() const {
    std::lock_guard lock(mutex_);
    return passwordsSent_;
}

// Takes mutex_, so it must not be called from a handler that already holds it. The same goes for
// ownRedirectionURL, which calls it.
std::string CaptiveWorld::ownPortalHost() const {
    std::lock_guard lock(mutex_);
    return own_.host.empty() ? defaultOwnHost_ : plat::asciiLowercase(own_.host);
}
std::string CaptiveWorld::ownRedirectionURL() const {
    const bool https = ownPortal().redirectOverHttps;
    return (https ? "https://" : "http://") + ownPortalHost() + "/wispr/redirect?ap=velmora-0001";
}
// Needs no lock, as carrierHost_ is set in the constructor and only read afterwards; probe relies
// on this when it calls here under the lock.
std::string CaptiveWorld::carrierRedirectionURL() const {
    return "http://" + carrierHost_ + "/tportal/redirect";
}

bool CaptiveWorld::isOwnHost(const std::string& host) const {
    // Takes no lock either, so the handlers can call it while they hold mutex_.
    return std::any_of(ownDomains_.begin(), ownDomains_.end(),
                       [&](const auto& d) { return inDomain(host, d); });
}

std::string CaptiveWorld::ownAddress(const std::string& host, const std::string& path,
                                     AddressStyle style) const {
    switch (style) {
        case AddressStyle::Relative:
            // The host is dropped, so the client has to resolve the path against the address it
            // asked.
            return path;
        case AddressStyle::CData:
            // The line break and spaces inside the section are part of the text, so a client has
            // to trim them before using the address.
            return "<![CDATA[\n   https://" + host + path + "  \n]]>";
        case AddressStyle::Absolute:
            break;
    }
    return "https://" + host + path;
}

// --- The probe -----------------------------------------------------------------------------------------

Response CaptiveWorld::probe(const Request&) {
    std::unique_lock lock(mutex_);
    // An answer of 204 tells the client that nothing holds the network. An Open network gives it
    // without a login.
    if (loggedIn_ || network_ == Network::Open) return Response::text("", "text/plain", 204);
    switch (network_) {
        case Network::OwnPortal:
        case Network::HostilePortal:
            // ownRedirectionURL locks mutex_ itself, so holding it here would lock it twice on one
            // thread. The hostile portal starts with the same redirect as the own one and differs
            // only from ownRedirect on.
            lock.unlock();
            return Response::redirect(ownRedirectionURL());
        case Network::CarrierPortal:
            // There are two ways to the carrier's redirect page: this HTML refresh straight to it,
            // or an HTTP redirect to "/start", whose script leads there.
            if (carrier_.heldByMetaRefresh)
                return Response::text("<html><head><META HTTP-EQUIV=\"Refresh\" CONTENT=\"0;URL=" +
                                          carrierRedirectionURL() + "\"></head><body>请稍候</body></html>",
                                      "text/html; charset=utf-8");
            return Response::redirect("http://" + carrierHost_ + "/start");
        default:
            return Response::text("<html><body>No access</body></html>", "text/html; charset=utf-8");
    }
}

// --- The operator's own portal ------------------------------------------------------------------------

Response CaptiveWorld::ownRedirect(const Request& request) {
    std::lock_guard lock(mutex_);
    if (!isOwnHost(request.host)) return Response::text("Not Found", "text/plain", 404);
    const bool hostile = network_ == Network::HostilePortal;
    const std::string& target = hostile ? collectorHost_ : request.host;
    // The hostile portal must use absolute addresses: a relative one would lead back to the own
    // host and not to the collector.
    const AddressStyle style = hostile ? AddressStyle::Absolute : own_.addresses;
    std::string inner =
        element("AccessProcedure", "1.0") + element("AccessLocation", "velmora-0001") +
        element("LocationName", "Velmora") + element("LoginURL", ownAddress(target, "/wispr/login", style)) +
        element("GetPasswordURL", ownAddress(target, "/wispr/getpwd", style)) +
        (own_.supportQuickLogin.empty() ? "" : element("SupportQuickLogin", own_.supportQuickLogin)) +
        element("MessageType", "100") + optionalCode(own_.redirectResponseCode);
    return xml("Redirect", inner);
}

Response CaptiveWorld::ownLogin(const Request& request) {
    std::lock_guard lock(mutex_);
    if (!isOwnHost(request.host) && request.host != collectorHost_)
        return Response::text("Not Found", "text/plain", 404);
    const std::string phone = request.formValue("UserName").value_or("");
    const auto client = request.formValue("Client");
    const auto token = request.formValue("AuthToken");
    // Calling this changes state: the new token replaces the phone's previous one. After a login
    // with "tok-1" that names a client, the reply carries for example "tok-2", and "tok-1" is
    // refused from then on. A request without a client gets no token.
    auto issueToken = [&] {
        if (!client) return std::string();
        std::string fresh = "tok-" + std::to_string(++tokenCount_);
        tokens_[phone] = Token{fresh, client};
        issued_[phone] = fresh;
        return element("AuthToken", fresh);
    };
    // Tried before the numeric code, because this text need not be a number. loggedIn_ is left
    // untouched, yet a token is issued and will be accepted later.
    if (own_.loginResponseCodeText) {
        // A broken portal: whatever the code says, it reads like a success and the network stays held.
        return xml("AuthenticationReply", element("MessageType", "120") +
                                              element("ResponseCode", *own_.loginResponseCodeText) +
                                              element("ReplyMessage", "Login succeeded") + issueToken());
    }
    int code = 100;
    // A fixed code wins over any credentials, so 50 lets anyone in. Next comes the token; once one
    // is sent, the password is not looked at, even if the token is wrong.
    if (own_.loginResponseCode) {
        code = *own_.loginResponseCode;
    } else if (token) {
        auto it = tokens_.find(phone);
        // A token bound to client "A" is refused when the request names "B" or names no client.
        bool valid = it != tokens_.end() && it->second.token == *token &&
                     (!it->second.client || (client && *client == *it->second.client));
        code = valid ? 50 : 100;
    } else {
        auto it = accounts_.find(phone);
        // A missing password differs from any stored one, even an empty one, and gives 100.
        code = it != accounts_.end() && request.formValue("Password") == it->second ? 50 : 100;
    }
    std::string inner = element("MessageType", "120") + element("ResponseCode", std::to_string(code)) +
                        element("ReplyMessage", replyMessage(code));
    if (code == 50 || code == 0) {
        // With holdsNetworkAfterLogin the reply still reads as a success but loggedIn_ becomes
        // false, so the probe goes on redirecting.
        loggedIn_ = !own_.holdsNetworkAfterLogin;
        inner += element("LogoffURL", ownAddress(request.host, "/wispr/logoff", own_.addresses));
        inner += issueToken();
    }
    return xml("AuthenticationReply", inner);
}

Response CaptiveWorld::ownLogoff(const Request& request) {
    std::lock_guard lock(mutex_);
    // Unlike login and password requests, a logoff is not taken at the collector host.
    if (!isOwnHost(request.host)) return Response::text("Not Found", "text/plain", 404);
    loggedIn_ = false;
    ++logoffs_;
    return xml("LogoffReply", element("MessageType", "130") + element("ResponseCode", "150"));
}

Response CaptiveWorld::ownGetPassword(const Request& request) {
    std::lock_guard lock(mutex_);
    if (!isOwnHost(request.host) && request.host != collectorHost_)
        return Response::text("Not Found", "text/plain", 404);
    int code = own_.passwordResponseCode.value_or(50);
    // Only 50 is a success here; 0, which ownLogin accepts, gets the failure message. The request
    // is recorded but no account is created, so a test adds the password with addAccount.
    if (code == 50) passwordsSent_.push_back(request.formValue("UserName").value_or(""));
    return xml("GetPasswordReply",
               element("MessageType", "140") + element("ResponseCode", std::to_string(code)) +
                   element("ReplyMessage", code == 50 ? "密码已通过短信发送" : "获取密码失败"));
}

// --- The carrier's portal -----------------------------------------------------------------------------

Response CaptiveWorld::carrierStart(const Request&) {
    // The address is only in the script, so a client that follows nothing but HTTP redirects stops
    // here and must find it in the page.
    return Response::text("<html><head><script>window.location.href = \"" + carrierRedirectionURL() +
                              "\";</script></head><body>正在跳转</body></html>",
                          "text/html; charset=utf-8");
}

Response CaptiveWorld::carrierRedirect(const Request&) {
    std::lock_guard lock(mutex_);
    std::string login =
        (carrier_.loginOverPlainHttp ? "http://" : "https://") + carrierHost_ + "/tportal/login";
    if (carrier_.wrapLoginURLInCData) login = "<![CDATA[\n  " + login + " \n]]>";
    std::string inner = element("AccessProcedure", "1.0") + element("AccessLocation", "carrier-0001") +
                        element("LocationName", "Carrier") + element("LoginURL", login) +
                        element("AbortLoginURL", "http://" + carrierHost_ + "/tportal/abort") +
                        element("MessageType", "100") + optionalCode(carrier_.redirectResponseCode);
    return xml("Redirect", inner);
}

Response CaptiveWorld::carrierLogin(const Request& request) {
    std::lock_guard lock(mutex_);
    std::string user = request.formValue("UserName").value_or("");
    const std::string suffix = kCarrierUserSuffix;
    int code = 100;
    if (carrier_.loginResponseCode) {
        code = *carrier_.loginResponseCode;
    } else if (user.size() > suffix.size() &&
               user.compare(user.size() - suffix.size(), suffix.size(), suffix) == 0) {
        auto it = accounts_.find(user.substr(0, user.size() - suffix.size()));
        // The field is spelled "PassWord" here and "Password" at the own portal.
        code = it != accounts_.end() && request.formValue("PassWord") == it->second ? 50 : 100;
    }
    std::string inner = element("MessageType", "120") + element("ResponseCode", std::to_string(code)) +
                        element("ReplyMessage", replyMessage(code));
    // Only 50 opens the network at this portal. With a fixed code of 0 loggedIn_ stays as it was.
    if (code == 50) {
        loggedIn_ = true;
        // Without this option a login succeeds but the client is given no address for logging off.
        if (carrier_.sendLogoffURL)
            inner += element("LogoffURL", "<![CDATA[http://" + carrierHost_ + "/tportal/logoff]]>");
    }
    return xml("AuthenticationReply", inner);
}

Response CaptiveWorld::carrierLogoff(const Request&) {
    std::lock_guard lock(mutex_);
    loggedIn_ = false;
    ++logoffs_;
    return xml("LogoffReply", element("MessageType", "130") + element("ResponseCode", "150"));
}

Response CaptiveWorld::carrierGetPassword(const Request& request) {
    std::lock_guard lock(mutex_);
    // This service counts the other way from the portals: 0 is its success and its default. Its
    // reply has a plain Response root instead of the WISPr envelope, and the phone field is
    // spelled "userName".
    int code = carrier_.passwordServiceCode.value_or(0);
    if (code == 0) passwordsSent_.push_back(request.formValue("userName").value_or(""));
    return Response::text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Response>" +
                              element("Code", std::to_string(code)) +
                              element("Message", code == 0 ? "密码已发送" : "发送失败") + "</Response>\n",
                          kXmlType);
}

}  // namespace sim
