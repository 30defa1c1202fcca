/*
 * Loads and parses the city's weather: current conditions with air quality, hourly and daily
 * forecasts, and life indexes. getWeatherData delivers the raw answer; update builds on it, parses
 * the answer and keeps the result in weatherInfo. getWeatherDetail loads a second path, runs four
 * parsers over one answer and passes their results on. Each parser checks for an object itself, so
 * a missing part becomes nothing without spoiling the others.
 */
#include "module/city/VLMWeatherInfoGetter.h"

#include <limits>

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/text/Localization.h"

namespace {

// A double out of float's range has no float value; it becomes the nearest one.
float narrowed(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // The range is tested before the cast because casting a double outside it is undefined
    // behaviour. 1e39 becomes about 3.4e38, while a NaN fails both tests and stays a NaN.
    if (value > kMax) return std::numeric_limits<float>::max();
    // lowest() is the most negative float; min() would be the smallest positive normal one.
    if (value < -kMax) return std::numeric_limits<float>::lowest();
    return static_cast<float>(value);
}

VLMWeatherForcastHour forecastHour(const plat::Json& hour) {
    return {vlm_safeDateForKey(hour, "time"), vlm_safeStringForKey(hour, "weather"),
            vlm_safeDoubleForKey(hour, "temp")};
}

// The struct is filled by position, so these reads must keep the order of its fields: "date" goes
// into day, and "day" into week.
VLMWeatherForcastDay forecastDay(const plat::Json& day) {
    return {vlm_safeStringForKey(day, "date"), vlm_safeStringForKey(day, "day"),
            vlm_safeStringForKey(day, "weather"), narrowed(vlm_safeDoubleForKey(day, "tempMin")),
            narrowed(vlm_safeDoubleForKey(day, "tempMax"))};
}

// The "data" list of a forecast member; empty without one.
template <class Model>
std::vector<Model> forecastList(const plat::Json& value, Model (*make)(const plat::Json&)) {
    const auto data = vlm_safeArrayForKey(value, "data");
    return data ? vlm_modelsFromObjects(*data, make) : std::vector<Model>{};
}

// The member when it is an object, else null (which every parser below reads as nothing).
plat::Json member(const plat::Json& answer, const std::string& key) {
    return vlm_safeDictionaryForKey(answer, key).value_or(plat::Json());
}

}  // namespace

// Integer division: 49 gives 0, 50 gives 1 and 149 gives 2; -30 still gives 0, and -50 gives -1.
std::int64_t VLMAirQuality::aqiIndex() const {
    return aqi / 50;
}

std::string VLMAirQuality::aqiDescription() const {
    static const char* const kKeys[] = {"level_excell",           "level_good",
                                        "level_light_pollution",  "level_moderately_pollution",
                                        "level_severe_pollution", "level_serious_pollution"};
    const std::int64_t index = aqiIndex();
    // Both ends are clamped to keep the lookup inside the six keys. An AQI of 120 has index 2 and
    // gives "level_light_pollution"; 400 has index 8 and shares the last key with index 5.
    if (index <= 0) return plat::localized(kKeys[0]);
    return plat::localized(kKeys[index >= 5 ? 5 : index]);
}

std::string VLMAirQuality::imageName() const {
    const std::int64_t index = aqiIndex();
    // The icons are coarser than the texts: an AQI of 49 gets the good icon, 50 to 199 the
    // moderate one, and 200 or more the bad one.
    if (index == 0) return "icon_aqi_good";
    if (index < 4) return "icon_aqi_moderate";  // a negative index too
    return "icon_aqi_bad";
}

plat::ImagePtr VLMAirQuality::image() const {
    return plat::Image::named(imageName());
}

VLMWeatherInfoGetter& VLMWeatherInfoGetter::sharedInstance() {
    return plat::sharedInstance<VLMWeatherInfoGetter>();
}

std::optional<std::string> VLMWeatherInfoGetter::removeTemSuffix(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // The position is a byte offset to the start of the sign, so the cut never splits a character.
    // "12℃" gives "12", and "℃" alone gives an empty text, not nothing.
    const std::size_t sign = text->find("℃");
    if (sign == std::string::npos) return text;
    return text->substr(0, sign);
}

std::optional<VLMWeatherInfo> VLMWeatherInfoGetter::parseResponse(const plat::Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    VLMWeatherInfo info;
    info.city = vlm_safeStringForKey(answer, "city");
    info.maxTemp = removeTemSuffix(vlm_safeStringForKey(answer, "tempMax"));
    info.minTemp = removeTemSuffix(vlm_safeStringForKey(answer, "tempMin"));
    info.weather = vlm_safeStringForKey(answer, "weather");
    info.currentTemp = removeTemSuffix(vlm_safeStringForKey(answer, "temp"));
    info.windDirection = vlm_safeStringForKey(answer, "windDirection");
    info.windSpeed = vlm_safeStringForKey(answer, "windSpeed");
    info.humidity = vlm_safeStringForKey(answer, "humidity");
    // An answer without "air" still gives a weather, as the reads below then run on a null value.
    const plat::Json air = member(answer, "air");
    info.airQuality.time = vlm_safeStringForKey(air, "time");
    info.airQuality.aqi = vlm_safeIntForKey(air, "AQI");
    info.airQuality.pm25 = vlm_safeIntForKey(air, "PM25");
    info.airQuality.pm10 = vlm_safeIntForKey(air, "PM10");
    info.airQuality.CO = vlm_safeStringForKey(air, "CO");
    info.airQuality.NO2 = vlm_safeStringForKey(air, "NO2");
    info.airQuality.SO2 = vlm_safeStringForKey(air, "SO2");
    return info;
}

std::optional<VLMWeatherForcastNextHours> VLMWeatherInfoGetter::parseWeatherForcastNextHours(
    const plat::Json& value) {
    if (!value.is_object()) return std::nullopt;
    // An object without a "data" list still gives a forecast, with no hours in it.
    return VLMWeatherForcastNextHours{vlm_safeDateForKey(value, "time"), forecastList(value, &forecastHour)};
}

std::optional<VLMWeatherForcastNextDays> VLMWeatherInfoGetter::parseWeatherForcastNextDays(
    const plat::Json& value) {
    if (!value.is_object()) return std::nullopt;
    return VLMWeatherForcastNextDays{vlm_safeDateForKey(value, "time"), forecastList(value, &forecastDay)};
}

std::optional<VLMWeatherIndexes> VLMWeatherInfoGetter::parseWeatherIndexes(const plat::Json& value) {
    if (!value.is_object()) return std::nullopt;
    VLMWeatherIndexes indexes;
    // The result is a map, so the indexes come out sorted by key and not in answer order. An empty
    // object gives an empty map, not nothing.
    for (const auto& [key, index] : value.items())
        if (index.is_object())
            indexes[key] = {vlm_safeStringForKey(index, "name"), vlm_safeStringForKey(index, "hint"),
                            vlm_safeStringForKey(index, "desc")};
    return indexes;
}

void VLMWeatherInfoGetter::getWeatherData(long cityCode, DataSuccess success, Failure failure) {
    if (cityCode != 0) {
        // The failure goes through the main loop instead of being called straight from here, and
        // success is dropped unused.
        plat::dispatchMain(plat::bindOnce(std::move(failure)));
        return;
    }
    vlm_getFeed("api/info/weather/kessmont", false, VLMHttpType::Plain,
                [success = std::move(success), failure = std::move(failure)](auto answer) mutable {
                    // An answer of any other shape counts as a failure, so success can rely on an
                    // object. It gets a reference to this lambda's own answer, which ends with the
                    // call; a receiver that needs it later must copy it.
                    if (answer && answer->is_object())
                        std::move(success)(*answer);
                    else
                        std::move(failure)();
                });
}

void VLMWeatherInfoGetter::update(UpdateCallback callback) {
    // Both the success and the failure lambda must own the callback, so it is split in two; only
    // one half is run.
    auto [answered, failed] = plat::splitOnce(std::move(callback));
    getWeatherData(
        0,
        [weak = std::weak_ptr(plat::sharedInstancePtr<VLMWeatherInfoGetter>()),
         answered = std::move(answered)](const plat::Json& answer) mutable {
            auto info = parseResponse(answer);
            // The info is copied into the getter before the next line moves it away, so the order
            // matters. If the getter is gone, only the storing is skipped and the caller still
            // gets its info.
            if (auto self = weak.lock(); self && info) self->weatherInfo = info;
            std::move(answered)(std::move(info));
        },
        [failed = std::move(failed)]() mutable { std::move(failed)(std::nullopt); });
}

void VLMWeatherInfoGetter::getWeatherDetail(DetailSuccess success, Failure failure) {
    vlm_getFeed("api/info/weather/kessmont/details", false, VLMHttpType::Plain,
                [success = std::move(success), failure = std::move(failure)](auto answer) mutable {
                    if (!answer || !answer->is_object()) return std::move(failure)();
                    // Only the answer as a whole decides between success and failure: without
                    // "indexes", for example, success still runs, with nothing as its fourth
                    // argument.
                    std::move(success)(parseResponse(*answer),
                                       parseWeatherForcastNextHours(member(*answer, "forecast1d")),
                                       parseWeatherForcastNextDays(member(*answer, "forecast1w")),
                                       parseWeatherIndexes(member(*answer, "indexes")));
                });
}
