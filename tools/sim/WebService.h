#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include <memory>
#include <optional>

#include "platform/core/Json.h"
#include "platform/core/Time.h"
#include "tools/sim/AccountService.h"
#include "tools/sim/Simulator.h"

namespace sim {

// The media type of the operator's web service, in its answers and in the clients' Accept header.
inline constexpr const char* kWebServiceMediaType = "application/vnd.tarvelion-v1+json";

// The operator's REST web service: one virtual host of the simulator (plain and TLS alike). The
// simulator installs it at start with its endpoints; tests shape answers with the serve helpers, which
// win over the endpoints and over earlier helpers for the same path. Paths may be given with or
// without the leading "/" ("api/account/login").
class WebService {
public:
    WebService(Simulator& simulator, std::string host);
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    const std::string& host() const { return host_; }

    // Answers with `value` as JSON of the service's media type; a bare string or number stays one.
    void serveJson(const std::string& path, const plat::Json& value, int status = 200);  // GET
    void serveJson(const std::string& method, const std::string& path, const plat::Json& value,
                   int status = 200);
    // A JSON error body {"message": message}.
    void serveError(const std::string& method, const std::string& path, const std::string& message,
                    int status = 400);
    // An HTML error page (text/html).
    void serveHtmlError(const std::string& method, const std::string& path, int status = 500);
    // GET and HEAD answer `value` with "Last-Modified: <lastModified>", or 304 without a body when the
    // request's If-Modified-Since is that date or later (or the very same text).
    void serveLastModified(const std::string& path, const plat::Json& value, const std::string& lastModified);
    // Answers `value` only after `delay` of real time; stopping the simulator cuts the wait short.
    void serveSlow(const std::string& method, const std::string& path,
                   plat::Seconds delay = std::chrono::hours(1),
                   const plat::Json& value = plat::Json::object());
    // Any other answer on this host.
    void serve(const std::string& method, const std::string& path, Handler handler);

    // POST api/account/login answers this instead of what the account service decides (by default
    // the account's password or token, its main device and the service's versions). A 2xx answer
    // sets a fresh session cookie.
    void setLoginAnswer(const plat::Json& body, int status = 200);
    // Back to the account service's answers.
    void clearLoginAnswer();
    // Forgets the session (logout): its cookie no longer authorizes anything.
    void endSession();
    // Accounts, devices, profile and safety message behind the session.
    AccountService& accounts() { return *accounts_; }
    // "name=value" of the session cookie the last accepted login set; "" before one.
    std::string sessionCookie() const;
    // True when `request` carries the session cookie of the last accepted login.
    bool hasSession(const Request& request) const;

    static constexpr const char* kSessionCookieName = "VLMSESSION";

private:
    void installEndpoints();
    Response login(const Request& request);

    Simulator& simulator_;
    std::string host_;
    mutable std::mutex mutex_;
    std::unique_ptr<AccountService> accounts_;
    std::optional<plat::Json> loginAnswer_;
    int loginStatus_ = 200;
    std::string sessionValue_;
    unsigned sessionCount_ = 0;
};

// Whether an If-Modified-Since text lets a resource last modified at `lastModified` answer 304: the
// same text, or an HTTP date not before it.
bool notModifiedSince(const std::string& ifModifiedSince, const std::string& lastModified);

// The answer of the web service: `value` as JSON of its media type.
Response webServiceJson(const plat::Json& value, int status = 200);

}  // namespace sim
