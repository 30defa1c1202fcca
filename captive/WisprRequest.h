#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "module/common/PortalAddress.h"
#include "platform/core/Callback.h"
#include "platform/core/Error.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Time.h"
#include "platform/net/HttpRequest.h"

namespace plat {
class HttpSession;
}

// What both WISPr dialects share on the wire.

// A request that never answers from the cache. Nothing when the address is not absolute.
std::optional<plat::HttpRequest> makeWisprRequest(const std::string& url, const std::string& method,
                                                  plat::Seconds timeout);
// An application/x-www-form-urlencoded body, UTF-8, every value percent-encoded.
void setWisprFormBody(plat::HttpRequest& request,
                      const std::vector<std::pair<std::string, std::string>>& fields);
// Why credentials (a password or a token) may not be sent to `address`, as the end of a log line;
// nothing when they may: only https addresses of a known portal.
std::optional<std::string> credentialAddressProblem(const PortalAddress& address);
// The address without its query, fragment or user information, for the log.
std::string addressForLog(const std::string& url);
// What a WISPr request brought back: the answer's text, or none with the error that stopped the request
// (no error when the answer had no text).
struct WisprReply {
    std::optional<std::string> text;
    std::optional<plat::Error> error;
};
// An error of a WISPr request as the end of a log line.
std::string describeWisprError(const plat::Error& error);
// Runs `request` on `session` and hands its reply to `done` on the session's queue; a request that
// could not be made fails with a bad-URL error. `what` names the step in the log.
void fetchWisprText(const std::shared_ptr<plat::HttpSession>& session,
                    std::optional<plat::HttpRequest> request, const char* what,
                    plat::OnceCallback<void(const WisprReply& reply)> done);

// `callback` as a callback that runs on the main loop, with copies of the values it was called with:
// the clients read replies on their session's queue and answer on the main loop. An empty callback
// gives one that does nothing.
template <class... Args>
plat::OnceCallback<void(Args...)> deliveredOnMainLoop(plat::OnceCallback<void(Args...)> callback) {
    return [callback = std::move(callback)](Args... args) mutable {
        plat::dispatchMain(plat::bindOnce(std::move(callback), std::decay_t<Args>(args)...));
    };
}
