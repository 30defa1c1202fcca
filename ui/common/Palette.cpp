/*
 * Holds the application's fixed colours and builds plain images and button styles from them. The
 * colour functions take no input and keep no state. styleButtonWithKind looks up a pair of image
 * names by kind, loads both as stretchable images and sets them on the button together with the
 * shared title and corner look.
 */
#include "ui/common/Palette.h"

#include <array>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

using plat::Color;

Color paletteBorderGrayColor() {
    return Color::rgb(209, 209, 209);
}
Color paletteBackgroundGrayColor() {
    return Color::rgb(238, 238, 238);
}
Color paletteBlueColor() {
    return Color::rgb(0, 149, 255);
}
Color paletteOrangeColor() {
    return Color::rgb(245, 130, 34);
}
// Also the colour of a full star in KPXStartView; one below full takes paletteLightTextColor.
Color paletteYellowColor() {
    return Color::rgb(254, 209, 48);
}
Color paletteCreamColor() {
    return Color::rgb(255, 247, 212);
}
Color paletteAmberColor() {
    return Color::rgb(245, 178, 34);
}
Color paletteGreenColor() {
    return Color::rgb(129, 186, 56);
}
Color paletteChartGreenColor() {
    return Color::rgb(129, 187, 56);
}
Color paletteThemeRedColor() {
    return Color::rgb(220, 84, 97);
}
Color paletteLightRedColor() {
    return Color::rgb(224, 92, 97);
}
Color paletteVioletColor() {
    return Color::rgb(143, 91, 213);
}
Color paletteIndigoColor() {
    return Color::rgb(99, 99, 219);
}
Color paletteDarkTextColor() {
    return Color::rgb(51, 51, 51);
}
Color paletteGrayTextColor() {
    return Color::rgb(102, 102, 102);
}
Color paletteLightTextColor() {
    return Color::rgb(153, 153, 153);
}
Color paletteLightGrayColor() {
    return Color::rgb(204, 204, 204);
}
Color paletteSlateColor() {
    return Color::rgb(101, 97, 120);
}
Color paletteWhiteColor() {
    return Color::whiteColor();
}
Color paletteBlackColor() {
    return Color::blackColor();
}
Color paletteClearColor() {
    return Color::clearColor();
}
Color paletteDarkSlateColor() {
    return Color::rgb(67, 66, 73);
}

plat::ImagePtr imageWithColor(const Color& color) {
    // One point is enough for a flat colour, since stretching it changes nothing.
    return imageWithColorAndSize(color, {1, 1});
}

plat::ImagePtr imageWithColorAndSize(const Color& color, plat::Size size) {
    return plat::Image::withColor(color, size, plat::Screen::scale());
}

namespace {

struct ButtonImages {
    const char* normal;
    const char* highlighted;
};

// Indexed directly by VLMButtonKind, so the order must match the enum: kind 3 picks the blue pair.
// A new kind needs its row at the same position.
constexpr std::array<ButtonImages, 5> kButtonImages{{
    {"btn_short_normal.png", "btn_short_highlighted.png"},
    {"btn_long_normal.png", "btn_long_highlighted.png"},
    {"btn_orange_normal.png", "btn_orange_highlighted.png"},
    {"btn_blue_normal.png", "btn_blue_highlighted.png"},
    {"btn_red_normal.png", "btn_red_highlighted.png"},
}};

// The outer 6 points on each side keep their size while the middle stretches, so corners are not
// distorted on wide buttons. A missing image gives null instead of being dereferenced.
plat::ImagePtr stretchable(const char* name) {
    auto image = plat::Image::named(name);
    return image ? image->resizableImage({6, 6, 6, 6}) : nullptr;
}

}  // namespace

void styleButtonWithKind(plat::Button& button, long kind) {
    button.setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
    plat::ImagePtr normal, highlighted;
    // The size is cast to long to keep the comparison signed; kind -1 fails the first test and
    // kind 5 the second, and both images then stay null.
    if (kind >= 0 && kind < static_cast<long>(kButtonImages.size())) {
        normal = stretchable(kButtonImages[kind].normal);
        highlighted = stretchable(kButtonImages[kind].highlighted);
    }
    // Both states are set even when null, so a button styled earlier loses its old images.
    button.setBackgroundImage(normal, plat::ControlStateNormal);
    button.setBackgroundImage(highlighted, plat::ControlStateHighlighted);
    button.titleLabel()->setFont(plat::Font::systemFont(14));
    // Clipping makes the background image follow the rounded corners.
    button.setClipsToBounds(true);
    button.layer()->cornerRadius = 3;
}
