#pragma once

#include <optional>
#include <string>

#include "platform/graphics/Image.h"

// Weather in words (Chinese, as the weather feed sends it) to a weather type and its icon.
class VLMWeatherParser {
public:
    enum WeatherType : long {
        Overcast = 0,
        Cloudy = 1,
        Sunny = 2,
        Shower = 3,
        LightRain = 4,
        ModerateRain = 5,
        HeavyRain = 6,
        Rainstorm = 7,
        SnowShower = 8,
        LightSnow = 9,
        ModerateSnow = 10,
        HeavySnow = 11,
        ThunderShower = 12,
        Unknown = 13,
    };
    // The first keyword the text contains decides; 13 when none does (and for nothing).
    static long weatherTypeFromString(const std::optional<std::string>& text);
    static std::string weatherImageNameFromString(const std::optional<std::string>& text);
    static plat::ImagePtr weatherImageFromString(const std::optional<std::string>& text);
};
