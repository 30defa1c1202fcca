#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Time.h"
#include "platform/net/HttpRequest.h"

// What both WISPr dialects share on the wire.

// A request that never answers from the cache. Nothing when the address is not absolute.
std::optional<plat::HttpRequest> makeWisprRequest(const std::string& url, const std::string& method,
                                                  plat::Seconds timeout);
// An application/x-www-form-urlencoded body, UTF-8, every value percent-encoded.
void setWisprFormBody(plat::HttpRequest& request, const std::vector<std::pair<std::string, std::string>>& fields);
// Credentials only go to hosts of a known portal family.
bool isPortalAddress(const std::optional<std::string>& url);
