/*
 * Turns a road's traffic level, a river class text and an air-quality level into the colour shown
 * for it, with a fallback colour for every value outside the listed ones.
 */
#include "ui/city/VLMCityColors.h"

#include <utility>

#include "module/city/VLMAQIDataGetter.h"
#include "module/city/VLMTrafficDataGetter.h"
#include "ui/common/Palette.h"

plat::Color roadColor(const VLMTrafficInfo& info) {
    switch (info.level()) {
        case 0:
        case 1:
            return paletteGreenColor();
        case 2:
            return paletteOrangeColor();
        default:
            return paletteThemeRedColor();
    }
}

plat::Color qualityTextColor(const std::optional<std::string>& quality) {
    const std::pair<const char*, plat::Color> kClasses[] = {
        {"Ⅰ类", paletteBlueColor()},     {"Ⅱ类", paletteGreenColor()}, {"Ⅲ类", paletteOrangeColor()},
        {"Ⅳ类", paletteThemeRedColor()}, {"Ⅴ类", paletteSlateColor()}, {"劣Ⅴ类", paletteBlackColor()}};
    // Compared whole, so a class spelled with Latin letters ("II类") does not match and takes the
    // fallback colour.
    if (quality)
        for (const auto& [text, colour] : kClasses)
            if (*quality == text) return colour;
    return paletteLightTextColor();
}

plat::Color color(const VLMAQIInfo& info) {
    switch (info.level()) {
        case 0:
            return paletteGreenColor();
        case 1:
            return paletteAmberColor();
        case 2:
            return paletteOrangeColor();
        case 3:
            return paletteLightRedColor();
        case 4:
            return plat::Color::rgb(99, 59, 219);
        // Reached by level 5 and by any other value outside 0 to 4.
        default:
            return plat::Color::rgb(60, 41, 170);
    }
}
