/*
 * Runs the requests behind the survey and keeps the last complete result in the getter's public
 * fields. A query has two steps: the last-site answer is checked and stored first, then the
 * reasons are requested, and their answer fills the list, runs the caller's block and starts the
 * waiting time. Rating and do-not-bother posts stand outside that chain and report just true or
 * false. The requests share small helpers that turn the web service's success and failure handlers
 * into one callback for the caller.
 */
#include "module/evaluation/VLMEvaluationDataGetter.h"

#include "module/common/SafeDictionary.h"
#include "module/login/VLMLoginManager.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"

namespace {

using TaskPtr = VLMWebserviceManagerV2::TaskPtr;

// Steady time is not moved by a change of the wall clock, so the differences taken in queryServer
// stay meaningful.
plat::Nanos now() {
    return plat::RunLoop::main().clock().steadyNow();
}

// A non-empty text member, else nothing.
std::optional<std::string> nonEmptyString(const plat::Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    auto text = it->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

// `then` runs after the failure is logged; it may be empty.
VLMWebserviceManagerV2::Failure logFailure(const char* function, plat::OnceCallback<void()> then) {
    // The name is kept as a bare pointer until the request ends, so it must outlive the call;
    // `__func__` does, as it has static storage. The lambda is mutable because running `then`
    // moves it out of the capture.
    return [function, then = std::move(then)](const TaskPtr&, const plat::ResponseObject& errorBody) mutable {
        LOG_ERROR("{} - failed: {}", function,
                  VLMWebserviceManagerV2::descriptionForResponseObject(errorBody));
        if (then) std::move(then)();
    };
}

// Tells `done` of a success; the answer's content is not read.
VLMWebserviceManagerV2::Success answered(plat::OnceCallback<void(bool)> done) {
    return [done = std::move(done)](const TaskPtr&, const plat::ResponseObject&) mutable {
        if (done) std::move(done)(true);
    };
}

using JsonCallback = plat::OnceCallback<void(const std::optional<plat::Json>&)>;

// GETs `path` and hands over the decoded answer when it is of `kind`; nothing for an answer of
// another kind or a failure.
void getJson(const char* path, plat::Json::value_t kind, const char* function, JsonCallback callback) {
    // A callback can be moved into one lambda only, yet either handler may have to run it, so each
    // gets a half.
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(callback));
    VLMWebserviceManagerV2::sharedInstance().GET(
        path, VLMHttpType::TLS, plat::CachePolicy::UseProtocolCachePolicy,
        [kind, callback = std::move(onAnswer)](const TaskPtr&, const plat::ResponseObject& object) mutable {
            if (!callback) return;
            // The pointer is null when the answer holds something other than JSON. The type must
            // then match exactly: `[]` where an object is wanted gives nothing, just like a
            // failure.
            const auto* json = std::get_if<plat::Json>(&object);
            if (json && json->type() == kind)
                std::move(callback)(*json);
            else
                std::move(callback)(std::nullopt);
        },
        logFailure(function, plat::bindOnce(std::move(onFailure), std::nullopt)));
}

}  // namespace

std::optional<VLMLastSite> vlm_readLastSite(const plat::Json& site) {
    if (!site.is_object()) return std::nullopt;
    auto name = nonEmptyString(site, "name");
    auto code = nonEmptyString(site, "code");
    auto time = nonEmptyString(site, "lastLoginStr");
    if (!name || !code || !time) return std::nullopt;
    // Name, code and time are required, the position is not: without a location an empty object
    // stands in and the site is still returned.
    const plat::Json location = vlm_safeDictionaryForKey(site, "location").value_or(plat::Json::object());
    return VLMLastSite{std::move(*name), std::move(*code), std::move(*time),
                       vlm_safeDoubleForKey(location, "latitude"),
                       vlm_safeDoubleForKey(location, "longitude")};
}

std::vector<std::string> vlm_readComplainReasons(const plat::Json& reasons) {
    std::vector<std::string> list;
    if (!reasons.is_array()) return list;
    // Elements that are not strings are skipped, so ["a", 3, "b"] gives "a" and "b". Empty strings
    // are kept.
    for (const auto& reason : reasons)
        if (reason.is_string()) list.push_back(reason.get<std::string>());
    return list;
}

VLMEvaluationDataGetter& VLMEvaluationDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMEvaluationDataGetter>();
}

void VLMEvaluationDataGetter::queryServer(plat::OnceCallback<void()> block) {
    ASSERT_MAIN_THREAD();
    if (!VLMLoginManager::sharedInstance().wsAuthenticated) return;
    // 14400 seconds are four hours: three hours after a complete query this returns without a
    // request. Before the first one there is no time to compare, so the query goes ahead.
    if (lastQueryTime_ && now() - *lastQueryTime_ < plat::toNanos(plat::Seconds(kQueryInterval))) return;
    // A query already running does not hold this one back: each may call its own block.
    getLastField(
        [weak = weak_from_this(), block = std::move(block)](const std::optional<plat::Json>& site) mutable {
            // The request does not keep the getter alive; if it is gone, the answer and the block
            // are dropped.
            if (auto self = weak.lock()) self->siteAnswered(site, std::move(block));
        });
}

void VLMEvaluationDataGetter::siteAnswered(const std::optional<plat::Json>& site,
                                           plat::OnceCallback<void()> block) {
    // An answer without a "name" ends the query silently, while one that has it but lacks a code
    // or time is logged below.
    if (!site || !site->contains("name")) return;
    auto read = vlm_readLastSite(*site);
    if (!read) {
        LOG_INFO("{} - incomplete last site answer, no survey", __func__);
        return;
    }
    // Stored before the reasons are requested, so the block finds all fields filled. The
    // coordinates are overwritten even with nothing, so an old position cannot stay beside a new
    // site.
    siteName = std::move(read->name);
    siteCode = std::move(read->code);
    loginTime = std::move(read->loginTime);
    latitude = read->latitude;
    longitude = read->longitude;

    getComplainList([weak = weak_from_this(),
                     block = std::move(block)](const std::optional<plat::Json>& reasons) mutable {
        auto self = weak.lock();
        if (!self) return;
        // Failed reasons do not stop the survey: the list becomes empty and the block still runs.
        // The whole list is replaced, including anything added to it since the last query.
        self->reasonArray = reasons ? vlm_readComplainReasons(*reasons) : std::vector<std::string>{};
        if (block) std::move(block)();
        // Set at this last step only, so a query that ended at the site answer does not delay the
        // next one.
        self->lastQueryTime_ = now();
    });
}

// The failure half has false bound to it in advance, so the caller learns either outcome through
// the one callback.
void VLMEvaluationDataGetter::doNotBotherMe(plat::OnceCallback<void(bool)> callback) {
    ASSERT_MAIN_THREAD();
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(callback));
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.method = VLMRequestMethod::POST,
         .URLString = "/api/ranking/do_not_bother_me",
         .httpType = VLMHttpType::TLS},
        answered(std::move(onAnswer)), logFailure(__func__, plat::bindOnce(std::move(onFailure), false)));
}

void VLMEvaluationDataGetter::getLastField(
    plat::OnceCallback<void(const std::optional<plat::Json>&)> callback) {
    ASSERT_MAIN_THREAD();
    getJson("api/ranking/site/last", plat::Json::value_t::object, __func__, std::move(callback));
}

// The body is sent as JSON just as the caller built it; its members are not checked here.
void VLMEvaluationDataGetter::commitMyEvaluation(const plat::Json& body,
                                                 plat::OnceCallback<void(bool)> callback) {
    ASSERT_MAIN_THREAD();
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(callback));
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.method = VLMRequestMethod::POST,
         .URLString = "/api/ranking/site/rank",
         .parameters = body,
         .requestType = VLMRequestType::JSON,
         .httpType = VLMHttpType::TLS},
        answered(std::move(onAnswer)), logFailure(__func__, plat::bindOnce(std::move(onFailure), false)));
}

void VLMEvaluationDataGetter::getComplainList(
    plat::OnceCallback<void(const std::optional<plat::Json>&)> callback) {
    ASSERT_MAIN_THREAD();
    getJson("api/ranking/site/reasons", plat::Json::value_t::array, __func__, std::move(callback));
}
