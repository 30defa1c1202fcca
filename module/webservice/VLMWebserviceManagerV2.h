#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/net/Url.h"
#include "platform/net/HttpClient.h"

// Codes of the client's interface.
enum VLMRequestMethod : int {
    VLMRequestMethodGET = 0,
    VLMRequestMethodPOST = 1,
    VLMRequestMethodPUT = 2,
    VLMRequestMethodHEAD = 3,
    VLMRequestMethodDELETE = 4,
};
enum VLMRequestType : int {
    VLMRequestTypeForm = 0,  // a query string, or a form-encoded body
    VLMRequestTypeJSON = 1,  // a JSON body for POST and PUT
};
enum VLMResponseType : int {
    VLMResponseTypeJSON = 0,
    VLMResponseTypeImage = 1,  // asks for "image/*"
    VLMResponseTypeFile = 2,
};
enum VLMHttpType : int {
    VLMHttpTypePlain = 0,
    VLMHttpTypeTLS = 1,
};
// Cache policies callers pass (the platform's codes).
enum VLMCachePolicy : int {
    VLMCachePolicyProtocol = 0,
    VLMCachePolicyReload = 1,
    VLMCachePolicyCacheOnly = 3,
};

// The one client of the operator's web service: base URLs, media type, language, time-out, cookies,
// serializers and cache policy of every request, and the decoding of answers and error bodies.
// Main thread only; every callback runs on the main loop. A failure hands over the decoded error
// body: a JSON value (read its "message"), raw bytes for another kind of answer, nothing when no
// answer came; the task (null when the request could not be built) carries the status code.
class VLMWebserviceManagerV2 {
public:
    using TaskPtr = std::shared_ptr<plat::HttpTask>;
    using Success = std::function<void(const TaskPtr& task, const plat::ResponseObject& responseObject)>;
    using Failure = std::function<void(const TaskPtr& task, const plat::ResponseObject& errorBody)>;
    using ConditionalSuccess = std::function<void(const TaskPtr& task, const plat::ResponseObject& responseObject,
                                                  bool modified, const std::optional<std::string>& lastModified)>;
    using HeadSuccess =
        std::function<void(const TaskPtr& task, bool modified, const std::optional<std::string>& lastModified)>;
    using BodyBuilder = std::function<void(plat::MultipartFormData& formData)>;

    static VLMWebserviceManagerV2& sharedInstance();

    // `path` relative to the base URL of `httpType`; `parameters` an object, or null for none.
    TaskPtr requestWithMethod(int method, const std::string& URLString, const plat::Json& parameters,
                              int requestType, int responseType, int httpType, int cachePolicy, Success success,
                              Failure failure);
    TaskPtr requestWithMethod(int method, const std::string& URLString, const plat::Json& parameters,
                              int requestType, int responseType, int httpType, Success success, Failure failure);
    TaskPtr GET(const std::string& URLString, int httpType, Success success, Failure failure);
    TaskPtr GET(const std::string& URLString, int httpType, int cachePolicy, Success success, Failure failure);
    // With a last-modified text, only this request carries it as If-Modified-Since and it bypasses the
    // URL cache; a 304 answer is a failure.
    TaskPtr GET(const std::string& URLString, const plat::Json& parameters, int requestType, int responseType,
                const std::optional<std::string>& lastModifiedDate, int httpType, ConditionalSuccess success,
                Failure failure);
    // A 304 answer is a success with modified false and no date.
    TaskPtr HEAD(const std::string& URLString, const plat::Json& parameters, int requestType,
                 const std::optional<std::string>& lastModifiedDate, int httpType, HeadSuccess success,
                 Failure failure);
    // Multipart bodies: the parameters become form fields, then `body` appends its parts.
    TaskPtr POST(const std::string& URLString, const plat::Json& parameters, BodyBuilder body, int requestType,
                 int responseType, int httpType, Success success, Failure failure);
    TaskPtr PUT(const std::string& URLString, const plat::Json& parameters, BodyBuilder body, int requestType,
                int responseType, int httpType, Success success, Failure failure);

    // The absolute address of `path` against the base URL of `httpType`; nothing when it does not resolve.
    std::optional<plat::Url> urlFromRelativeURL(const std::string& path, int httpType);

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
    static std::string baseURLForEnvironment(long environment, int httpType);
    // "GET", "POST", "PUT", "HEAD", "DELETE"; "" for any other code.
    static std::string stringForHttpMethod(int method);
    // A short description of an answer for the log.
    static std::string descriptionForResponseObject(const plat::ResponseObject& responseObject);

    VLMWebserviceManagerV2();

private:
    // The multipart POST and PUT share everything but the method.
    TaskPtr multipart(const char* method, const std::string& URLString, const plat::Json& parameters,
                      BodyBuilder body, int requestType, int responseType, int httpType, Success success,
                      Failure failure);
    std::shared_ptr<plat::HttpSessionManager> getHttpSessionManager(int httpType, int requestType, int responseType,
                                                                    int cachePolicy);
    void configureSessionManager(plat::HttpSessionManager& manager, int requestType, int responseType,
                                 int cachePolicy);
    static void configureRequestSerializerCommonAttributes(plat::HttpRequestSerializer& serializer);
    plat::HttpSessionManager::Success successHandler(Success success, const char* caller) const;
    plat::HttpSessionManager::Failure failureHandler(Failure failure, const char* caller) const;
    static plat::ResponseObject decodeErrorBody(const plat::HttpResponseSerializer& serializer, const TaskPtr& task,
                                                const plat::Data& body);
    static void failWithoutRequest(Failure failure, const char* caller, const std::string& reason);
    std::shared_ptr<plat::HttpSessionManager> makeSessionManager(const std::string& baseURL) const;

    std::shared_ptr<plat::HttpSessionManager> httpSessionManager_;
    std::shared_ptr<plat::HttpSessionManager> httpsSessionManager_;
};
