#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// The view and its subviews as they show now, in an image of the view's bounds size at scale 1.
plat::ImagePtr convertViewToImage(plat::View& view);
