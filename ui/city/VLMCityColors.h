#pragma once

#include <optional>
#include <string>

#include "platform/graphics/Color.h"

struct VLMTrafficInfo;
class VLMAQIInfo;

// The palette colours the city feeds' values stand for. The models live below the palette, so their
// colours are read here.

// Green up to level 1, orange at 2, red at 3.
plat::Color roadColor(const VLMTrafficInfo& info);
// The colour of a river class text ("Ⅰ类" ... "劣Ⅴ类"); the light text colour for any other.
plat::Color qualityTextColor(const std::optional<std::string>& quality);
// The colour of the row's air-quality level.
plat::Color color(const VLMAQIInfo& info);
