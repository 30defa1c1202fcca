#pragma once

#include <chrono>

#include "platform/core/RunLoop.h"
#include "platform/ui/MapTiles.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

namespace scenes {

// Draws the screen so that its maps ask for the tiles they show, and runs the loop until those came;
// a second pass for the tiles the first ones' frame still wanted.
inline bool loadMapTiles(plat::View& root) {
    for (int pass = 0; pass < 2; ++pass) {
        plat::renderView(root, 1);
        if (!plat::RunLoop::main().runUntil([] { return plat::MapTiles::shared().idle(); },
                                            std::chrono::seconds(30)))
            return false;
    }
    return true;
}

}  // namespace scenes
