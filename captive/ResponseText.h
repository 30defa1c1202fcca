#pragma once

#include <optional>
#include <string>

#include "platform/core/Data.h"
#include "platform/net/HttpRequest.h"

// A portal's answer as UTF-8 text: decoded by the charset its Content-Type declares when this system
// knows that charset, as UTF-8 otherwise. Nothing for an empty body or bytes that do not decode.
std::optional<std::string> stringFromResponseData(const plat::Data& body,
                                                  const std::optional<plat::HttpResponse>& response);
