/*
 * Holds a colour as four doubles and builds it from bytes, fractions or a packed hex number. Mixes
 * and alpha changes return new values, and nothing here clamps, so a component outside 0...1
 * passes on to whoever draws with it.
 */
#pragma once

#include <cstdint>

namespace plat {

// An RGBA colour with components in 0...1 (not premultiplied).
struct Color {
    double red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const Color&) const = default;

    static Color rgb(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
    static Color rgba(double r, double g, double b, double a) { return {r, g, b, a}; }
    static Color white(double level, double a = 1.0) { return {level, level, level, a}; }
    // Takes the bytes from the top down: 0xFF8000 gives 255, 128 and 0, so red 1, green about
    // 0.502 and blue 0. Bits above the lowest 24 are masked off, so an alpha byte put there is
    // ignored.
    static Color hex(std::uint32_t rrggbb, double a = 1.0) {
        return rgb(int((rrggbb >> 16) & 0xff), int((rrggbb >> 8) & 0xff), int(rrggbb & 0xff), a);
    }

    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color blackColor() { return {0, 0, 0, 1}; }
    static Color clearColor() { return {0, 0, 0, 0}; }
    static Color grayColor() { return {0.5, 0.5, 0.5, 1}; }
    static Color darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static Color lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static Color redColor() { return {1, 0, 0, 1}; }
    static Color greenColor() { return {0, 1, 0, 1}; }
    static Color blueColor() { return {0, 0, 1, 1}; }

    Color withAlpha(double a) const { return {red, green, blue, a}; }
    bool isClear() const { return alpha <= 0; }
    // Component-wise mix: t = 0 gives this colour, 1 gives `to`.
    Color mix(const Color& to, double t) const {
        // Alpha is mixed like the rest, without premultiplying. From 0.2 to 0.6, t = 0.5 gives
        // 0.4, and a t outside 0...1 runs past the end colours.
        return {red + (to.red - red) * t, green + (to.green - green) * t, blue + (to.blue - blue) * t,
                alpha + (to.alpha - alpha) * t};
    }
};

}  // namespace plat
