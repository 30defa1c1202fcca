#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/graphics/Text.h"
#include "platform/graphics/TextAdvances.h"

namespace {

using plat::Font;
using plat::TextAdvances;

// Summed advances leave kerning out, so a run may differ from its laid-out width by a point at most;
// runs that need shaping are laid out whole and must not pick up the width of marks or isolated forms.
TEST(TextAdvancesTest, RunsMeasureAsTheirLayoutWithinAPoint) {
    const std::string texts[] = {
        "Kessmont",
        "AVATAR",
        "Wi-Fi,",
        "12345",
        " ",
        "城市免费无线网络",
        "凯斯蒙特Velmora",
        "（热点）。",
        "ΑΒΓ",
        "Привет",
        "e\xCC\x81",
        "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
        "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA",
        "a\xE2\x80\x8D"
        "b",
        "\xF0\x9F\x91\x8D",
        "\xFF\xFE"
        "ab",
        "tab\there",
        "",
    };
    for (const Font& font : {Font::systemFont(16), Font::boldSystemFont(12), Font::italicSystemFont(21)}) {
        auto advances = TextAdvances::forFont(font);
        for (const std::string& text : texts) {
            SCOPED_TRACE(text + " at " + std::to_string(font.pointSize));
            // Twice: the second answer comes from the kept advances.
            for (int round = 0; round < 2; ++round) {
                const double width = advances->width(text);
                EXPECT_NEAR(std::ceil(width), plat::measureText(text, font).width, 1.0);
            }
        }
    }
}

TEST(TextAdvancesTest, AMarkAddsNothingToItsLetter) {
    auto advances = TextAdvances::forFont(Font::systemFont(16));
    EXPECT_NEAR(advances->width("e\xCC\x81"), advances->width("e"), 0.5);
    EXPECT_NEAR(advances->width("cafe\xCC\x81"), advances->width("cafe"), 0.5);
}

}  // namespace
