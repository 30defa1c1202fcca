/*
 * Turns a method, an address and JSON parameters into a request, runs it as a session task and
 * hands the decoded answer or an Error to a callback on the completion queue. The verb methods all
 * go through the request serializer to start(), which also takes a request that could not be
 * built, so that failure too arrives by callback. Answers are decoded inside the task's
 * completion, before the hop to the completion queue. A response serializer may yield an object
 * and an error together; the error then decides which callback runs.
 */
#include "platform/net/HttpClient.h"

#include <cerrno>
#include <future>
#include <random>

#include "platform/core/BuildInfo.h"
#include "platform/core/JsonDepth.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/net/ImageLoader.h"

namespace plat {
namespace {

// The comparison is exact and case-sensitive: "get" in lower case would have its parameters put in
// the body.
bool takesParametersInUri(const std::string& method) {
    return method == "GET" || method == "HEAD" || method == "DELETE";
}

// Quotes and line breaks in a part's name would end the header early.
std::string headerSafe(const std::string& text) {
    // A name such as a"b becomes a%22b. A percent sign passes unchanged, so the escaping cannot be
    // reversed with certainty.
    std::string out;
    for (char c : text) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

// Two draws printed as eight hex digits each make 9 + 16 characters, which with the terminator fit
// the 40 bytes. Parts are not searched for the boundary; its randomness is what keeps it from
// turning up inside one.
std::string randomBoundary() {
    std::random_device rd;
    char buf[40];
    std::snprintf(buf, sizeof buf, "Boundary+%08X%08X", rd(), rd());
    return buf;
}

// glibc's short name is the executable's name without its directory, so a program "demo" at
// version 1.2 sends "demo/1.2 (Linux)".
std::string defaultUserAgent() {
    return std::string(program_invocation_short_name) + "/" + buildinfo::shortVersion() + " (Linux)";
}

Error responseError(long code, std::string reason) {
    return Error{kHttpResponseErrorDomain, code, std::move(reason)};
}

}  // namespace

// --- Multipart ---------------------------------------------------------------------------------------

MultipartFormData::MultipartFormData(std::string boundary) : boundary_(std::move(boundary)) {}

void MultipartFormData::appendPart(const Data& data, const std::string& name, const std::string& fileName,
                                   const std::string& mimeType) {
    // Each part opens with its delimiter line and closes with a line break, so parts_ ends at the
    // start of a line and the next delimiter can follow directly.
    parts_ += "--" + boundary_ + "\r\n";
    parts_ += "Content-Disposition: form-data; name=\"" + headerSafe(name) + "\"; filename=\"" +
              headerSafe(fileName) + "\"\r\n";
    // The doubled line break leaves the blank line that separates a part's headers from its bytes.
    parts_ += "Content-Type: " + headerSafe(mimeType) + "\r\n\r\n";
    parts_ += data;
    parts_ += "\r\n";
}

void MultipartFormData::appendPart(const Data& data, const std::string& name) {
    parts_ += "--" + boundary_ + "\r\n";
    // Without a filename or a Content-Type the receiver reads this part as an ordinary form field.
    parts_ += "Content-Disposition: form-data; name=\"" + headerSafe(name) + "\"\r\n\r\n";
    parts_ += data;
    parts_ += "\r\n";
}

// Leaves parts_ without its closing delimiter, so parts can still be added and body() called
// again. With boundary B and no parts the result is just "--B--" and a line break.
Data MultipartFormData::body() const {
    return parts_ + "--" + boundary_ + "--\r\n";
}

// --- Request serializers -----------------------------------------------------------------------------

HttpRequestSerializer::HttpRequestSerializer() {
    // Set as an ordinary header, so setValue can replace it or, with nullopt, remove it.
    headers.set("User-Agent", defaultUserAgent());
}

std::shared_ptr<HttpRequestSerializer> HttpRequestSerializer::create() {
    // Plain new, because make_shared cannot reach a protected constructor.
    return std::shared_ptr<HttpRequestSerializer>(new HttpRequestSerializer());
}

std::shared_ptr<JsonRequestSerializer> JsonRequestSerializer::create() {
    return std::shared_ptr<JsonRequestSerializer>(new JsonRequestSerializer());
}

std::optional<HttpRequest> HttpRequestSerializer::requestWithMethod(const std::string& method,
                                                                    const std::string& url,
                                                                    const Json& parameters,
                                                                    const std::optional<Url>& base,
                                                                    Error* error) const {
    auto address = base ? Url::resolve(url, *base) : Url::parse(url);
    // An empty method is refused along with a bad address. A caller that passed no error pointer
    // learns of either only from the nullopt.
    if (!address || method.empty()) {
        if (error)
            *error = Error{kHttpRequestErrorDomain, -1000, "cannot build a request for \"" + url + "\""};
        return std::nullopt;
    }
    // The settings are copied into the request, so later changes to the serializer affect only
    // requests built after them.
    HttpRequest request(*address);
    request.method = method;
    request.headers = headers;
    request.timeoutInterval = timeoutInterval;
    request.cachePolicy = cachePolicy;
    request.httpShouldHandleCookies = httpShouldHandleCookies;
    request.answerLimit = answerLimit;
    // Null means no parameters at all, and multipartFormRequest relies on it to get a request
    // without a body. An empty object is not null: for a POST it still reaches encodeBody, where
    // the JSON serializer writes "{}".
    if (parameters.is_null()) return request;
    if (takesParametersInUri(method)) {
        const std::string query = Url::queryString(parameters);
        if (!query.empty()) {
            // Parameters are added to a query the address already has: "a=1" and "b=2" give
            // "a=1&b=2". An address ending in a bare "?" has an empty query, so the new one stands
            // alone without a leading "&".
            const std::string joined = request.url.hasQuery() && !request.url.query().empty()
                                           ? request.url.query() + "&" + query
                                           : query;
            request.url = request.url.withQuery(joined);
        }
        return request;
    }
    encodeBody(request, parameters);
    return request;
}

// A Content-Type already among the headers is kept, but it does not change the encoding: the body
// is a form either way.
void HttpRequestSerializer::encodeBody(HttpRequest& request, const Json& parameters) const {
    if (!request.headers.contains("Content-Type"))
        request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    request.body = Url::queryString(parameters);
}

void JsonRequestSerializer::encodeBody(HttpRequest& request, const Json& parameters) const {
    if (!request.headers.contains("Content-Type")) request.headers.set("Content-Type", "application/json");
    // Compact output with non-ASCII text left as UTF-8. The replace handler turns invalid UTF-8
    // into U+FFFD, where the default handler would throw out of the request call.
    request.body = parameters.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<HttpRequest> HttpRequestSerializer::multipartFormRequest(
    const std::string& method, const std::string& url, const Json& parameters,
    const std::function<void(MultipartFormData&)>& constructBody, const std::optional<Url>& base,
    Error* error) const {
    // The parameters are held back here, or they would land in the query or in an encoded body;
    // they become form fields below whatever the method is.
    auto request = requestWithMethod(method, url, Json(), base, error);
    if (!request) return std::nullopt;
    MultipartFormData form(randomBoundary());
    // A key without a value becomes a field with empty content.
    for (const auto& [key, value] : Url::queryPairs(parameters)) form.appendPart(value.value_or(""), key);
    if (constructBody) constructBody(form);
    // Replaces any Content-Type from the serializer's headers, since the receiver can split the
    // body only with this form's boundary. The body is taken after constructBody has run, so that
    // its parts are included.
    request->headers.set("Content-Type", form.contentType());
    request->body = form.body();
    return request;
}

// --- Response serializers ----------------------------------------------------------------------------

std::shared_ptr<HttpResponseSerializer> HttpResponseSerializer::create() {
    return std::shared_ptr<HttpResponseSerializer>(new HttpResponseSerializer());
}

// The content type is tested before the status, so a 500 answer with an HTML page reports
// CannotDecode, not BadStatus, when HTML is not accepted. The JSON and image serializers depend on
// that difference: they stop at the first code and still decode after the second.
bool HttpResponseSerializer::validateResponse(const HttpResponse& response, const Data& data,
                                              std::optional<Error>& error) const {
    const std::string type = response.mimeType();
    // An answer with neither a type nor a body passes, as a 204 usually has nothing to describe.
    if (acceptableContentTypes && !(type.empty() && data.empty()) && !acceptableContentTypes->count(type)) {
        error = responseError(kHttpResponseErrorCannotDecode,
                              "Request failed: unacceptable content-type: " + (type.empty() ? "none" : type));
        return false;
    }
    // Both limits are inclusive: by default 299 passes and 300 fails.
    if (response.statusCode < minimumAcceptableStatus || response.statusCode > maximumAcceptableStatus) {
        error = responseError(kHttpResponseErrorBadStatus,
                              "Request failed: status " + std::to_string(response.statusCode));
        return false;
    }
    return true;
}

ResponseObject HttpResponseSerializer::responseObject(const HttpResponse& response, const Data& data,
                                                      std::optional<Error>& error) const {
    // The verdict travels in error alone; the bytes are returned even when validation fails. Empty
    // bytes still count as an object for hasObject.
    validateResponse(response, data, error);
    return data;
}

JsonResponseSerializer::JsonResponseSerializer() {
    acceptableContentTypes = std::set<std::string>{"application/json", "text/json", "text/javascript"};
}

std::shared_ptr<JsonResponseSerializer> JsonResponseSerializer::create() {
    return std::shared_ptr<JsonResponseSerializer>(new JsonResponseSerializer());
}

ResponseObject JsonResponseSerializer::responseObject(const HttpResponse& response, const Data& data,
                                                      std::optional<Error>& error) const {
    // Only a refused content type ends here. A 400 with a JSON body goes on, so the caller gets
    // the parsed value beside the status error.
    if (!validateResponse(response, data, error) && error && error->code == kHttpResponseErrorCannotDecode)
        return {};
    // An empty body, or exactly one space, yields no object and adds no error, so with a good
    // status it counts as success.
    if (data.empty() || data == " ") return {};
    bool withinLimits = true;
    Json value = parseJsonWithin(data, &withinLimits);  // invalid UTF-8 fails the parse too
    if (!withinLimits) {
        // A status error set earlier is kept: a 500 with a broken body is reported as the 500.
        if (!error)
            error = responseError(kHttpResponseErrorCannotDecode,
                                  "the JSON text nests too deeply or holds too many values");
        return {};
    }
    if (value.is_discarded()) {
        if (!error) error = responseError(kHttpResponseErrorCannotDecode, "the JSON text does not parse");
        return {};
    }
    return value;
}

ImageResponseSerializer::ImageResponseSerializer() {
    acceptableContentTypes = std::set<std::string>{
        "image/tiff",   "image/jpeg", "image/gif",   "image/png",       "image/ico",
        "image/x-icon", "image/bmp",  "image/x-bmp", "image/x-xbitmap", "image/x-win-bitmap"};
}

std::shared_ptr<ImageResponseSerializer> ImageResponseSerializer::create() {
    return std::shared_ptr<ImageResponseSerializer>(new ImageResponseSerializer());
}

std::optional<HttpImage> ImageResponseSerializer::decode(const Data& data) {
    // The head alone can be intact while the pixels are not: decode them once to be sure. A picture
    // larger than the image loader keeps, or than the pixel budget has room for, is no answer either.
    // Kept at one pixel: only whether it decodes matters here. Decoded on the pixel budget's queue,
    // as every picture from outside is, so that answers arriving together decode one at a time; a
    // decode the exit drops is no answer.
    const auto size = declaredImageSize(data);
    // Bytes without a readable image head are turned away before anything is queued.
    if (!size) return std::nullopt;
    // The promise lives in the decode alone: a decode dropped unrun breaks it and ends the wait.
    auto decodes = std::make_shared<std::promise<bool>>();
    // The future must be taken before the promise moves into the closure, which leaves this
    // pointer null.
    auto decoded = decodes->get_future();
    // Capturing data by reference works because this thread stays in get() until the decode has
    // run or been dropped.
    PixelBudget::decode([decodes = std::move(decodes), &data] {
        decodes->set_value(
            decodeImageWithinBudget(data, ImageLoader::kMaxPixels, PixelSize{1, 1}).has_value());
    });
    bool fits = false;
    try {
        // A dropped decode surfaces here as a broken promise, and fits keeps its false.
        fits = decoded.get();
    } catch (const std::future_error&) {
    }
    if (!fits) return std::nullopt;
    // The dimensions are those the head declares, because the trial decode was kept at one pixel.
    return HttpImage{data, size->width, size->height};
}

ResponseObject ImageResponseSerializer::responseObject(const HttpResponse& response, const Data& data,
                                                       std::optional<Error>& error) const {
    if (!validateResponse(response, data, error) && error && error->code == kHttpResponseErrorCannotDecode)
        return {};
    auto image = decode(data);
    // No object, with error left as validation set it; inside a compound serializer this passes
    // the answer on to the next one.
    if (!image) return {};
    return *image;
}

CompoundResponseSerializer::CompoundResponseSerializer(std::vector<std::shared_ptr<HttpResponseSerializer>> s)
    : serializers(std::move(s)) {}

std::shared_ptr<CompoundResponseSerializer> CompoundResponseSerializer::create(
    std::vector<std::shared_ptr<HttpResponseSerializer>> serializers) {
    return std::shared_ptr<CompoundResponseSerializer>(
        new CompoundResponseSerializer(std::move(serializers)));
}

// Order matters: a plain HttpResponseSerializer yields an object for every answer, so entries
// after it are not reached. With JSON before image, a PNG is refused by the first for its type and
// then taken by the second, and the first one's error is discarded.
ResponseObject CompoundResponseSerializer::responseObject(const HttpResponse& response, const Data& data,
                                                          std::optional<Error>& error) const {
    for (const auto& serializer : serializers) {
        if (!serializer) continue;
        // A fresh error for each attempt keeps one serializer's refusal out of another's result.
        std::optional<Error> own;
        ResponseObject object = serializer->responseObject(response, data, own);
        if (hasObject(object)) {
            // The winner's error goes out with its object, so a bad status is still reported
            // although the body decoded.
            error = own;
            return object;
        }
    }
    // This fallback validates against the compound's own status range and content types, which by
    // default accept any type.
    return HttpResponseSerializer::responseObject(response, data, error);
}

// --- Session manager ---------------------------------------------------------------------------------

std::shared_ptr<HttpSessionManager> HttpSessionManager::create(std::optional<Url> baseURL,
                                                               HttpSessionConfiguration configuration) {
    return std::shared_ptr<HttpSessionManager>(
        new HttpSessionManager(std::move(baseURL), std::move(configuration)));
}

HttpSessionManager::HttpSessionManager(std::optional<Url> baseURL, HttpSessionConfiguration configuration)
    : requestSerializer(HttpRequestSerializer::create()),
      responseSerializer(JsonResponseSerializer::create()),
      session_(HttpSession::create(std::move(configuration), nullptr, DispatchQueue::global())) {
    // A base without a trailing slash would lose its last segment in resolution.
    if (baseURL && baseURL->isValid() && (baseURL->path().empty() || baseURL->path().back() != '/'))
        baseURL = Url::resolve(baseURL->path().substr(baseURL->path().rfind('/') + 1) + "/", *baseURL);
    // For a base path /api/v1 the step above resolves "v1/" and gives /api/v1/, so "users" later
    // lands at /api/v1/users and not /api/users. With an empty path rfind finds nothing, npos + 1
    // wraps to 0, and "/" is resolved.
    baseURL_ = std::move(baseURL);
}

HttpSessionManager::~HttpSessionManager() = default;

HttpSessionManager::TaskPtr HttpSessionManager::start(std::optional<HttpRequest> request,
                                                      const Error& buildError, Success success,
                                                      Failure failure) {
    // Queue and serializer are read once, here. Changing them on the manager later does not touch
    // a running task, and the completion needs no pointer back to the manager.
    auto queue = completionQueue ? completionQueue : DispatchQueue::mainQueue();
    if (!request) {
        // Posted to the queue like other outcomes, so a build failure comes by the same route as a
        // network one and not as a direct call from here.
        if (failure) queue->async(bindOnce(std::move(failure), TaskPtr(), buildError, Data()));
        return nullptr;
    }
    auto serializer = responseSerializer;
    // Weak: the task owns this completion, and a task dropped unfinished (a shut-down network, a reset
    // loop) must free it along with the callbacks it holds. The task is alive while its completion runs.
    auto holder = std::make_shared<std::weak_ptr<HttpTask>>();
    auto task = session_->dataTask(
        std::move(*request),
        [holder, serializer, queue, success = std::move(success), failure = std::move(failure)](
            const Data& body, const std::optional<HttpResponse>& response,
            const std::optional<Error>& transportError) mutable {
            TaskPtr task = holder->lock();
            std::optional<Error> error = transportError;
            ResponseObject object;
            // A transport error skips decoding. Without a response or a serializer the object
            // stays empty, and with no error that still counts as success.
            if (!error && response && serializer) object = serializer->responseObject(*response, body, error);
            if (error) {
                // Any error wins over a decoded object: failure receives the raw body, and a
                // parsed 400 answer is dropped. The callbacks are single-use, so they are moved
                // out, which is why the lambda is mutable.
                if (failure) queue->async(bindOnce(std::move(failure), task, *error, body));
            } else if (success) {
                queue->async(bindOnce(std::move(success), task, std::move(object)));
            }
        });
    *holder = task;
    // The task starts only after holder is filled; a completion running before that would hand its
    // callback a null task.
    task->resume();
    return task;
}

HttpSessionManager::TaskPtr HttpSessionManager::dataTask(const std::string& method, const std::string& url,
                                                         const Json& parameters, Success success,
                                                         Failure failure) {
    // start() reads this only when no request was built. requestSerializer must not be null here,
    // while a null responseSerializer is tolerated.
    Error error;
    auto request = requestSerializer->requestWithMethod(method, url, parameters, baseURL_, &error);
    return start(std::move(request), error, std::move(success), std::move(failure));
}

HttpSessionManager::TaskPtr HttpSessionManager::GET(const std::string& url, const Json& parameters,
                                                    Success success, Failure failure) {
    return dataTask("GET", url, parameters, std::move(success), std::move(failure));
}

HttpSessionManager::TaskPtr HttpSessionManager::HEAD(const std::string& url, const Json& parameters,
                                                     HeadSuccess success, Failure failure) {
    // The adapter is made only for a real callback, so start() can still see that none was given.
    // The answer is validated as usual: with the default JSON serializer a HEAD answer typed
    // text/html fails, although it has no body.
    Success adapter;
    if (success)
        adapter = [success = std::move(success)](const TaskPtr& task, const ResponseObject&) mutable {
            std::move(success)(task);
        };
    return dataTask("HEAD", url, parameters, std::move(adapter), std::move(failure));
}

// The request serializer decides the body's format; null parameters send no body.
HttpSessionManager::TaskPtr HttpSessionManager::POST(const std::string& url, const Json& parameters,
                                                     Success success, Failure failure) {
    return dataTask("POST", url, parameters, std::move(success), std::move(failure));
}

HttpSessionManager::TaskPtr HttpSessionManager::PUT(const std::string& url, const Json& parameters,
                                                    Success success, Failure failure) {
    return dataTask("PUT", url, parameters, std::move(success), std::move(failure));
}

// Parameters travel in the address here, even with a JSON request serializer.
HttpSessionManager::TaskPtr HttpSessionManager::DELETE(const std::string& url, const Json& parameters,
                                                       Success success, Failure failure) {
    return dataTask("DELETE", url, parameters, std::move(success), std::move(failure));
}

// The body builder runs inside this call, before the task exists, so it may use the caller's
// locals by reference. The parameters come before its parts in the body.
HttpSessionManager::TaskPtr HttpSessionManager::POST(const std::string& url, const Json& parameters,
                                                     const BodyBuilder& body, Success success,
                                                     Failure failure) {
    Error error;
    auto request = requestSerializer->multipartFormRequest("POST", url, parameters, body, baseURL_, &error);
    return start(std::move(request), error, std::move(success), std::move(failure));
}

HttpSessionManager::TaskPtr HttpSessionManager::PUT(const std::string& url, const Json& parameters,
                                                    const BodyBuilder& body, Success success,
                                                    Failure failure) {
    // Filled only when the address fails to resolve; start() then passes it to failure with a null
    // task.
    Error error;
    auto request = requestSerializer->multipartFormRequest("PUT", url, parameters, body, baseURL_, &error);
    return start(std::move(request), error, std::move(success), std::move(failure));
}

// session_ is set only in the constructor, so the manager keeps the invalidated session for the
// rest of its life.
void HttpSessionManager::invalidateSessionCancelingTasks(bool cancelPendingTasks) {
    if (cancelPendingTasks)
        session_->invalidateAndCancel();
    else
        session_->finishTasksAndInvalidate();
}

}  // namespace plat
