/*
 * Builds a plain view tree, two centred labels on a coloured ground, laid out once from the given
 * bounds.
 */
#include "app/LaunchScreen.h"

#include "platform/ui/Label.h"
#include "ui/common/Palette.h"

std::shared_ptr<plat::View> loadLaunchScreen(const plat::Rect& bounds) {
    auto screen = std::make_shared<plat::View>(bounds);
    screen->setBackgroundColor(paletteThemeRedColor());
    auto name = std::make_shared<plat::Label>(plat::Rect{0, bounds.height() * 0.38, bounds.width(), 50});
    name->setText("Velmora");
    name->setFont(plat::Font::boldSystemFont(40));
    name->setTextColor(paletteWhiteColor());
    name->setTextAlignment(plat::TextAlignment::Center);
    screen->addSubview(name);
    // The name is 50 high, so an offset of 56 leaves a gap of 6: at a height of 600 it spans 228
    // to 278 and this line starts at 284.
    auto line = std::make_shared<plat::Label>(plat::Rect{0, bounds.height() * 0.38 + 56, bounds.width(), 24});
    line->setText("城市免费无线网络");
    line->setFont(plat::Font::systemFont(16));
    line->setTextColor(paletteWhiteColor().withAlpha(0.85));
    line->setTextAlignment(plat::TextAlignment::Center);
    screen->addSubview(line);
    return screen;
}
