#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "module/common/PortalAddress.h"
#include "platform/core/Callback.h"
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
// Runs `request` on `session` and hands its text (nothing after a transport error or an answer without
// text) to `done` on the session's queue. `what` names the step in the log; `failureWord` is how that
// dialect's log says a request failed.
void fetchWisprText(const std::shared_ptr<plat::HttpSession>& session,
                    std::optional<plat::HttpRequest> request, const char* what, const char* failureWord,
                    plat::OnceCallback<void(const std::optional<std::string>& text)> done);

// `callback` as a callback that runs on the main loop, with copies of the values it was called with:
// the clients read replies on their session's queue and answer on the main loop. An empty callback
// gives one that does nothing.
template <class... Args>
plat::OnceCallback<void(Args...)> deliveredOnMainLoop(plat::OnceCallback<void(Args...)> callback) {
    return [callback = std::move(callback)](Args... args) mutable {
        plat::dispatchMain(plat::bindOnce(std::move(callback), std::decay_t<Args>(args)...));
    };
}
