#pragma once

#include <filesystem>
#include <vector>

#include "module/resources/VLMWiFiInfo.h"

// The yardstick of the hotspot file reader: a plain simdjson On-Demand walk of the same file into the
// same entries, with a parser kept across calls. It looks up the members it needs and skips the rest
// unchecked, as a walk that trusts its input would.
std::vector<VLMWiFiInfo> simdjsonWalkHotspotFile(const std::filesystem::path& path);
