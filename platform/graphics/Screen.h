#pragma once

#include "platform/graphics/Geometry.h"

namespace plat {

// The one screen: 375 x 667 points at scale 2.
struct Screen {
    static constexpr double kWidth = 375, kHeight = 667, kScale = 2;
    static Rect bounds() { return {0, 0, kWidth, kHeight}; }
    static double scale() { return kScale; }
};

}  // namespace plat
