/*
 * Builds, sends and describes the requests that the WISPr clients share. A request from
 * makeWisprRequest may get a form body and then goes through fetchWisprText, which turns each
 * outcome into a WisprReply. That function takes an optional, so a request that could not be built
 * can be passed straight on. The remaining helpers decide whether an address may receive
 * credentials and shorten addresses and errors for the log.
 */
#include "captive/WisprRequest.h"

#include "captive/ResponseText.h"
#include "captive/VLMWifiDetector.h"
#include "platform/core/Log.h"
#include "platform/net/HttpSession.h"
#include "platform/net/Url.h"

std::optional<plat::HttpRequest> makeWisprRequest(const std::string& url, const std::string& method,
                                                  plat::Seconds timeout) {
    auto parsed = plat::Url::parse(url);
    if (!parsed) return std::nullopt;
    plat::HttpRequest request(*parsed);
    request.method = method;
    request.timeoutInterval = timeout;
    request.cachePolicy = plat::CachePolicy::ReloadIgnoringLocalCacheData;
    return request;
}

void setWisprFormBody(plat::HttpRequest& request,
                      const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // The fields a = 1 and b = 2 give "a=1&b=2". Names are written as they stand, so they must
        // need no encoding.
        if (!body.empty()) body += '&';
        body += name + "=" + plat::Url::encodeFormValue(value);
    }
    request.body = std::move(body);
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
}

std::optional<std::string> credentialAddressProblem(const PortalAddress& address) {
    if (!address.isKnownPortal()) return std::string("is not a known portal");
    // A portal address without a parsed URL is refused just as one without TLS is.
    if (!address.url() || !address.url()->isTls()) return addressForLog(address.text()) + " is not https";
    return std::nullopt;
}

std::string addressForLog(const std::string& url) {
    auto parsed = plat::Url::parse(url);
    // Text that does not parse cannot be cut into parts, so none of it is echoed: it might hold a
    // query.
    if (!parsed) return "(not an absolute address)";
    std::string text = parsed->scheme() + "://" + parsed->host();
    if (parsed->port()) text += ":" + std::to_string(*parsed->port());
    return text + parsed->path();
}

std::string describeWisprError(const plat::Error& error) {
    return fmt::format("{{domain: {}, code: {}, reason: {}}}", error.domain, error.code,
                       error.localizedFailureReason);
}

void fetchWisprText(const std::shared_ptr<plat::HttpSession>& session,
                    std::optional<plat::HttpRequest> request, const char* what,
                    plat::OnceCallback<void(const WisprReply& reply)> done) {
    if (!request) {
        // Posted to the session's queue, not called here, so `done` runs on the same queue as for
        // a real reply.
        session->delegateQueue()->async(plat::bindOnce(
            std::move(done), WisprReply{std::nullopt, plat::makeUrlError(plat::kUrlErrorBadURL,
                                                                         "the address is not absolute")}));
        return;
    }
    // The lambda keeps `what` as a bare pointer, so the text must outlive the request, as a string
    // literal does.
    session
        ->dataTask(std::move(*request),
                   [what, done = std::move(done)](const plat::Data& body,
                                                  const std::optional<plat::HttpResponse>& response,
                                                  const std::optional<plat::Error>& error) mutable {
                       // An error wins over any part of the body that came with it.
                       if (error) {
                           std::move(done)(WisprReply{std::nullopt, error});
                           return;
                       }
                       auto text = stringFromResponseData(body, response);
                       // A missing text is only logged: the reply then has neither text nor error,
                       // and `done` must expect that. The HTTP status is not tested here.
                       if (!text) LOG_INFO("{} - no response", what);
                       std::move(done)(WisprReply{text, std::nullopt});
                   })
        ->resume();
}
