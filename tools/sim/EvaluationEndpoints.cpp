/*
 * Answers the hotspot survey calls on the simulated web service and records what the client sends
 * back, so that a test can inspect it afterwards. The constructor fills in default answers and
 * registers four handlers that capture this object, so it has to outlive their use. Each handler
 * passes the session check first; the setters change what later requests get, and ranks() and
 * optOuts() read back what arrived. One mutex guards the changeable state and is not recursive, so
 * no handler holds it while calling authorized().
 */
#include "tools/sim/EvaluationEndpoints.h"

#include "tools/sim/AccountService.h"
#include "tools/sim/DemoCalendar.h"
#include "tools/sim/WebService.h"

namespace sim {
namespace {

Response unauthorized() {
    return webServiceJson({{"message", "请先登录"}}, 401);
}

}  // namespace

EvaluationEndpoints::EvaluationEndpoints(Simulator& simulator) : simulator_(simulator) {
    site_ = {{"name", "望澜广场站"},
             {"code", "PS-0101"},
             {"location", {{"latitude", 27.2323}, {"longitude", 131.4691}}}};
    reasons_ = {"信号弱", "网速慢", "经常掉线"};
    auto& service = simulator_.webService();
    service.serve("GET", "api/ranking/site/last", [this](const Request& request) {
        if (!authorized(request)) return unauthorized();
        plat::Json site;
        bool defaultSite = false;
        {
            // The answer is copied in a short scope so that the lock is released before lastUse()
            // turns to the account service.
            std::lock_guard lock(mutex_);
            site = site_;
            defaultSite = defaultSite_;
        }
        // A site given to setLastSite() clears the flag and goes out exactly as given, without
        // this field being added.
        if (defaultSite) site["lastLoginStr"] = lastUse();
        return webServiceJson(site);
    });
    service.serve("GET", "api/ranking/site/reasons", [this](const Request& request) {
        if (!authorized(request)) return unauthorized();
        std::lock_guard lock(mutex_);
        return webServiceJson(reasons_);
    });
    service.serve("POST", "api/ranking/site/rank", [this](const Request& request) {
        if (!authorized(request)) return unauthorized();
        // Parsing without exceptions yields a discarded value for malformed JSON, so such a body
        // ends in 400 just like valid JSON that is not an object, and neither is recorded.
        auto body = plat::Json::parse(request.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) return webServiceJson({{"message", "bad rating"}}, 400);
        std::lock_guard lock(mutex_);
        ranks_.push_back(std::move(body));
        return webServiceJson(plat::Json::object());
    });
    service.serve("POST", "api/ranking/do_not_bother_me", [this](const Request& request) {
        if (!authorized(request)) return unauthorized();
        std::lock_guard lock(mutex_);
        ++optOuts_;
        return webServiceJson(plat::Json::object());
    });
}

// The site was last used at the account's latest sign-in, or, without one, yesterday evening.
std::string EvaluationEndpoints::lastUse() const {
    const calendar::Day yesterday = calendar::addDays(calendar::today(), -1);
    std::string time = calendar::serviceTime(yesterday, 18, 20);
    auto& accounts = simulator_.webService().accounts();
    // The comparison is by text, which follows time order as long as both values use the
    // fixed-width form shown below with the same offset.
    if (auto latest = accounts.latestSignIn(accounts.sessionUser()); latest && *latest > time) time = *latest;
    // "2026-03-01T18:20:00.000+0800" as "2026-03-01 18:20".
    return time.substr(0, 10) + " " + time.substr(11, 5);
}

bool EvaluationEndpoints::authorized(const Request& request) const {
    {
        // Only the flag is read under the lock; it is released again before the web service is
        // asked about the session.
        std::lock_guard lock(mutex_);
        if (!requireSession_) return true;
    }
    return simulator_.webService().hasSession(request);
}

void EvaluationEndpoints::setLastSite(plat::Json site) {
    std::lock_guard lock(mutex_);
    defaultSite_ = false;
    site_ = std::move(site);
}

void EvaluationEndpoints::setReasons(plat::Json reasons) {
    std::lock_guard lock(mutex_);
    reasons_ = std::move(reasons);
}

void EvaluationEndpoints::setRequireSession(bool require) {
    std::lock_guard lock(mutex_);
    requireSession_ = require;
}

std::vector<plat::Json> EvaluationEndpoints::ranks() const {
    std::lock_guard lock(mutex_);
    return ranks_;
}

int EvaluationEndpoints::optOuts() const {
    std::lock_guard lock(mutex_);
    return optOuts_;
}

}  // namespace sim
