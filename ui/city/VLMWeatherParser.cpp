/*
 * Turns a weather description into a type by searching it for keywords from an ordered table, and
 * the type into an icon. The image lookup builds on the name lookup and that on the type, so a new
 * kind of weather needs both a table row and a case in the switch.
 */
#include "ui/city/VLMWeatherParser.h"

#include <utility>

#include "module/common/StringHelpers.h"

long VLMWeatherParser::weatherTypeFromString(const std::optional<std::string>& text) {
    // Longer keywords first where one holds another: 暴雨 before 雨, 雷阵雨 before 阵雨.
    static const std::pair<const char*, long> kKeywords[] = {
        {"暴雨", Rainstorm},       {"大雨", HeavyRain},    {"中雨", ModerateRain}, {"小雨", LightRain},
        {"雷阵雨", ThunderShower}, {"阵雨", Shower},       {"雨", LightRain},      {"大雪", HeavySnow},
        {"暴雪", HeavySnow},       {"中雪", ModerateSnow}, {"小雪", LightSnow},    {"阵雪", SnowShower},
        {"雪", LightSnow},         {"阴", Overcast},       {"多云", Cloudy},       {"晴", Sunny},
    };
    if (!text) return Unknown;
    // Table order wins over position in the text: "小雨转中雨" gives ModerateRain because 中雨 is listed
    // before 小雨, and "雨夹雪" gives LightRain because 雨 is listed before 雪.
    for (const auto& [keyword, type] : kKeywords)
        if (containsStringIngoreCase(*text, keyword)) return type;
    return Unknown;
}

std::string VLMWeatherParser::weatherImageNameFromString(const std::optional<std::string>& text) {
    switch (weatherTypeFromString(text)) {
        case Overcast:
            return "icon_weather_yin";
        case Cloudy:
            return "icon_weather_duoyun";
        case Shower:
            return "icon_weather_zhenyu";
        case LightRain:
            return "icon_weather_xiaoyu";
        case ModerateRain:
            return "icon_weather_zhongyu";
        case HeavyRain:
            return "icon_weather_dayu";
        case Rainstorm:
            return "icon_weather_baoyu";
        case SnowShower:
            return "icon_weather_zhenxue";
        case LightSnow:
            return "icon_weather_xiaoxue";
        case ModerateSnow:
            return "icon_weather_zhongxue";
        case HeavySnow:
            return "icon_weather_daxue";
        case ThunderShower:
            return "icon_weather_leizhenyu";
        // Sunny and Unknown both end here, so a missing or unrecognised text also shows the sunny
        // icon.
        default:
            return "icon_weather_sunny";
    }
}

plat::ImagePtr VLMWeatherParser::weatherImageFromString(const std::optional<std::string>& text) {
    return plat::Image::named(weatherImageNameFromString(text));
}
