#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"

// The options of a request.
enum class VLMRequestMethod { GET = 0, POST = 1, PUT = 2, HEAD = 3, DELETE = 4 };
// Also the index of its serializer in `requestSerializers`.
enum class VLMRequestType {
    Form = 0,  // a query string, or a form-encoded body
    JSON = 1,  // a JSON body for POST and PUT
};
enum class VLMResponseType {
    JSON = 0,
    Image = 1,  // asks for "image/*"
    File = 2,
};
enum class VLMHttpType {
    Plain = 0,
    TLS = 1,
};

// One request of the web service, by field:
//   client.requestWithMethod({.method = VLMRequestMethod::PUT, .URLString = "api/account",
//                             .parameters = fields, .httpType = VLMHttpType::TLS}, success, failure);
struct VLMWebserviceRequest {
    VLMRequestMethod method = VLMRequestMethod::GET;
    // Relative to the base URL of `httpType`.
    std::string URLString = {};
    // An object, or null for none.
    plat::Json parameters = nullptr;
    VLMRequestType requestType = VLMRequestType::Form;
    VLMResponseType responseType = VLMResponseType::JSON;
    VLMHttpType httpType = VLMHttpType::TLS;
    plat::CachePolicy cachePolicy = plat::CachePolicy::UseProtocolCachePolicy;
};

// The one client of the operator's web service: base URLs, media type, language, time-out, cookies,
// serializers and cache policy of every request, and the decoding of answers and error bodies.
// Main thread only; every callback runs on the main loop. A failure hands over the decoded error
// body: a JSON value (read its "message"), raw bytes for another kind of answer, nothing when no
// answer came; the task (null when the request could not be built) carries the status code.
class VLMWebserviceManagerV2 {
public:
    using TaskPtr = std::shared_ptr<plat::HttpTask>;
    // Exactly one of a request's success and failure runs, once.
    using Success = plat::OnceCallback<void(const TaskPtr& task, const plat::ResponseObject& responseObject)>;
    using Failure = plat::OnceCallback<void(const TaskPtr& task, const plat::ResponseObject& errorBody)>;
    using ConditionalSuccess =
        plat::OnceCallback<void(const TaskPtr& task, const plat::ResponseObject& responseObject,
                                bool modified, const std::optional<std::string>& lastModified)>;
    using HeadSuccess = plat::OnceCallback<void(const TaskPtr& task, bool modified,
                                                const std::optional<std::string>& lastModified)>;
    using BodyBuilder = std::function<void(plat::MultipartFormData& formData)>;
    using CachePolicy = plat::CachePolicy;

    static VLMWebserviceManagerV2& sharedInstance();

    TaskPtr requestWithMethod(const VLMWebserviceRequest& request, Success success, Failure failure);
    TaskPtr GET(const std::string& URLString, VLMHttpType httpType, Success success, Failure failure);
    TaskPtr GET(const std::string& URLString, VLMHttpType httpType, CachePolicy cachePolicy, Success success,
                Failure failure);
    // With a last-modified text, only this request carries it as If-Modified-Since and it bypasses the
    // URL cache; a 304 answer is a failure.
    TaskPtr GET(const std::string& URLString, const plat::Json& parameters, VLMRequestType requestType,
                VLMResponseType responseType, const std::optional<std::string>& lastModifiedDate,
                VLMHttpType httpType, ConditionalSuccess success, Failure failure);
    // A 304 answer is a success with modified false and no date.
    TaskPtr HEAD(const std::string& URLString, const plat::Json& parameters, VLMRequestType requestType,
                 const std::optional<std::string>& lastModifiedDate, VLMHttpType httpType,
                 HeadSuccess success, Failure failure);
    // Multipart bodies: the parameters become form fields, then `body` appends its parts.
    TaskPtr POST(const std::string& URLString, const plat::Json& parameters, BodyBuilder body,
                 VLMRequestType requestType, VLMResponseType responseType, VLMHttpType httpType,
                 Success success, Failure failure);
    TaskPtr PUT(const std::string& URLString, const plat::Json& parameters, BodyBuilder body,
                VLMRequestType requestType, VLMResponseType responseType, VLMHttpType httpType,
                Success success, Failure failure);

    // The absolute address of `path` against the base URL of `httpType`; nothing when it does not resolve.
    std::optional<plat::Url> urlFromRelativeURL(const std::string& path, VLMHttpType httpType);

    // Drops both session managers so the next request builds fresh ones (before every login).
    // Cookies stay in the shared store; tasks already started complete as usual.
    void create();
    // Drops both session managers (at logout).
    void destroy();

    // The session managers of the plain and the TLS base URL, made on first use.
    std::shared_ptr<plat::HttpSessionManager> httpSessionManager();
    std::shared_ptr<plat::HttpSessionManager> httpsSessionManager();

    // Index 0 form, index 1 JSON; shared by both managers and set up by each request for itself.
    std::vector<std::shared_ptr<plat::HttpRequestSerializer>> requestSerializers;
    // JSON (fragments allowed), then image, then raw bytes.
    std::shared_ptr<plat::CompoundResponseSerializer> responseSerializer;

    // The base URLs of the current environment.
    static std::string httpBaseURL();
    static std::string httpsBaseURL();
    static std::string baseURLForEnvironment(long environment, VLMHttpType httpType);
    // "GET", "POST", "PUT", "HEAD", "DELETE".
    static std::string stringForHttpMethod(VLMRequestMethod method);
    // The server's "message" in a failed request's error body, when it gave one.
    static std::optional<std::string> serverMessage(const plat::ResponseObject& errorBody);
    // The status code of a request's answer; 0 when no answer came.
    static int statusCodeOf(const TaskPtr& task);
    // A failed request as an error of the other domain: the status code (0 when no answer came) and
    // the server's "message" when its error body gave one.
    static plat::Error errorForFailure(const TaskPtr& task, const plat::ResponseObject& errorBody);
    // A short description of an answer for the log.
    static std::string descriptionForResponseObject(const plat::ResponseObject& responseObject);

    VLMWebserviceManagerV2();

private:
    // The multipart POST and PUT share everything but the method.
    TaskPtr multipart(VLMRequestMethod method, const std::string& URLString, const plat::Json& parameters,
                      BodyBuilder body, VLMRequestType requestType, VLMResponseType responseType,
                      VLMHttpType httpType, Success success, Failure failure);
    std::shared_ptr<plat::HttpSessionManager> sessionManager(VLMHttpType httpType);
    std::shared_ptr<plat::HttpSessionManager> getHttpSessionManager(VLMHttpType httpType,
                                                                    VLMRequestType requestType,
                                                                    VLMResponseType responseType,
                                                                    CachePolicy cachePolicy);
    void configureSessionManager(plat::HttpSessionManager& manager, VLMRequestType requestType,
                                 VLMResponseType responseType, CachePolicy cachePolicy);
    static void configureRequestSerializerCommonAttributes(plat::HttpRequestSerializer& serializer);
    plat::HttpSessionManager::Success successHandler(Success success, const char* caller) const;
    plat::HttpSessionManager::Failure failureHandler(Failure failure, const char* caller) const;
    static plat::ResponseObject decodeErrorBody(const plat::HttpResponseSerializer& serializer,
                                                const TaskPtr& task, const plat::Data& body);
    std::shared_ptr<plat::HttpSessionManager> makeSessionManager(const std::string& baseURL) const;

    std::shared_ptr<plat::HttpSessionManager> httpSessionManager_;
    std::shared_ptr<plat::HttpSessionManager> httpsSessionManager_;
};
