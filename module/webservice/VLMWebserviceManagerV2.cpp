/*
 * Sends the requests of the operator's web service and hands decoded answers to the caller. A call
 * takes the session manager for plain HTTP or TLS, built on first use, sets up a shared request
 * serializer and starts the task; wrapping handlers later log the outcome and run the caller's
 * callback. Both session managers draw on the same request serializers, which are rewritten for
 * each request, so setting up and starting must follow each other directly on the main thread. The
 * base URL is fixed when a session manager is built, so a change of environment needs create() or
 * destroy() before the next request.
 */
#include "module/webservice/VLMWebserviceManagerV2.h"

#include <fmt/format.h>

#include "module/common/SafeDictionary.h"
#include "module/common/VLMNetworkEnvironment.h"
#include "module/webservice/VLMWebserviceErrors.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Log.h"
#include "platform/core/LogExcerpt.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/text/AsciiText.h"

namespace {

constexpr const char* kVendorMediaType = "application/vnd.tarvelion-v1+json";
constexpr const char* kImageAccept = "image/*";
constexpr const char* kIfModifiedSince = "If-Modified-Since";
constexpr plat::Seconds kTimeout{50.0};
// The hotspot directory, the one large answer of the service: room for some 32,000 hotspots, as many
// as its parse takes.
constexpr std::size_t kMaxFileAnswerBytes = 16u << 20;

std::string describeError(const plat::Error& error) {
    return fmt::format("{{domain: {}, code: {}, reason: {}}}", error.domain, error.code,
                       error.localizedFailureReason);
}

// Members that hold secrets are kept out of the log, at any depth.
bool isSecretMember(const std::string& key) {
    // Matches part of the name in lower case, so `userPassword` and `deviceToken` are hidden, and
    // so is a plain counter named `tokenCount`.
    const std::string name = plat::asciiLowercase(key);
    return name.find("password") != std::string::npos || name.find("token") != std::string::npos ||
           name.find("cookie") != std::string::npos;
}

// Builds a cleaned copy and leaves the original for the caller. A secret member is replaced whole,
// whatever its type: {"user":{"id":1,"token":"x"}} becomes {"user":{"id":1,"token":"(hidden)"}}.
plat::Json withoutSecrets(const plat::Json& value) {
    if (value.is_object()) {
        plat::Json out = plat::Json::object();
        for (const auto& [key, member] : value.items())
            out[key] = isSecretMember(key) ? plat::Json("(hidden)") : withoutSecrets(member);
        return out;
    }
    // Elements have no names of their own, but objects inside them do, so the walk goes on through
    // arrays.
    if (value.is_array()) {
        plat::Json out = plat::Json::array();
        for (const auto& element : value) out.push_back(withoutSecrets(element));
        return out;
    }
    return value;
}

const char* objectClass(const plat::ResponseObject& object) {
    if (std::holds_alternative<plat::Json>(object)) return "JSON";
    if (std::holds_alternative<plat::HttpImage>(object)) return "image";
    if (std::holds_alternative<plat::Data>(object)) return "data";
    return "(null)";
}

// Gives nothing when there is no task or no response, so the success handlers can pass the result
// on unchecked.
std::optional<std::string> lastModifiedOf(const VLMWebserviceManagerV2::TaskPtr& task) {
    if (!task) return std::nullopt;
    auto response = task->response();
    if (!response) return std::nullopt;
    return response->header("Last-Modified");
}

}  // namespace

VLMWebserviceManagerV2& VLMWebserviceManagerV2::sharedInstance() {
    return plat::sharedInstance<VLMWebserviceManagerV2>();
}

VLMWebserviceManagerV2::VLMWebserviceManagerV2() {
    auto form = plat::HttpRequestSerializer::create();
    std::shared_ptr<plat::HttpRequestSerializer> json = plat::JsonRequestSerializer::create();
    configureRequestSerializerCommonAttributes(*form);
    configureRequestSerializerCommonAttributes(*json);
    // configureSessionManager uses the numeric value of the request type as an index here, so the
    // order must match that enum.
    requestSerializers = {form, json};

    auto jsonResponse = plat::JsonResponseSerializer::create();
    // Requests ask for the vendor type unless they want an image, so it has to be accepted here
    // beside the usual JSON types.
    jsonResponse->acceptableContentTypes =
        std::set<std::string>{"application/json", "text/json", "text/javascript", kVendorMediaType};
    auto imageResponse = plat::ImageResponseSerializer::create();
    imageResponse->acceptableContentTypes =
        std::set<std::string>{"image/tiff",      "image/jpeg",         "image/gif",      "image/png",
                              "image/ico",       "image/x-icon",       "image/bmp",      "image/x-bmp",
                              "image/x-xbitmap", "image/x-win-bitmap", kVendorMediaType, "image/jpg"};
    auto raw = plat::HttpResponseSerializer::create();
    // One response serializer serves both session managers, and the failure handlers hold it as
    // well to decode error bodies.
    responseSerializer = plat::CompoundResponseSerializer::create({jsonResponse, imageResponse, raw});
}

// Runs once for each serializer. Cookies, timeout and language stay as set here, while the Accept
// value is only a start: configureSessionManager overwrites it for each request.
void VLMWebserviceManagerV2::configureRequestSerializerCommonAttributes(
    plat::HttpRequestSerializer& serializer) {
    serializer.httpShouldHandleCookies = true;
    serializer.timeoutInterval = kTimeout;
    serializer.setValue("zh", "Accept-Language");
    serializer.setValue(kVendorMediaType, "Accept");
}

// --- Base URLs and managers ------------------------------------------------------------------------

std::string VLMWebserviceManagerV2::baseURLForEnvironment(long environment, VLMHttpType httpType) {
    // The HTTP type counts in production only. Any other environment value gives the test address,
    // so there both session managers share one plain base URL.
    if (environment == VLMEnvironmentProduction) {
        const std::string host = plat::BuildSettings::shared().string("operatorHost");
        return (httpType == VLMHttpType::TLS ? "https://" : "http://") + host + "/";
    }
    // The test service has no TLS.
    return "http://" + plat::BuildSettings::shared().string("operatorTestHost") + ":82/";
}

std::string VLMWebserviceManagerV2::httpBaseURL() {
    return baseURLForEnvironment(VLMNetworkEnvironment::current(), VLMHttpType::Plain);
}

std::string VLMWebserviceManagerV2::httpsBaseURL() {
    return baseURLForEnvironment(VLMNetworkEnvironment::current(), VLMHttpType::TLS);
}

std::shared_ptr<plat::HttpSessionManager> VLMWebserviceManagerV2::makeSessionManager(
    const std::string& baseURL) const {
    auto base = plat::Url::parse(baseURL);
    // A bad address is logged and the manager is still made, with an empty base;
    // urlFromRelativeURL checks for that case.
    if (!base) LOG_ERROR("makeSessionManager - the base URL {} does not parse", baseURL);
    auto manager = plat::HttpSessionManager::create(base);
    manager->responseSerializer = responseSerializer;
    return manager;
}

std::shared_ptr<plat::HttpSessionManager> VLMWebserviceManagerV2::httpSessionManager() {
    ASSERT_MAIN_THREAD();
    // The environment is read only at this moment. A later change has no effect on the kept
    // manager until create() or destroy() drops it.
    if (!httpSessionManager_) httpSessionManager_ = makeSessionManager(httpBaseURL());
    return httpSessionManager_;
}

std::shared_ptr<plat::HttpSessionManager> VLMWebserviceManagerV2::httpsSessionManager() {
    ASSERT_MAIN_THREAD();
    if (!httpsSessionManager_) httpsSessionManager_ = makeSessionManager(httpsBaseURL());
    return httpsSessionManager_;
}

// Builds nothing itself: it drops both managers, and the next request makes a new one from the
// environment then in force. Whoever still holds a shared pointer to an old manager keeps that
// one.
void VLMWebserviceManagerV2::create() {
    ASSERT_MAIN_THREAD();
    LOG_INFO("{}", __func__);
    httpSessionManager_.reset();
    httpsSessionManager_.reset();
}

// Has the same effect as create(), without the log line; a request made afterwards simply builds a
// manager again.
void VLMWebserviceManagerV2::destroy() {
    ASSERT_MAIN_THREAD();
    httpSessionManager_.reset();
    httpsSessionManager_.reset();
}

std::shared_ptr<plat::HttpSessionManager> VLMWebserviceManagerV2::sessionManager(VLMHttpType httpType) {
    return httpType == VLMHttpType::TLS ? httpsSessionManager() : httpSessionManager();
}

// Resolves against the base a request of the same type would use, and so may build that session
// manager as a side effect. The result is empty when the base URL did not parse.
std::optional<plat::Url> VLMWebserviceManagerV2::urlFromRelativeURL(const std::string& path,
                                                                    VLMHttpType httpType) {
    ASSERT_MAIN_THREAD();
    auto manager = sessionManager(httpType);
    if (!manager->baseURL()) return std::nullopt;
    return plat::Url::resolve(path, *manager->baseURL());
}

std::shared_ptr<plat::HttpSessionManager> VLMWebserviceManagerV2::getHttpSessionManager(
    VLMHttpType httpType, VLMRequestType requestType, VLMResponseType responseType, CachePolicy cachePolicy) {
    auto manager = sessionManager(httpType);
    configureSessionManager(*manager, requestType, responseType, cachePolicy);
    return manager;
}

// Changes the shared serializer itself, not a copy. Accept, cache policy and answer limit are all
// assigned each time, so no value from the previous request carries over; a setting added here
// must likewise be assigned on every path.
void VLMWebserviceManagerV2::configureSessionManager(plat::HttpSessionManager& manager,
                                                     VLMRequestType requestType, VLMResponseType responseType,
                                                     CachePolicy cachePolicy) {
    // at() throws for a request type without a serializer, where plain indexing would read past
    // the end.
    const auto& serializer = requestSerializers.at(static_cast<std::size_t>(requestType));
    serializer->setValue(responseType == VLMResponseType::Image ? kImageAccept : kVendorMediaType, "Accept");
    serializer->cachePolicy = cachePolicy;
    // Other answer types reset the limit to empty. Without that, the 16 MiB (16 << 20 = 16,777,216
    // bytes) of a directory download would stay on the serializer for the next request.
    serializer->answerLimit = responseType == VLMResponseType::File
                                  ? std::optional<std::size_t>(kMaxFileAnswerBytes)
                                  : std::nullopt;
    manager.requestSerializer = serializer;
}

// --- Answers ---------------------------------------------------------------------------------------

std::string VLMWebserviceManagerV2::stringForHttpMethod(VLMRequestMethod method) {
    switch (method) {
        case VLMRequestMethod::GET:
            return "GET";
        case VLMRequestMethod::POST:
            return "POST";
        case VLMRequestMethod::PUT:
            return "PUT";
        case VLMRequestMethod::HEAD:
            return "HEAD";
        case VLMRequestMethod::DELETE:
            return "DELETE";
    }
    // Reached only by a value outside the five cases. The switch has no default, so compilers that
    // check enum switches can report a method added later.
    return "";
}

std::string VLMWebserviceManagerV2::descriptionForResponseObject(const plat::ResponseObject& responseObject) {
    if (const auto* image = std::get_if<plat::HttpImage>(&responseObject))
        return fmt::format("image size (w:{:.1f},h{:.1f})", static_cast<double>(image->width),
                           static_cast<double>(image->height));
    // The replace handler puts U+FFFD in place of invalid UTF-8. The default handler would throw,
    // and a mere log line could then keep the answer from its callback.
    if (const auto* json = std::get_if<plat::Json>(&responseObject))
        return withoutSecrets(*json).dump(-1, ' ', false, plat::Json::error_handler_t::replace);
    if (const auto* data = std::get_if<plat::Data>(&responseObject)) {
        std::string hex = "<";
        // The unsigned type keeps bytes from 0x80 up positive, so each gives two digits: the bytes
        // 01 and ff print as <01ff>.
        for (unsigned char byte : *data) hex += fmt::format("{:02x}", byte);
        return hex + ">";
    }
    return "(null)";
}

std::optional<std::string> VLMWebserviceManagerV2::serverMessage(const plat::ResponseObject& errorBody) {
    // Only a body decoded as JSON can hold a message; an image, raw data or an empty body gives
    // nothing.
    if (const auto* json = std::get_if<plat::Json>(&errorBody)) return vlm_safeStringForKey(*json, "message");
    return std::nullopt;
}

// 0 stands for no task or no response, which keeps a connection failure apart from any real HTTP
// status.
int VLMWebserviceManagerV2::statusCodeOf(const TaskPtr& task) {
    if (!task) return 0;
    auto response = task->response();
    return response ? response->statusCode : 0;
}

// A 403 with {"message":"blocked"} gives code 403 and reason "blocked"; a request that got no
// response gives code 0 and an empty reason.
plat::Error VLMWebserviceManagerV2::errorForFailure(const TaskPtr& task,
                                                    const plat::ResponseObject& errorBody) {
    return plat::Error{kVLMWebserviceOtherErrorDomain, statusCodeOf(task),
                       serverMessage(errorBody).value_or("")};
}

plat::ResponseObject VLMWebserviceManagerV2::decodeErrorBody(const plat::HttpResponseSerializer& serializer,
                                                             const TaskPtr& task, const plat::Data& body) {
    if (!task) return {};
    auto response = task->response();
    if (!response) return {};  // no answer at all
    // The request has already failed, so an error from decoding is dropped and whatever the
    // serializer returned is passed on.
    std::optional<plat::Error> ignored;
    return serializer.responseObject(*response, body, ignored);
}

plat::HttpSessionManager::Success VLMWebserviceManagerV2::successHandler(Success success,
                                                                         const char* caller) const {
    // `caller` is kept as a bare pointer until the answer arrives, so it must have static storage,
    // as __func__ and string literals do. The lambda is mutable because running the once-callback
    // moves it out.
    return [success = std::move(success), caller](const TaskPtr& task,
                                                  const plat::ResponseObject& object) mutable {
        LOG_VERBOSE("{} - responseObject class {}, description {}", caller, objectClass(object),
                    descriptionForResponseObject(object));
        if (success) std::move(success)(task, object);
    };
}

// The session manager's error goes to the log only. The caller receives the task and the decoded
// body, from which errorForFailure can build an error.
plat::HttpSessionManager::Failure VLMWebserviceManagerV2::failureHandler(Failure failure,
                                                                         const char* caller) const {
    // The serializer, not the client: a task may outlive the client that started it.
    return [serializer = responseSerializer, failure = std::move(failure), caller](
               const TaskPtr& task, const plat::Error& error, const plat::Data& body) mutable {
        plat::ResponseObject decoded = decodeErrorBody(*serializer, task, body);
        LOG_DEBUG("{} - error {}, responseObject {}", caller, describeError(error),
                  plat::log::excerpt(descriptionForResponseObject(decoded)));
        if (failure) std::move(failure)(task, decoded);
    };
}

// --- Requests --------------------------------------------------------------------------------------

VLMWebserviceManagerV2::TaskPtr VLMWebserviceManagerV2::requestWithMethod(const VLMWebserviceRequest& request,
                                                                          Success success, Failure failure) {
    ASSERT_MAIN_THREAD();
    auto manager = getHttpSessionManager(request.httpType, request.requestType, request.responseType,
                                         request.cachePolicy);
    // The task is started straight after the serializer was set up; another request configured in
    // between could replace its Accept value, cache policy or limit.
    return manager->dataTask(stringForHttpMethod(request.method), request.URLString, request.parameters,
                             successHandler(std::move(success), __func__),
                             failureHandler(std::move(failure), __func__));
}

VLMWebserviceManagerV2::TaskPtr VLMWebserviceManagerV2::GET(const std::string& URLString,
                                                            VLMHttpType httpType, Success success,
                                                            Failure failure) {
    ASSERT_MAIN_THREAD();
    return GET(URLString, httpType, CachePolicy::UseProtocolCachePolicy, std::move(success),
               std::move(failure));
}

VLMWebserviceManagerV2::TaskPtr VLMWebserviceManagerV2::GET(const std::string& URLString,
                                                            VLMHttpType httpType, CachePolicy cachePolicy,
                                                            Success success, Failure failure) {
    ASSERT_MAIN_THREAD();
    // The fields not named here, the method among them, take the defaults of VLMWebserviceRequest,
    // so a change to those defaults changes this call too.
    return requestWithMethod({.URLString = URLString, .httpType = httpType, .cachePolicy = cachePolicy},
                             std::move(success), std::move(failure));
}

VLMWebserviceManagerV2::TaskPtr VLMWebserviceManagerV2::GET(
    const std::string& URLString, const plat::Json& parameters, VLMRequestType requestType,
    VLMResponseType responseType, const std::optional<std::string>& lastModifiedDate, VLMHttpType httpType,
    ConditionalSuccess success, Failure failure) {
    ASSERT_MAIN_THREAD();
    // With a date the local cache is skipped, so that the server, not a stored copy, decides
    // whether the content is newer. Without one the usual cache rules apply.
    auto manager = getHttpSessionManager(
        httpType, requestType, responseType,
        lastModifiedDate ? CachePolicy::ReloadIgnoringLocalCacheData : CachePolicy::UseProtocolCachePolicy);
    auto onSuccess = [success = std::move(success)](const TaskPtr& task,
                                                    const plat::ResponseObject& object) mutable {
        LOG_VERBOSE("GET - responseObject class {}, description {}", objectClass(object),
                    descriptionForResponseObject(object));
        // The modified flag is always true here. A 304 is not singled out as in HEAD and takes the
        // failure path, where statusCodeOf tells it from other failures.
        if (success) std::move(success)(task, object, true, lastModifiedOf(task));
    };
    // The serializer is shared: the header must go with this one request only.
    auto& serializer = *manager->requestSerializer;
    if (lastModifiedDate) serializer.setValue(*lastModifiedDate, kIfModifiedSince);
    auto task = manager->GET(URLString, parameters, std::move(onSuccess),
                             failureHandler(std::move(failure), __func__));
    // The call above has to take the headers before it returns. Left in place, the date would go
    // out with later requests that use this serializer, through either session manager.
    serializer.headers.remove(kIfModifiedSince);
    return task;
}

VLMWebserviceManagerV2::TaskPtr VLMWebserviceManagerV2::HEAD(
    const std::string& URLString, const plat::Json& parameters, VLMRequestType requestType,
    const std::optional<std::string>& lastModifiedDate, VLMHttpType httpType, HeadSuccess success,
    Failure failure) {
    ASSERT_MAIN_THREAD();
    // The cache is skipped with or without a date, since the call exists to ask the server about
    // the current state.
    auto manager = getHttpSessionManager(httpType, requestType, VLMResponseType::JSON,
                                         CachePolicy::ReloadIgnoringLocalCacheData);
    // A 304 arrives as a failure of the session manager but is a success here.
    auto [modifiedSuccess, notModifiedSuccess] = plat::splitOnce(std::move(success));
    auto onSuccess = [success = std::move(modifiedSuccess)](const TaskPtr& task) mutable {
        if (success) std::move(success)(task, true, lastModifiedOf(task));
    };
    auto onFailure = [serializer = responseSerializer, success = std::move(notModifiedSuccess),
                      failure = std::move(failure)](const TaskPtr& task, const plat::Error& error,
                                                    const plat::Data& body) mutable {
        // The response can be missing, as after a lost connection; that case must fall through to
        // the ordinary failure below.
        auto response = task ? task->response() : std::nullopt;
        if (response && response->statusCode == 304) {
            // Not modified: the flag is false and no date is given, so a caller should keep the
            // date it already has. The failure callback is not run.
            if (success) std::move(success)(task, false, std::nullopt);
            return;
        }
        plat::ResponseObject decoded = decodeErrorBody(*serializer, task, body);
        LOG_DEBUG("HEAD - error {}, responseObject {}", describeError(error),
                  plat::log::excerpt(descriptionForResponseObject(decoded)));
        if (failure) std::move(failure)(task, decoded);
    };
    auto& serializer = *manager->requestSerializer;
    if (lastModifiedDate) serializer.setValue(*lastModifiedDate, kIfModifiedSince);
    auto task = manager->HEAD(URLString, parameters, std::move(onSuccess), std::move(onFailure));
    // Same rule as in the conditional GET: the header leaves the shared serializer as soon as the
    // task exists.
    serializer.headers.remove(kIfModifiedSince);
    return task;
}

// Differs from PUT only in the method handed to multipart, which does the set-up and wraps both
// callbacks.
VLMWebserviceManagerV2::TaskPtr VLMWebserviceManagerV2::POST(
    const std::string& URLString, const plat::Json& parameters, BodyBuilder body, VLMRequestType requestType,
    VLMResponseType responseType, VLMHttpType httpType, Success success, Failure failure) {
    ASSERT_MAIN_THREAD();
    return multipart(VLMRequestMethod::POST, URLString, parameters, std::move(body), requestType,
                     responseType, httpType, std::move(success), std::move(failure));
}

VLMWebserviceManagerV2::TaskPtr VLMWebserviceManagerV2::PUT(
    const std::string& URLString, const plat::Json& parameters, BodyBuilder body, VLMRequestType requestType,
    VLMResponseType responseType, VLMHttpType httpType, Success success, Failure failure) {
    ASSERT_MAIN_THREAD();
    return multipart(VLMRequestMethod::PUT, URLString, parameters, std::move(body), requestType, responseType,
                     httpType, std::move(success), std::move(failure));
}

// The common path of the two uploads with a body builder. It uses the same handlers as
// requestWithMethod, so logging and error decoding match those of ordinary requests.
VLMWebserviceManagerV2::TaskPtr VLMWebserviceManagerV2::multipart(
    VLMRequestMethod method, const std::string& URLString, const plat::Json& parameters, BodyBuilder body,
    VLMRequestType requestType, VLMResponseType responseType, VLMHttpType httpType, Success success,
    Failure failure) {
    auto manager =
        getHttpSessionManager(httpType, requestType, responseType, CachePolicy::UseProtocolCachePolicy);
    // A literal, because the handlers keep the pointer until the answer arrives. Any method other
    // than PUT is named, and below also sent, as POST.
    const char* caller = method == VLMRequestMethod::PUT ? "PUT" : "POST";
    auto onSuccess = successHandler(std::move(success), caller);
    auto onFailure = failureHandler(std::move(failure), caller);
    if (method == VLMRequestMethod::PUT)
        return manager->PUT(URLString, parameters, body, std::move(onSuccess), std::move(onFailure));
    return manager->POST(URLString, parameters, body, std::move(onSuccess), std::move(onFailure));
}
