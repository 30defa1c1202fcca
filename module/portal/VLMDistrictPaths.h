#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Url.h"

// Server identifiers become path segments of picture addresses: they are percent-encoded, and "."
// and ".." are written encoded so that resolving the path cannot climb out of it.
std::string vlm_pathSegment(std::string_view identifier);

// The absolute address of a web-service path on the plain base URL; nothing when it does not resolve.
std::optional<plat::Url> vlm_plainURL(const std::string& path);
