#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
// Credentials only go to hosts of a known portal family.
bool isPortalAddress(const std::optional<std::string>& url);
// Why credentials (a password or a token) may not be sent to `url`, as the end of a log line; nothing
// when they may: only https addresses of a known portal.
std::optional<std::string> credentialAddressProblem(const std::string& url);
// The address without its query, fragment or user information, for the log.
std::string addressForLog(const std::string& url);
// Runs `request` on `session` and hands its text (nothing after a transport error or an answer without
// text) to `done` on the session's queue. `what` names the step in the log; `failureWord` is how that
// dialect's log says a request failed.
void fetchWisprText(const std::shared_ptr<plat::HttpSession>& session,
                    std::optional<plat::HttpRequest> request, const char* what, const char* failureWord,
                    std::function<void(const std::optional<std::string>& text)> done);
