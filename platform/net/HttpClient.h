#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Data.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/net/HttpSession.h"

// The HTTP client: session managers with a base URL, form and JSON request serializers, JSON, image
// and raw response serializers (alone or compound), multipart bodies. Completions run on the main queue.
namespace plat {

// Errors of answer validation and decoding.
inline constexpr const char* kHttpResponseErrorDomain = "plat.http.response";
enum HttpResponseErrorCode : long {
    kHttpResponseErrorBadStatus = -1011,     // a status code outside the acceptable ones
    kHttpResponseErrorCannotDecode = -1016,  // an unacceptable content type, or a body that does not decode
};
inline constexpr const char* kHttpRequestErrorDomain = "plat.http.request";

// --- Requests --------------------------------------------------------------------------------------

// The body of a multipart/form-data request, built part by part.
class MultipartFormData {
public:
    explicit MultipartFormData(std::string boundary);
    // A file part: Content-Disposition with name and filename, and Content-Type.
    void appendPart(const Data& data, const std::string& name, const std::string& fileName,
                    const std::string& mimeType);
    // A plain form field.
    void appendPart(const Data& data, const std::string& name);
    const std::string& boundary() const { return boundary_; }
    std::string contentType() const { return "multipart/form-data; boundary=" + boundary_; }
    // Every part and the closing boundary.
    Data body() const;

private:
    std::string boundary_;
    Data parts_;
};

// Builds requests: method, address against a base, parameters, and the headers, time-out, cache policy
// and cookie handling set on it. This one encodes parameters as a form (a query string for GET, HEAD
// and DELETE; an application/x-www-form-urlencoded body otherwise).
class HttpRequestSerializer {
public:
    static std::shared_ptr<HttpRequestSerializer> create();
    virtual ~HttpRequestSerializer() = default;

    // Sent with every request; nullopt removes the field.
    void setValue(std::optional<std::string> value, std::string_view field) {
        headers.set(field, std::move(value));
    }
    std::optional<std::string> value(std::string_view field) const { return headers.value(field); }

    HttpHeaders headers;
    Seconds timeoutInterval{60.0};
    CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;
    bool httpShouldHandleCookies = true;
    std::optional<std::size_t> answerLimit;  // HttpRequest::answerLimit

    // `url` resolved against `base` (when given); parameters a JSON object or null for none.
    // nullopt with `error` set when the address does not resolve.
    std::optional<HttpRequest> requestWithMethod(const std::string& method, const std::string& url,
                                                 const Json& parameters, const std::optional<Url>& base,
                                                 Error* error = nullptr) const;
    // A multipart/form-data request: the parameters become form fields first, then `constructBody` adds
    // parts.
    std::optional<HttpRequest> multipartFormRequest(
        const std::string& method, const std::string& url, const Json& parameters,
        const std::function<void(MultipartFormData&)>& constructBody, const std::optional<Url>& base,
        Error* error = nullptr) const;

protected:
    HttpRequestSerializer();
    // Puts non-null parameters into a request whose method does not take them in the address.
    virtual void encodeBody(HttpRequest& request, const Json& parameters) const;
};

// Parameters as a JSON body (application/json) for methods that take a body; a query string otherwise.
class JsonRequestSerializer final : public HttpRequestSerializer {
public:
    static std::shared_ptr<JsonRequestSerializer> create();

protected:
    void encodeBody(HttpRequest& request, const Json& parameters) const override;
};

// --- Responses -------------------------------------------------------------------------------------

// An image answer: its bytes and its decoded size in pixels.
struct HttpImage {
    Data data;
    int width = 0;
    int height = 0;
};

// What a response serializer yields: nothing, a JSON value, an image or the raw bytes.
using ResponseObject = std::variant<std::monostate, Json, HttpImage, Data>;
inline bool hasObject(const ResponseObject& o) {
    return !std::holds_alternative<std::monostate>(o);
}

// Validates the status code and content type; yields the raw bytes. `error` is set when the answer
// does not validate; an object may come with such an error (a JSON error body with a 400 status).
class HttpResponseSerializer {
public:
    static std::shared_ptr<HttpResponseSerializer> create();
    virtual ~HttpResponseSerializer() = default;

    virtual ResponseObject responseObject(const HttpResponse& response, const Data& data,
                                          std::optional<Error>& error) const;
    bool validateResponse(const HttpResponse& response, const Data& data, std::optional<Error>& error) const;

    int minimumAcceptableStatus = 200;
    int maximumAcceptableStatus = 299;
    // Media types (lower case) accepted; nullopt accepts any.
    std::optional<std::set<std::string>> acceptableContentTypes;

protected:
    HttpResponseSerializer() = default;
};

// JSON of an accepted media type; top-level fragments (a bare string or number) allowed; nulls kept.
class JsonResponseSerializer final : public HttpResponseSerializer {
public:
    static std::shared_ptr<JsonResponseSerializer> create();
    ResponseObject responseObject(const HttpResponse& response, const Data& data,
                                  std::optional<Error>& error) const override;

private:
    JsonResponseSerializer();
};

// An image of an accepted media type that decodes (PNG, JPEG, GIF, BMP).
class ImageResponseSerializer final : public HttpResponseSerializer {
public:
    static std::shared_ptr<ImageResponseSerializer> create();
    ResponseObject responseObject(const HttpResponse& response, const Data& data,
                                  std::optional<Error>& error) const override;
    // The size of encoded image bytes; nullopt when they do not decode. They are decoded on the pixel
    // budget's queue while the calling thread waits, so never call it from a decode on that queue.
    static std::optional<HttpImage> decode(const Data& data);

private:
    ImageResponseSerializer();
};

// The first of its serializers that yields an object wins; the raw bytes when none does.
class CompoundResponseSerializer final : public HttpResponseSerializer {
public:
    static std::shared_ptr<CompoundResponseSerializer> create(
        std::vector<std::shared_ptr<HttpResponseSerializer>> serializers);
    ResponseObject responseObject(const HttpResponse& response, const Data& data,
                                  std::optional<Error>& error) const override;
    const std::vector<std::shared_ptr<HttpResponseSerializer>> serializers;

private:
    explicit CompoundResponseSerializer(std::vector<std::shared_ptr<HttpResponseSerializer>> s);
};

// --- Session manager -------------------------------------------------------------------------------

// Makes tasks against a base URL with its request serializer and decodes answers with its response
// serializer. Tasks start at once; exactly one of success and failure runs, on the completion queue.
// Dropping the manager does not cancel its tasks: they complete and call back as usual.
class HttpSessionManager : public std::enable_shared_from_this<HttpSessionManager> {
public:
    using TaskPtr = std::shared_ptr<HttpTask>;
    using Success = OnceCallback<void(const TaskPtr& task, const ResponseObject& object)>;
    // `task` is null when the request could not be built; `body` holds the answer's bytes, if any.
    using Failure = OnceCallback<void(const TaskPtr& task, const Error& error, const Data& body)>;
    using HeadSuccess = OnceCallback<void(const TaskPtr& task)>;
    using BodyBuilder = std::function<void(MultipartFormData&)>;

    // Default configuration: the shared cookie store and URL cache.
    static std::shared_ptr<HttpSessionManager> create(
        std::optional<Url> baseURL = std::nullopt,
        HttpSessionConfiguration configuration = HttpSessionConfiguration::defaultConfiguration());
    ~HttpSessionManager();

    const std::optional<Url>& baseURL() const { return baseURL_; }
    const std::shared_ptr<HttpSession>& session() const { return session_; }

    std::shared_ptr<HttpRequestSerializer> requestSerializer;
    std::shared_ptr<HttpResponseSerializer> responseSerializer;
    // Where success and failure run; the main queue when null.
    std::shared_ptr<DispatchQueue> completionQueue;

    TaskPtr dataTask(const std::string& method, const std::string& url, const Json& parameters,
                     Success success, Failure failure);
    TaskPtr GET(const std::string& url, const Json& parameters, Success success, Failure failure);
    TaskPtr HEAD(const std::string& url, const Json& parameters, HeadSuccess success, Failure failure);
    TaskPtr POST(const std::string& url, const Json& parameters, Success success, Failure failure);
    TaskPtr PUT(const std::string& url, const Json& parameters, Success success, Failure failure);
    TaskPtr DELETE(const std::string& url, const Json& parameters, Success success, Failure failure);
    // Multipart POST and PUT.
    TaskPtr POST(const std::string& url, const Json& parameters, const BodyBuilder& body, Success success,
                 Failure failure);
    TaskPtr PUT(const std::string& url, const Json& parameters, const BodyBuilder& body, Success success,
                Failure failure);

    void invalidateSessionCancelingTasks(bool cancelPendingTasks);

private:
    HttpSessionManager(std::optional<Url> baseURL, HttpSessionConfiguration configuration);
    TaskPtr start(std::optional<HttpRequest> request, const Error& buildError, Success success,
                  Failure failure);

    std::optional<Url> baseURL_;
    std::shared_ptr<HttpSession> session_;
};

}  // namespace plat
