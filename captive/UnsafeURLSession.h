#pragma once

#include <memory>

namespace plat {
class HttpSession;
}

// The session of requests to the test portal host. Its certificate passes without validating only
// while the "allowTestPortalInvalidCertificate" build setting is on (off by default), and only for
// that exact host; every other certificate is validated in the standard way.
class UnsafeURLSession {
public:
    static UnsafeURLSession& sharedInstance();
    const std::shared_ptr<plat::HttpSession>& session() const { return session_; }

    UnsafeURLSession();  // use sharedInstance()

private:
    std::shared_ptr<plat::HttpSession> session_;
};

// The session every WISPr client uses otherwise: default configuration (shared cookie store), standard
// certificate checks, completions on a worker queue, where the replies are read before the clients
// hand their results to the main loop.
std::shared_ptr<plat::HttpSession> wisprSharedSession();
