#pragma once

#include <optional>
#include <string>

#include "platform/ui/ImageView.h"

// The placeholder of every radio picture.
inline constexpr const char* kVLMFMPlaceholderImage = "img_kessic_default";

// Shows the placeholder, then the picture at `address` through the image loader; a missing or broken
// address keeps the placeholder. A later request for the same view wins over an earlier one.
void vlm_fmLoadImage(plat::ImageView& view, const std::optional<std::string>& address);
