/*
 * Answers for one virtual host and keeps its login session. Endpoints and test helpers alike end
 * in serve, which registers a handler with the simulator; the JSON ones build their answers with
 * webServiceJson. A login takes its answer from an override or from the account service, and an
 * accepted one stores a new session value that hasSession later looks for in the Cookie headers.
 * One mutex guards the override and the session, and it is released before the account service is
 * called.
 */
#include "tools/sim/WebService.h"

#include "tools/sim/ResourceEndpoints.h"
#include "tools/sim/ShellEndpoints.h"

#include <time.h>

#include <optional>
#include <random>

namespace sim {
namespace {

// The login count in front keeps two values apart even if the random digits were to repeat.
std::string newSessionValue(unsigned count) {
    std::random_device random;
    std::uniform_int_distribution<unsigned long long> digits;
    return std::to_string(count) + "-" + std::to_string(digits(random));
}

}  // namespace

Response webServiceJson(const plat::Json& value, int status) {
    Response r = Response::json(value, status);
    r.contentType = kWebServiceMediaType;
    return r;
}

// The account service gets a reference to this object before the login and session members,
// declared after it, are initialised, so its constructor must not use them. The routes are
// installed in the body, once every member exists. Their handlers keep `this`, so the object must
// outlive their use.
WebService::WebService(Simulator& simulator, std::string host)
    : simulator_(simulator), host_(std::move(host)), accounts_(std::make_unique<AccountService>(*this)) {
    installEndpoints();
}

void WebService::installEndpoints() {
    serve("POST", "api/account/login", [this](const Request& request) { return login(request); });
    accounts_->installEndpoints();
    installResourceEndpoints(*this);
    installShellEndpoints(*this);
}

void WebService::serve(const std::string& method, const std::string& path, Handler handler) {
    simulator_.route(host_, method, path, std::move(handler));
}

void WebService::serveJson(const std::string& path, const plat::Json& value, int status) {
    serveJson("GET", path, value, status);
}

void WebService::serveJson(const std::string& method, const std::string& path, const plat::Json& value,
                           int status) {
    serve(method, path, [value, status](const Request&) { return webServiceJson(value, status); });
}

void WebService::serveError(const std::string& method, const std::string& path, const std::string& message,
                            int status) {
    serveJson(method, path, plat::Json{{"message", message}}, status);
}

void WebService::serveHtmlError(const std::string& method, const std::string& path, int status) {
    std::string code = std::to_string(status);
    std::string page = "<!DOCTYPE html>\n<html><head><title>" + code + " Error</title></head><body><h1>" +
                       code + " Error</h1><p>The server could not answer this request.</p></body></html>\n";
    serve(method, path, [page, status](const Request&) {
        return Response::text(page, "text/html; charset=utf-8", status);
    });
}

void WebService::serveLastModified(const std::string& path, const plat::Json& value,
                                   const std::string& lastModified) {
    serve("GET", path, [value, lastModified](const Request& request) {  // HEAD too
        if (notModifiedSince(request.header("If-Modified-Since"), lastModified))
            return Response::text("", "", 304);
        Response r = webServiceJson(value);
        r.headers.emplace("Last-Modified", lastModified);
        return r;
    });
}

void WebService::serveSlow(const std::string& method, const std::string& path, plat::Seconds delay,
                           const plat::Json& value) {
    // The wait holds up the thread that runs the handler. When a stop cuts it short, the value is
    // still returned.
    serve(method, path, [this, delay, value](const Request&) {
        simulator_.waitUnlessStopped(delay);
        return webServiceJson(value);
    });
}

void WebService::setLoginAnswer(const plat::Json& body, int status) {
    // Body and status change under one lock, so a login never pairs a new body with an old status.
    std::lock_guard lock(mutex_);
    loginAnswer_ = body;
    loginStatus_ = status;
}

void WebService::clearLoginAnswer() {
    std::lock_guard lock(mutex_);
    loginAnswer_.reset();
}

void WebService::endSession() {
    std::lock_guard lock(mutex_);
    sessionValue_.clear();
}

std::string WebService::sessionCookie() const {
    std::lock_guard lock(mutex_);
    return sessionValue_.empty() ? std::string() : std::string(kSessionCookieName) + "=" + sessionValue_;
}

bool WebService::hasSession(const Request& request) const {
    // With a session "VLMSESSION=1-42", the header "a=b; VLMSESSION=1-42" is cut at the semicolon,
    // the space is skipped and the second part matches as a whole. A longer value such as "1-421"
    // does not. An empty or blank part fails the test begin < end.
    std::string wanted = sessionCookie();
    if (wanted.empty()) return false;
    auto [first, last] = request.headers.equal_range("Cookie");
    for (auto it = first; it != last; ++it) {
        const std::string& cookies = it->second;
        std::size_t start = 0;
        while (start < cookies.size()) {
            std::size_t end = cookies.find(';', start);
            if (end == std::string::npos) end = cookies.size();
            std::size_t begin = cookies.find_first_not_of(' ', start);
            if (begin < end && cookies.compare(begin, end - begin, wanted) == 0 &&
                begin + wanted.size() == end)
                return true;
            start = end + 1;
        }
    }
    return false;
}

Response WebService::login(const Request& request) {
    std::optional<plat::Json> override;
    int overrideStatus = 200;
    {
        std::lock_guard lock(mutex_);
        override = loginAnswer_;
        overrideStatus = loginStatus_;
    }
    // The account service is asked without holding this lock: its endpoints take its lock first.
    bool accepted = false;
    Response r;
    if (override) {
        r = webServiceJson(*override, overrideStatus);
        accepted = overrideStatus >= 200 && overrideStatus < 300;
    } else {
        r = accounts_->login(request, accepted);
    }
    // A refused login returns here and leaves an earlier session valid.
    if (!accepted) return r;
    {
        // The new value replaces the old one, so the cookie of the previous login stops working.
        std::lock_guard lock(mutex_);
        sessionValue_ = newSessionValue(++sessionCount_);
        r.headers.emplace("Set-Cookie", std::string(kSessionCookieName) + "=" + sessionValue_ +
                                            "; Secure; HttpOnly; Path=/");
    }
    accounts_->startSession(request);
    return r;
}

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") as seconds since 1970.
namespace {

std::optional<time_t> parseHttpDate(const std::string& text) {
    struct tm parts {};
    // The zeroed struct matters, as strptime leaves fields it does not read untouched. Text after
    // "GMT" makes the date invalid, and timegm reads the parts as UTC whatever the local zone.
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    if (!end || *end != '\0') return std::nullopt;
    return timegm(&parts);
}

}  // namespace

bool notModifiedSince(const std::string& ifModifiedSince, const std::string& lastModified) {
    if (ifModifiedSince.empty()) return false;
    // Equal texts match even if they are no dates. Otherwise a text that cannot be parsed counts
    // as modified, which leads to the full answer.
    if (ifModifiedSince == lastModified) return true;
    auto since = parseHttpDate(ifModifiedSince);
    auto modified = parseHttpDate(lastModified);
    return since && modified && *modified <= *since;
}

}  // namespace sim
