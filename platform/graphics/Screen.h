#pragma once

#include "platform/core/SharedInstance.h"
#include "platform/graphics/Geometry.h"

namespace plat {

// The one screen, at scale 2: 375 x 667 points unless a test or a render of another device sets its
// size (which lasts until the singletons are reset). Read the size through bounds(): the constants
// are only the default.
struct Screen {
    static constexpr double kWidth = 375, kHeight = 667, kScale = 2;
    static Rect bounds() {
        const Size size = sharedInstance<Current>().size;
        return {0, 0, size.width, size.height};
    }
    static void setSize(Size size) { sharedInstance<Current>().size = size; }
    static double scale() { return kScale; }

private:
    struct Current {
        Size size{kWidth, kHeight};
    };
};

}  // namespace plat
