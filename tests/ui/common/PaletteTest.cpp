/*
 * Compares palette colours, single-colour images and styled buttons with values written out here.
 * The colours are read through function pointers in a table, the images by their size and one
 * sampled pixel, and the buttons by the names of the background images each kind brings. The
 * expected values are literals, so changing a colour or an image name in the palette means
 * changing its row here as well.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "tests/support/PlatformFixture.h"
#include "ui/common/Palette.h"

namespace {

using plat::Color;

// Holds the function, not its result, so the colour is fetched inside the loop, where the trace
// already names the entry.
struct PaletteCase {
    const char* name;
    Color (*function)();
    Color expected;
};

TEST(PaletteTest, EveryEntryHasItsOpaqueValue) {
    const std::vector<PaletteCase> cases = {
        {"borderGray", paletteBorderGrayColor, Color::rgb(209, 209, 209)},
        {"backgroundGray", paletteBackgroundGrayColor, Color::rgb(238, 238, 238)},
        {"blue", paletteBlueColor, Color::rgb(0, 149, 255)},
        {"orange", paletteOrangeColor, Color::rgb(245, 130, 34)},
        {"yellow", paletteYellowColor, Color::rgb(254, 209, 48)},
        {"cream", paletteCreamColor, Color::rgb(255, 247, 212)},
        {"amber", paletteAmberColor, Color::rgb(245, 178, 34)},
        {"green", paletteGreenColor, Color::rgb(129, 186, 56)},
        {"chartGreen", paletteChartGreenColor, Color::rgb(129, 187, 56)},
        {"themeRed", paletteThemeRedColor, Color::rgb(220, 84, 97)},
        {"lightRed", paletteLightRedColor, Color::rgb(224, 92, 97)},
        {"violet", paletteVioletColor, Color::rgb(143, 91, 213)},
        {"indigo", paletteIndigoColor, Color::rgb(99, 99, 219)},
        {"darkText", paletteDarkTextColor, Color::rgb(51, 51, 51)},
        {"grayText", paletteGrayTextColor, Color::rgb(102, 102, 102)},
        {"lightText", paletteLightTextColor, Color::rgb(153, 153, 153)},
        {"lightGray", paletteLightGrayColor, Color::rgb(204, 204, 204)},
        {"slate", paletteSlateColor, Color::rgb(101, 97, 120)},
        {"white", paletteWhiteColor, Color::whiteColor()},
        {"black", paletteBlackColor, Color::blackColor()},
        {"clear", paletteClearColor, Color::clearColor()},
        {"darkSlate", paletteDarkSlateColor, Color::rgb(67, 66, 73)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.function(), c.expected);
    }
    // The two greens differ by a single step, 186 against 187 in the green channel, and must not
    // be merged as duplicates.
    EXPECT_NE(paletteGreenColor(), paletteChartGreenColor());
}

TEST(PaletteTest, ColourImagesHaveThePointSizeAtScreenScale) {
    auto one = imageWithColor(paletteThemeRedColor());
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), (plat::Size{1, 1}));
    // One point is two pixels wide here, so the image is made for a screen scale of 2.
    EXPECT_EQ(one->pixelWidth(), 2);
    auto wide = imageWithColorAndSize(paletteBlueColor(), {10, 4});
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size(), (plat::Size{10, 4}));
    // Any point inside a single-colour image would do. One step of an 8-bit channel is about
    // 0.004, so the tolerance of 0.01 allows two steps of rounding.
    const Color pixel = wide->pixelAt(5, 3);
    EXPECT_NEAR(pixel.blue, 1.0, 0.01);
    EXPECT_NEAR(pixel.green, 149 / 255.0, 0.01);
    EXPECT_NEAR(pixel.alpha, 1.0, 0.01);
}

// Adds nothing to the platform fixture; it only gives the button tests a suite name of their own.
class ButtonStyleTest : public vtest::PlatformFixture {};

TEST_F(ButtonStyleTest, KindsChooseBackgroundsAndAlwaysGiveTheSharedLook) {
    struct Case {
        long kind;
        // An empty name means that the kind must leave no image for that state.
        std::optional<std::string> normal, highlighted;
    };
    // Kinds 0 to 4 have images; 5 and -1 try the values just outside that range on both sides.
    const std::vector<Case> cases = {
        {0, "btn_short_normal.png", "btn_short_highlighted.png"},
        {1, "btn_long_normal.png", "btn_long_highlighted.png"},
        {2, "btn_orange_normal.png", "btn_orange_highlighted.png"},
        {3, "btn_blue_normal.png", "btn_blue_highlighted.png"},
        {4, "btn_red_normal.png", "btn_red_highlighted.png"},
        {5, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto owned = std::make_shared<plat::Button>();
        plat::Button& button = *owned;
        // An earlier style must not survive a kind without images.
        button.setBackgroundImage(imageWithColor(paletteBlueColor()), plat::ControlStateNormal);
        // Both states get an old image, since each is checked separately below.
        button.setBackgroundImage(imageWithColor(paletteBlueColor()), plat::ControlStateHighlighted);
        styleButtonWithKind(button, c.kind);

        auto normal = button.backgroundImageForState(plat::ControlStateNormal);
        auto highlighted = button.backgroundImageForState(plat::ControlStateHighlighted);
        // Only the normal name picks the branch, so a row must fill both names or neither;
        // otherwise an empty highlighted name would be dereferenced.
        if (c.normal) {
            ASSERT_TRUE(normal && highlighted);
            EXPECT_EQ(normal->name(), *c.normal);
            EXPECT_EQ(highlighted->name(), *c.highlighted);
            EXPECT_TRUE(normal->isResizable());
            // The caps keep 6 points at each edge unstretched when the image grows to the button's
            // size.
            EXPECT_EQ(normal->capInsets(), (plat::EdgeInsets{6, 6, 6, 6}));
            EXPECT_EQ(highlighted->capInsets(), (plat::EdgeInsets{6, 6, 6, 6}));
        } else {
            EXPECT_FALSE(normal);
            EXPECT_FALSE(highlighted);
        }
        // Outside the branch on purpose: text colour, font, clipping and corners are the same for
        // each kind, even those without images.
        EXPECT_EQ(button.titleColorForState(plat::ControlStateNormal), paletteWhiteColor());
        EXPECT_EQ(button.titleLabel()->font(), plat::Font::systemFont(14));
        EXPECT_TRUE(button.clipsToBounds());
        EXPECT_EQ(button.layer()->cornerRadius, 3);
    }
}

}  // namespace
