#pragma once

#include <mutex>
#include <vector>

#include "platform/core/Json.h"
#include "tools/sim/Simulator.h"

namespace sim {

// The hotspot survey endpoints of the operator's web service: the last site the user used, the
// complaint reasons, the rating and the opt-out. Installed on the web-service host by whoever needs
// them (tests, the demo). Thread-safe: the handlers run on the server's threads.
class EvaluationEndpoints {
public:
    explicit EvaluationEndpoints(Simulator& simulator);
    EvaluationEndpoints(const EvaluationEndpoints&) = delete;
    EvaluationEndpoints& operator=(const EvaluationEndpoints&) = delete;

    // The answer of "api/ranking/site/last" (any JSON; an object normally).
    void setLastSite(plat::Json site);
    // The answer of "api/ranking/site/reasons" (any JSON; an array of texts normally).
    void setReasons(plat::Json reasons);
    // Without the web-service session every endpoint answers 401 (the default); off for tests that do
    // not log in first.
    void setRequireSession(bool require);

    // The bodies of the ratings received, in order.
    std::vector<plat::Json> ranks() const;
    int optOuts() const;

private:
    bool authorized(const Request& request) const;
    std::string lastUse() const;

    Simulator& simulator_;
    mutable std::mutex mutex_;
    // Until a test sets the site, its last use follows the account's sign-ins.
    bool defaultSite_ = true;
    plat::Json site_;
    plat::Json reasons_;
    bool requireSession_ = true;
    std::vector<plat::Json> ranks_;
    int optOuts_ = 0;
};

}  // namespace sim
