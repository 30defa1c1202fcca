#pragma once

#include <chrono>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/Time.h"

namespace sim {

class Simulator;

// The city information feeds of the operator's web service, with a year of data for Kessmont.
enum class CityFeed {
    RoadClosures,
    Traffic,
    Football,
    PlateAuctions,
    PlateHistory,
    Rivers,
    Weather,
    WeatherDetails,
    AirQuality,
    CompositeIndex,
    Gasoline,
    GasolineHistory,
    FoodPrices,
    Lottery,
    DrinkingWater,
};

inline constexpr CityFeed kCityFeeds[] = {
    CityFeed::RoadClosures, CityFeed::Traffic,        CityFeed::Football,      CityFeed::PlateAuctions,
    CityFeed::PlateHistory, CityFeed::Rivers,         CityFeed::Weather,       CityFeed::WeatherDetails,
    CityFeed::AirQuality,   CityFeed::CompositeIndex, CityFeed::Gasoline,      CityFeed::GasolineHistory,
    CityFeed::FoodPrices,   CityFeed::Lottery,        CityFeed::DrinkingWater,
};

// What a feed can be told to answer instead of its data.
enum class FeedFault {
    ErrorStatus,  // 503 with a JSON error body
    WrongShape,   // an array where an object belongs, an object where an array belongs
    EmptyList,    // the feed's usual shape with every list empty
    Slow,         // the data, after a delay of real time
};

// The feed's path on the web service, as the client asks for it ("api/info/traffic").
std::string cityFeedPath(CityFeed feed);
// A road's word for its traffic, from its reference figure: the scale the traffic card reads too.
const char* trafficStatus(double reference);
// The city's sunrise and sunset on a day, minutes after midnight.
struct SunTimes {
    int sunrise = 0, sunset = 0;
};
SunTimes sunTimes(int year, int month, int day);
// The air-quality sub-index of a PM2.5 or a PM10 concentration (µg/m³) by the usual breakpoints.
int pm25SubIndex(double concentration);
int pm10SubIndex(double concentration);
// The hourly sub-index of the other pollutants (µg/m³; CO in mg/m³).
enum class AirPollutant { NO2, SO2, O3, CO };
int airSubIndex(AirPollutant pollutant, double concentration);
// The feed's usual answer, and the answers of the faults.
plat::Json cityFeedAnswer(CityFeed feed);
plat::Json cityFeedEmptyAnswer(CityFeed feed);
plat::Json cityFeedWrongShape(CityFeed feed);

// Serves every feed's usual answer. Answers may be stored by a URL cache ("no-cache": kept, and
// checked again before a normal load uses them).
void installCityFeedEndpoints(Simulator& simulator);
// Back to the feed's usual answer.
void serveCityFeed(Simulator& simulator, CityFeed feed);
// The feed answers with `fault` until served again; a slow answer waits `delay` unless the simulator
// releases its waits.
void serveCityFeedFault(Simulator& simulator, CityFeed feed, FeedFault fault,
                        plat::Seconds delay = std::chrono::hours(1));
// The feed answers `value` (any JSON) in the usual way.
void serveCityFeedAnswer(Simulator& simulator, CityFeed feed, const plat::Json& value);

}  // namespace sim
