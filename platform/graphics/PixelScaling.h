#pragma once

#include "platform/graphics/ImageBytes.h"

namespace plat {

// Scales decoded pixels down to within `box`, bilinear (they are less than twice its size, as the
// decoder leaves them after its whole-factor scaling). The new pixels are reserved in the pixel budget
// beside the old before they are made, when the image was decoded within it, and the old ones' room
// goes with them. False, the image unchanged, when the budget has no room for them.
bool fitWithin(DecodedImage& image, PixelSize box);

}  // namespace plat
