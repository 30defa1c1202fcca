/*
 * Computes the banner height: a screen 480 high gives 0.4 * 480 = 192, and from 550 up the cap of
 * 220 holds.
 */
#include "ui/common/VLMCardGridPage.h"

#include <algorithm>

#include "platform/graphics/Screen.h"

double vlm_cardGridBannerHeight(double screenHeight, double factor) {
    constexpr double kMaxHeight = 220;
    return std::min(factor * screenHeight, kMaxHeight);
}

double vlm_cardGridBannerHeight() {
    return vlm_cardGridBannerHeight(plat::Screen::bounds().height());
}
