// The city feeds' answers as the HTTP client decodes them. The first byte picks the parser ('a' the
// road closures ... 'q' the drinking water, any other byte by its remainder); the rest is the body.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/JsonAnswer.h"
#include "module/city/VLMAQIDataGetter.h"
#include "module/city/VLMFoodPriceDataGetter.h"
#include "module/city/VLMGasDataGetter.h"
#include "module/city/VLMLotteryDataGetter.h"
#include "module/city/VLMMarketIndexDataGetter.h"
#include "module/city/VLMPlateDataGetter.h"
#include "module/city/VLMRiversDataGetter.h"
#include "module/city/VLMRoadDataGetter.h"
#include "module/city/VLMSportsDataGetter.h"
#include "module/city/VLMTrafficDataGetter.h"
#include "module/city/VLMWaterQualityDataGetter.h"
#include "module/city/VLMWeatherInfoGetter.h"

namespace {

// Must equal the number of cases in parse(), 0 to 16. A larger count would let numbers through
// that match no case and do nothing; a smaller one would leave the last parsers unreached.
constexpr unsigned kParsers = 17;

// Uses abort rather than assert, so the checks still hold in a build with NDEBUG defined.
void check(bool holds) {
    if (!holds) std::abort();
}

// Takes the date as a pointer to member, so one check serves both the plate and the gas history.
// Dates 1, 3, 3, none pass; 1, none, 3 abort at the last entry, because a dated one follows an
// undated one.
template <class Model, class Date>
void checkOldestFirst(const std::vector<Model>& models, Date Model::*date) {
    bool undated = false;
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (!(models[i].*date)) {
            undated = true;
            continue;
        }
        check(!undated);  // dated entries come before every undated one
        // The check above has shown that no earlier entry is undated, so the previous date can be
        // dereferenced. Equal dates are allowed.
        if (i > 0) check(*(models[i - 1].*date) <= *(models[i].*date));
    }
}

// Runs one feed's parser on the body. A parser that returns nothing has refused the body, which is
// a valid outcome; the checks apply only to what was accepted. Calls whose results are dropped are
// there to run the code on odd values.
void parse(unsigned parser, const plat::Json& body) {
    switch (parser) {
        case 0:
            if (auto closures = VLMRoadDataGetter::parseResponse(body))
                for (const auto& c : *closures) c.combinedParts();
            break;
        case 1:
            // Whatever number the server sent, a road's level must come out from 0 to 3.
            if (auto traffic = VLMTrafficDataGetter::parseResponse(body))
                for (const auto& road : traffic->roads) check(road.level() >= 0 && road.level() <= 3);
            break;
        case 2:
            if (auto football = VLMSportsDataGetter::parseResponse(body))
                for (const auto& match : football->current) {
                    match.homeScore();
                    match.awayScore();
                }
            break;
        case 3:
            VLMPlateDataGetter::parseResponse(body);
            break;
        case 4:
            if (auto history = VLMPlateDataGetter::parseHistory(body))
                checkOldestFirst(*history, &VLMPlateInfo::time);
            break;
        case 5:
            if (auto points = VLMRiversDataGetter::parseResponse(body)) {
                // One point per feature, whatever the feature holds.
                const auto features = body.find("features");
                // An array of three features must give three points even if one of them is null.
                // When "features" is missing or is not an array, an accepted body must give none.
                check(points->size() ==
                      (features != body.end() && features->is_array() ? features->size() : 0));
            }
            break;
        case 6:
            if (auto info = VLMWeatherInfoGetter::parseResponse(body)) info->airQuality.imageName();
            break;
        case 7:
            VLMWeatherInfoGetter::parseWeatherForcastNextHours(body);
            break;
        case 8:
            // Rules out NaN as well as both infinities in either temperature.
            if (auto days = VLMWeatherInfoGetter::parseWeatherForcastNextDays(body))
                for (const auto& d : days->days) check(std::isfinite(d.tempMin) && std::isfinite(d.tempMax));
            break;
        case 9:
            VLMWeatherInfoGetter::parseWeatherIndexes(body);
            break;
        case 10:
            if (auto report = VLMAQIDataGetter::parseResponse(body))
                for (const auto& s : report->stations) s.level();
            break;
        case 11:
            VLMMarketIndexDataGetter::parseResponse(body);
            break;
        case 12:
            VLMGasDataGetter::parseResponse(body);
            break;
        case 13:
            if (auto history = VLMGasDataGetter::parseHistory(body))
                checkOldestFirst(*history, &VLMGasInfo::time);
            break;
        case 14:
            VLMFoodPriceDataGetter::parseResponse(body);
            break;
        case 15:
            VLMLotteryDataGetter::parseResponse(body);
            break;
        case 16:
            VLMWaterQualityDataGetter::parseResponse(body);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The shared helper receives the parser count and the function to call, so the numbers it
    // passes to parse() depend on kParsers.
    return vlm_fuzzJsonAnswer(data, size, kParsers, &parse);
}
