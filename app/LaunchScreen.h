#pragma once

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

// The launch screen shown while the splash advertisement is awaited: the launch picture when the
// resources have one, else the product's name on the theme red.
std::shared_ptr<plat::View> loadLaunchScreen(const plat::Rect& bounds);
