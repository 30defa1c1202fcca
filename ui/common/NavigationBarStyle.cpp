/*
 * Writes the application's look into the shared navigation bar appearance, so it has to run before
 * the bars it should affect are made. The red comes from an image, so changing a palette red does
 * not recolour the bars.
 */
#include "ui/common/NavigationBarStyle.h"

#include "platform/graphics/Image.h"
#include "platform/ui/NavigationBar.h"
#include "ui/common/Palette.h"

void vlm_styleNavigationBars() {
    auto& look = plat::NavigationBar::appearance();
    look.backgroundImage = plat::Image::named("btn_red_normal");
    look.barStyle = plat::BarStyle::Default;
    look.translucent = false;
    // The arrow sits a little higher than its pixels would put it.
    const auto back = plat::Image::named("icon_nav_back")->imageWithAlignmentRectInsets({0, 0, -3, 0});
    look.backIndicatorImage = back;
    look.backIndicatorTransitionMaskImage = back;
    look.shadowImage = plat::ImagePtr{};
    look.tintColor = paletteWhiteColor();
    look.titleColor = paletteWhiteColor();
}
