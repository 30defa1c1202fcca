/*
 * Holds the dashboard's shared helpers: turning lottery JSON into ball texts, drawing random
 * indexes, and opening the city screens. A screen is opened by naming it in VLMCityScreen;
 * vlm_pushCityScreen logs it, has vlm_makeCityScreen build a new controller and hands that to the
 * container's stack. A new enumerator needs a case in both switches here.
 */
#include "ui/city/VLMCityViews.h"

#include <random>

#include "platform/core/Log.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "ui/city/VLMCityListViewControllers.h"
#include "ui/city/VLMGasTrendViewController.h"
#include "ui/city/VLMPlateTrendViewController.h"
#include "ui/city/VLMPriceListViewController.h"
#include "ui/city/VLMRiversLocationViewController.h"
#include "ui/city/VLMWeatherDetailViewController.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"

// Keeps one text per element, so the size still tells callers how many numbers the draw had: [7,
// "08", null] gives "7", "08" and "". Strings pass through unchanged, leading zeros included.
std::vector<std::string> vlm_numberTexts(const std::optional<plat::Json>& array) {
    std::vector<std::string> out;
    if (!array || !array->is_array()) return out;
    for (const auto& element : *array) {
        if (element.is_string())
            out.push_back(element.get<std::string>());
        else if (element.is_number())
            out.push_back(std::to_string(static_cast<std::int64_t>(element.get<double>())));
        else
            out.push_back("");
    }
    return out;
}

std::vector<std::size_t> vlm_drawIndexes(std::size_t size, std::size_t count) {
    // Seeded once, on the first call, and then shared by later calls without a lock, so calls must
    // not overlap on different threads.
    static std::mt19937 generator{std::random_device{}()};
    std::vector<std::size_t> left(size);
    for (std::size_t i = 0; i < size; ++i) left[i] = i;
    std::vector<std::size_t> picks;
    while (picks.size() < count && !left.empty()) {
        // Both bounds are inclusive, hence the - 1; the loop's empty check keeps that from
        // wrapping below zero.
        std::uniform_int_distribution<std::size_t> pick(0, left.size() - 1);
        const std::size_t r = pick(generator);
        picks.push_back(left[r]);
        // Removing the pick rules out repeats: from {0, 1, 2, 3}, r = 1 picks 1 and leaves {0, 2,
        // 3}, where r = 1 then picks 2.
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(r));
    }
    return picks;
}

namespace {

// For the log.
const char* screenName(VLMCityScreen screen) {
    switch (screen) {
        case VLMCityScreen::WeatherDetail:
            return "weather detail";
        case VLMCityScreen::PlateTrend:
            return "plate trend";
        case VLMCityScreen::GasTrend:
            return "fuel trend";
        case VLMCityScreen::PriceList:
            return "food prices";
        case VLMCityScreen::LotteryDetail:
            return "lottery results";
        case VLMCityScreen::RoadClosureList:
            return "road closures";
        case VLMCityScreen::RiversLocation:
            return "rivers";
    }
    return "";
}

}  // namespace

std::shared_ptr<plat::ViewController> vlm_makeCityScreen(VLMCityScreen screen) {
    switch (screen) {
        case VLMCityScreen::WeatherDetail:
            return std::make_shared<VLMWeatherDetailViewController>();
        case VLMCityScreen::PlateTrend:
            return std::make_shared<VLMPlateTrendViewController>();
        case VLMCityScreen::GasTrend:
            return std::make_shared<VLMGasTrendViewController>();
        case VLMCityScreen::PriceList:
            return std::make_shared<VLMPriceListViewController>();
        case VLMCityScreen::LotteryDetail:
            return std::make_shared<VLMLotteryDetailViewController>();
        case VLMCityScreen::RoadClosureList:
            return std::make_shared<VLMRoadClosureDetailViewController>();
        case VLMCityScreen::RiversLocation:
            return std::make_shared<VLMRiversLocationViewController>();
    }
    // Reached only by a value outside the enumerators.
    return nullptr;
}

void vlm_pushCityScreen(const std::shared_ptr<VLMViewController>& container, VLMCityScreen screen) {
    if (!container) return;
    LOG_INFO("city dashboard: opens {}", screenName(screen));
    // The factory returns the base controller type, while the push takes a VLMViewController; the
    // cast gives null for a screen of another kind.
    vlm_pushOnContainer(container, std::dynamic_pointer_cast<VLMViewController>(vlm_makeCityScreen(screen)));
}
