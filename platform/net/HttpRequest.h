#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Data.h"
#include "platform/core/Error.h"
#include "platform/core/Time.h"
#include "platform/net/Url.h"

namespace plat {

// Header fields in the order they were set; names compare without regard to case.
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    // The first value of the field, if present.
    std::optional<std::string> value(std::string_view name) const;
    bool contains(std::string_view name) const { return value(name).has_value(); }
    // Replaces every field of that name with one; nullopt removes them.
    void set(std::string_view name, std::optional<std::string> value);
    // Adds a field, keeping those of the same name (Set-Cookie).
    void add(std::string name, std::string value);
    void remove(std::string_view name);
    std::vector<std::string> values(std::string_view name) const;
    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }

private:
    std::vector<Field> fields_;
};

// The URL-request cache policies the system uses.
enum class CachePolicy {
    UseProtocolCachePolicy = 0,        // fresh stored answers, else load (revalidating)
    ReloadIgnoringLocalCacheData = 1,  // always load; the answer is still stored
    ReturnCacheDataElseLoad = 2,       // any stored answer, else load
    ReturnCacheDataDontLoad = 3,       // any stored answer, else fail at once, never load
};
// 0-3 to the policy; any other number gives UseProtocolCachePolicy.
CachePolicy cachePolicyFromCode(long code);

struct HttpRequest {
    Url url;
    std::string method = "GET";
    HttpHeaders headers;
    Data body;
    Seconds timeoutInterval{60.0};
    CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;
    // Cookies of the session's store are sent and Set-Cookie answers stored (when the session has a store).
    bool httpShouldHandleCookies = true;
    // The most the answer's body may hold, for the one request that asks for a file larger than its
    // kind may be; unset: the limit of its kind.
    std::optional<std::size_t> answerLimit;

    HttpRequest() = default;
    explicit HttpRequest(Url u) : url(std::move(u)) {}
};

struct HttpResponse {
    Url url;
    int statusCode = 0;
    HttpHeaders headers;

    std::optional<std::string> header(std::string_view name) const { return headers.value(name); }
    // The media type of Content-Type, lower case, without parameters ("" when absent).
    std::string mimeType() const;
    // The charset parameter of Content-Type, lower case, without quotes; nullopt when absent.
    std::optional<std::string> textEncodingName() const;
};

// Errors of the transport, in the domain kUrlErrorDomain. Every one of them means "no usable answer".
inline constexpr const char* kUrlErrorDomain = "plat.url";
enum UrlErrorCode : long {
    kUrlErrorUnknown = -1,
    kUrlErrorCancelled = -999,
    kUrlErrorBadURL = -1000,
    kUrlErrorTimedOut = -1001,
    kUrlErrorUnsupportedURL = -1002,
    kUrlErrorCannotFindHost = -1003,
    kUrlErrorCannotConnectToHost = -1004,
    kUrlErrorNetworkConnectionLost = -1005,
    kUrlErrorHTTPTooManyRedirects = -1007,
    kUrlErrorResourceUnavailable = -1008,  // cache-only request with nothing stored
    kUrlErrorBadServerResponse = -1011,
    kUrlErrorSecureConnectionRequired = -1022,  // a redirect refused: to plain http, or credentials elsewhere
    kUrlErrorDataLengthExceedsMaximum = -1103,  // an answer larger than its kind may be
    kUrlErrorSecureConnectionFailed = -1200,
    kUrlErrorServerCertificateUntrusted = -1202,
};
Error makeUrlError(long code, std::string reason);

// The largest body an answer of this media type may have, a little above the largest real one (JSON
// feeds of kilobytes, web pages of a megabyte or two, photographs): a request fails beyond it instead
// of holding an endless body in memory. A request that asks for a larger file names its own limit.
inline constexpr std::size_t kMaxTextAnswerBytes = 4u << 20;    // JSON, XML, HTML and other text
inline constexpr std::size_t kMaxImageAnswerBytes = 16u << 20;  // image/*
inline constexpr std::size_t kMaxOtherAnswerBytes = 8u << 20;   // files and anything else
// The most the answers in flight of every session hold at once, arriving or waiting for their
// completion, and the most those of one host hold: past either, reading waits until room frees.
inline constexpr std::size_t kMaxAnswerBytesInFlight = 32u << 20;
inline constexpr std::size_t kMaxAnswerBytesInFlightPerHost = kMaxAnswerBytesInFlight / 2;
// What one answer read by a delegate may have waiting on the delegate's queue before it pauses.
inline constexpr std::size_t kMaxUndeliveredAnswerBytes = 1u << 20;
// The largest body of each kind of answer; the defaults are the limits above.
struct AnswerLimits {
    std::size_t text = kMaxTextAnswerBytes;
    std::size_t image = kMaxImageAnswerBytes;
    std::size_t other = kMaxOtherAnswerBytes;
    std::size_t forMimeType(std::string_view mimeType) const;
};
std::size_t maximumAnswerBytes(std::string_view mimeType);

}  // namespace plat
