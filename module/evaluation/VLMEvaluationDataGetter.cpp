#include "module/evaluation/VLMEvaluationDataGetter.h"

#include "module/common/SafeDictionary.h"
#include "module/webservice/VLMLoginManager.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"

namespace {

using TaskPtr = VLMWebserviceManagerV2::TaskPtr;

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

VLMWebserviceManagerV2::Failure logFailure(const char* function, std::function<void()> then) {
    return [function, then = std::move(then)](const TaskPtr&, const plat::ResponseObject& errorBody) {
        LOG_ERROR("{} - failed: {}", function,
                  VLMWebserviceManagerV2::descriptionForResponseObject(errorBody));
        then();
    };
}

using JsonCallback = std::function<void(const std::optional<plat::Json>&)>;

// GETs `path` and hands over the decoded answer when it is of `kind`; nothing for an answer of
// another kind or a failure.
void getJson(const char* path, plat::Json::value_t kind, const char* function, JsonCallback callback) {
    VLMWebserviceManagerV2::sharedInstance().GET(
        path, VLMHttpType::TLS, plat::CachePolicy::UseProtocolCachePolicy,
        [kind, callback](const TaskPtr&, const plat::ResponseObject& object) {
            if (!callback) return;
            const auto* json = std::get_if<plat::Json>(&object);
            if (json && json->type() == kind)
                callback(*json);
            else
                callback(std::nullopt);
        },
        logFailure(function, [callback] {
            if (callback) callback(std::nullopt);
        }));
}

}  // namespace

VLMEvaluationDataGetter& VLMEvaluationDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMEvaluationDataGetter>();
}

void VLMEvaluationDataGetter::queryServer(std::function<void()> block) {
    if (!VLMLoginManager::sharedInstance().wsAuthenticated) return;
    if (lastQueryTime_ && now() - *lastQueryTime_ < plat::toNanos(plat::Seconds(kQueryInterval))) return;
    if (querying_) {
        LOG_INFO("-[VLMEvaluationDataGetter queryServer:] - a query is running, none sent");
        return;
    }
    querying_ = true;
    getLastField([weak = weak_from_this(), block = std::move(block)](const std::optional<plat::Json>& site) {
        if (auto self = weak.lock()) self->siteAnswered(site, block);
    });
}

void VLMEvaluationDataGetter::siteAnswered(const std::optional<plat::Json>& site,
                                           const std::function<void()>& block) {
    if (!site || !site->contains("name")) {
        querying_ = false;
        return;
    }
    auto name = nonEmptyString(*site, "name");
    auto code = nonEmptyString(*site, "code");
    auto time = nonEmptyString(*site, "lastLoginStr");
    if (!name || !code || !time) {
        LOG_INFO("-[VLMEvaluationDataGetter queryServer:] - incomplete last site answer, no survey");
        querying_ = false;
        return;
    }
    siteName = name;
    siteCode = code;
    loginTime = time;
    const plat::Json location = vlm_safeDictionaryForKey(*site, "location").value_or(plat::Json::object());
    latitude = vlm_safeDoubleForKey(location, "latitude");
    longitude = vlm_safeDoubleForKey(location, "longitude");

    getComplainList([weak = weak_from_this(), block](const std::optional<plat::Json>& reasons) {
        auto self = weak.lock();
        if (!self) return;
        std::vector<std::string> list;
        if (reasons) {
            for (const auto& reason : *reasons)
                if (reason.is_string()) list.push_back(reason.get<std::string>());
        }
        self->reasonArray = std::move(list);
        self->querying_ = false;
        if (block) block();
        self->lastQueryTime_ = now();
    });
}

void VLMEvaluationDataGetter::doNotBotherMe(std::function<void(bool)> callback) {
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        VLMRequestMethod::POST, "/api/ranking/do_not_bother_me", plat::Json(), VLMRequestType::Form,
        VLMResponseType::JSON, VLMHttpType::TLS, plat::CachePolicy::UseProtocolCachePolicy,
        [callback](const TaskPtr&, const plat::ResponseObject&) {
            if (callback) callback(true);
        },
        logFailure("-[VLMEvaluationDataGetter doNotBotherMe:]", [callback] {
            if (callback) callback(false);
        }));
}

void VLMEvaluationDataGetter::getLastField(std::function<void(const std::optional<plat::Json>&)> callback) {
    getJson("api/ranking/site/last", plat::Json::value_t::object, "-[VLMEvaluationDataGetter getLastField:]",
            std::move(callback));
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
    getJson("api/ranking/site/reasons", plat::Json::value_t::array,
            "-[VLMEvaluationDataGetter getComplainList:]", std::move(callback));
}
