#pragma once

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

// The launch screen shown while the splash advertisement is awaited: the product's name and line on
// the theme red, drawn rather than decoded from a full-screen picture, which would cost the launch
// its decoding.
std::shared_ptr<plat::View> loadLaunchScreen(const plat::Rect& bounds);
