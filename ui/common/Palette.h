#pragma once

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace plat {
class Button;
}

// The application's one colour palette: every screen takes its colours from here.
plat::Color paletteBorderGrayColor();
plat::Color paletteBackgroundGrayColor();
plat::Color paletteBlueColor();
plat::Color paletteOrangeColor();
plat::Color paletteYellowColor();
plat::Color paletteCreamColor();
plat::Color paletteAmberColor();
plat::Color paletteGreenColor();
// One unit greener than paletteGreenColor; the plate price chart keeps its own shade.
plat::Color paletteChartGreenColor();
plat::Color paletteThemeRedColor();
plat::Color paletteLightRedColor();
plat::Color paletteVioletColor();
plat::Color paletteIndigoColor();
plat::Color paletteDarkTextColor();
plat::Color paletteGrayTextColor();
plat::Color paletteLightTextColor();
plat::Color paletteLightGrayColor();
plat::Color paletteSlateColor();
plat::Color paletteWhiteColor();
plat::Color paletteBlackColor();
plat::Color paletteClearColor();
plat::Color paletteDarkSlateColor();

// A one-point image of the colour (a stretchable button background).
plat::ImagePtr imageWithColor(const plat::Color& color);
// An image of `size` points filled with the colour, at the screen's scale.
plat::ImagePtr imageWithColorAndSize(const plat::Color& color, plat::Size size);

// Button kinds of styleButtonWithKind.
enum VLMButtonKind : long {
    VLMButtonKindShort = 0,
    VLMButtonKindLong = 1,
    VLMButtonKindOrange = 2,
    VLMButtonKindBlue = 3,
    VLMButtonKindRed = 4,
};

// The shared look of filled action buttons. A kind outside 0...4 clears the background images but
// still gives the title colour, font and rounded corners.
void styleButtonWithKind(plat::Button& button, long kind);
