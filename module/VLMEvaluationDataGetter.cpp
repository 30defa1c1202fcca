/*
 * Prepares the survey about the last visited site and sends its answers. A query runs in two
 * steps, each started by the answer to the one before: the last site is fetched and stored, then
 * the complaint reasons, and only then is the caller's block run. The block is not called when the
 * site answer is missing or incomplete. A time stamp set after the second step holds back further
 * queries for kQueryInterval seconds.
 */
#include "module/VLMEvaluationDataGetter.h"

#include "module/SafeDictionary.h"
#include "module/VLMLoginManager.h"
#include "module/VLMWebserviceManagerV2.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/SharedInstance.h"

namespace {

using TaskPtr = VLMWebserviceManagerV2::TaskPtr;

// Both ends of the query interval must come from this clock, since only their difference is
// compared.
plat::Nanos now() {
    return plat::RunLoop::main().clock().steadyNow();
}

// A non-empty text member, else nothing.
std::optional<std::string> nonEmptyString(const plat::Json& object, const char* key) {
    // A null, a number or an empty text counts as missing, just like an absent key.
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    auto text = it->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

// Wraps a request's failure path: logs, then runs `then`. It must hold a callable, as it is called
// unchecked, and `function` must outlive the request because only the pointer is kept; string
// literals do.
VLMWebserviceManagerV2::Failure logFailure(const char* function, std::function<void()> then) {
    return [function, then = std::move(then)](const TaskPtr&, const plat::ResponseObject& errorBody) {
        LOG_ERROR("{} - failed: {}", function,
                  VLMWebserviceManagerV2::descriptionForResponseObject(errorBody));
        then();
    };
}

}  // namespace

VLMEvaluationDataGetter& VLMEvaluationDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMEvaluationDataGetter>();
}

void VLMEvaluationDataGetter::queryServer(std::function<void()> block) {
    if (!VLMLoginManager::sharedInstance().wsAuthenticated) return;
    // Without an earlier completed query there is no stamp, so the first one goes out at once.
    if (lastQueryTime_ && now() - *lastQueryTime_ < plat::toNanos(plat::Seconds(kQueryInterval))) return;
    // The answer holds only a weak reference, so one that arrives after the getter is gone is
    // dropped. This needs the getter to be owned by a shared_ptr.
    getLastField([weak = weak_from_this(), block = std::move(block)](const std::optional<plat::Json>& site) {
        if (auto self = weak.lock()) self->siteAnswered(site, block);
    });
}

void VLMEvaluationDataGetter::siteAnswered(const std::optional<plat::Json>& site,
                                           const std::function<void()>& block) {
    // An answer without a name ends the query quietly; one with a name but an unusable name, code
    // or time is logged below.
    if (!site || !site->contains("name")) return;
    auto name = nonEmptyString(*site, "name");
    auto code = nonEmptyString(*site, "code");
    auto time = nonEmptyString(*site, "lastLoginStr");
    // All three are checked before any is stored, so an incomplete answer leaves the previous
    // site's values whole.
    if (!name || !code || !time) {
        LOG_INFO("-[VLMEvaluationDataGetter queryServer:] - incomplete last site answer, no survey");
        return;
    }
    siteName = name;
    siteCode = code;
    loginTime = time;
    // A missing location becomes an empty object, so both lookups below still have an object to
    // read.
    const plat::Json location = vlm_safeDictionaryForKey(*site, "location").value_or(plat::Json::object());
    latitude = vlm_safeDoubleForKey(location, "latitude");
    longitude = vlm_safeDoubleForKey(location, "longitude");

    getComplainList([weak = weak_from_this(), block](const std::optional<plat::Json>& reasons) {
        auto self = weak.lock();
        if (!self) return;
        std::vector<std::string> list;
        // Missing reasons do not stop the survey: the list is then empty and the block still runs.
        // Members that are not text are skipped, so ["slow", 5, "weak"] gives "slow" and "weak".
        if (reasons) {
            for (const auto& reason : *reasons)
                if (reason.is_string()) list.push_back(reason.get<std::string>());
        }
        self->reasonArray = std::move(list);
        if (block) block();
        // Stamped only here, so a query that failed at the site step does not start the interval
        // and may be repeated at once.
        self->lastQueryTime_ = now();
    });
}

void VLMEvaluationDataGetter::doNotBotherMe(std::function<void(bool)> callback) {
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        VLMRequestMethod::POST, "/api/ranking/do_not_bother_me", plat::Json(), VLMRequestType::Form,
        VLMResponseType::JSON, VLMHttpType::TLS, plat::CachePolicy::UseProtocolCachePolicy,
        [callback](const TaskPtr&, const plat::ResponseObject&) {
            // True means that the request succeeded; the answer's content is not read.
            if (callback) callback(true);
        },
        logFailure("-[VLMEvaluationDataGetter doNotBotherMe:]", [callback] {
            if (callback) callback(false);
        }));
}

void VLMEvaluationDataGetter::getLastField(std::function<void(const std::optional<plat::Json>&)> callback) {
    VLMWebserviceManagerV2::sharedInstance().GET(
        "api/ranking/site/last", VLMHttpType::TLS, plat::CachePolicy::UseProtocolCachePolicy,
        [callback](const TaskPtr&, const plat::ResponseObject& object) {
            // Null when the answer holds something other than JSON. That case and JSON that is no
            // object reach the callback as nothing, the same as a failed request.
            const auto* json = std::get_if<plat::Json>(&object);
            if (!callback) return;
            if (json && json->is_object())
                callback(*json);
            else
                callback(std::nullopt);
        },
        logFailure("-[VLMEvaluationDataGetter getLastField:]", [callback] {
            if (callback) callback(std::nullopt);
        }));
}

void VLMEvaluationDataGetter::commitMyEvaluation(const plat::Json& body, std::function<void(bool)> callback) {
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        VLMRequestMethod::POST, "/api/ranking/site/rank", body, VLMRequestType::JSON, VLMResponseType::JSON,
        VLMHttpType::TLS, plat::CachePolicy::UseProtocolCachePolicy,
        [callback](const TaskPtr&, const plat::ResponseObject&) {
            if (callback) callback(true);
        },
        logFailure("-[VLMEvaluationDataGetter commitMyEvaluation:callback:]", [callback] {
            if (callback) callback(false);
        }));
}

void VLMEvaluationDataGetter::getComplainList(
    std::function<void(const std::optional<plat::Json>&)> callback) {
    VLMWebserviceManagerV2::sharedInstance().GET(
        "api/ranking/site/reasons", VLMHttpType::TLS, plat::CachePolicy::UseProtocolCachePolicy,
        [callback](const TaskPtr&, const plat::ResponseObject& object) {
            // Only an array passes, which lets siteAnswered loop over the reasons without checking
            // their shape.
            const auto* json = std::get_if<plat::Json>(&object);
            if (!callback) return;
            if (json && json->is_array())
                callback(*json);
            else
                callback(std::nullopt);
        },
        logFailure("-[VLMEvaluationDataGetter getComplainList:]", [callback] {
            if (callback) callback(std::nullopt);
        }));
}
