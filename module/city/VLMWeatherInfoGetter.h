#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"
#include "platform/graphics/Image.h"
#include "platform/text/Date.h"

// The air quality of the current weather.
struct VLMAirQuality {
    std::optional<std::string> time;
    std::int64_t aqi = 0;
    std::int64_t pm25 = 0;
    std::int64_t pm10 = 0;
    std::optional<std::string> CO;
    std::optional<std::string> NO2;
    std::optional<std::string> SO2;
    std::optional<std::string> O3;  // never sent in a form the parser reads

    // aqi / 50, truncated toward zero: the band.
    std::int64_t aqiIndex() const;
    // The localised text of the band.
    std::string aqiDescription() const;
    // The band's icon.
    plat::ImagePtr image() const;
    // The name of that icon.
    std::string imageName() const;
};

// The current weather. Temperatures are the texts without their "℃".
struct VLMWeatherInfo {
    std::optional<std::string> city;
    std::optional<std::string> maxTemp;
    std::optional<std::string> minTemp;
    std::optional<std::string> weather;
    std::optional<std::string> currentTemp;
    std::optional<std::string> windDirection;
    std::optional<std::string> windSpeed;
    std::optional<std::string> humidity;
    VLMAirQuality airQuality;
};

struct VLMWeatherForcastHour {
    std::optional<plat::Date> hour;
    std::optional<std::string> weather;
    double temp = 0;
};

struct VLMWeatherForcastNextHours {
    std::optional<plat::Date> updateDate;
    std::vector<VLMWeatherForcastHour> hours;
};

struct VLMWeatherForcastDay {
    std::optional<std::string> day;   // the date text ("date")
    std::optional<std::string> week;  // the weekday text ("day")
    std::optional<std::string> weather;
    float tempMin = 0;
    float tempMax = 0;
};

struct VLMWeatherForcastNextDays {
    std::optional<plat::Date> updateDate;
    std::vector<VLMWeatherForcastDay> days;
};

// One life index of the day.
struct VLMWeatherIndex {
    std::optional<std::string> name;
    std::optional<std::string> hint;
    std::optional<std::string> desc;
};

using VLMWeatherIndexes = std::map<std::string, VLMWeatherIndex>;

// The city's weather of "api/info/weather/kessmont" and its "/details". Main loop only; every
// callback runs once, on the main loop.
class VLMWeatherInfoGetter {
public:
    using UpdateCallback = plat::OnceCallback<void(std::optional<VLMWeatherInfo> info)>;
    using DataSuccess = plat::OnceCallback<void(const plat::Json& answer)>;
    using Failure = plat::OnceCallback<void()>;
    using DetailSuccess = plat::OnceCallback<void(
        std::optional<VLMWeatherInfo> info, std::optional<VLMWeatherForcastNextHours> hours,
        std::optional<VLMWeatherForcastNextDays> days, std::optional<VLMWeatherIndexes> indexes)>;

    static VLMWeatherInfoGetter& sharedInstance();

    // The text before the first "℃"; the text itself without one.
    static std::optional<std::string> removeTemSuffix(const std::optional<std::string>& text);
    // Nothing unless the answer is an object.
    static std::optional<VLMWeatherInfo> parseResponse(const plat::Json& answer);
    static std::optional<VLMWeatherForcastNextHours> parseWeatherForcastNextHours(const plat::Json& value);
    static std::optional<VLMWeatherForcastNextDays> parseWeatherForcastNextDays(const plat::Json& value);
    // Every member that is an object, under its own key.
    static std::optional<VLMWeatherIndexes> parseWeatherIndexes(const plat::Json& value);

    // Always a normal load. Keeps the weather of an answer that is an object; calls back with it, or
    // nothing after a failure.
    void update(UpdateCallback callback);
    // City code 0 is the city ("kessmont"); no other code has a path, and it fails.
    void getWeatherData(long cityCode, DataSuccess success, Failure failure);
    // Keeps nothing.
    void getWeatherDetail(DetailSuccess success, Failure failure);

    std::optional<VLMWeatherInfo> weatherInfo;

    VLMWeatherInfoGetter() = default;  // use sharedInstance()
};
