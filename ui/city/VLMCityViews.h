#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "ui/common/VLMViewHelpers.h"

namespace plat {
class ViewController;
}
class VLMViewController;

// Small pieces the dashboard's tiles and cards share (the ones other tabs share too are in
// ui/common/VLMViewHelpers.h).

// The texts of a JSON array of lottery numbers (numbers written as whole numbers, anything else
// empty); none for anything but an array.
std::vector<std::string> vlm_numberTexts(const std::optional<plat::Json>& array);

// `count` indexes below `size` drawn without repetition (each a uniform pick among those left), in
// drawing order; fewer when `size` is smaller.
std::vector<std::size_t> vlm_drawIndexes(std::size_t size, std::size_t count);

// The screens the dashboard and its cards open. All but the weather detail (presented) are pushed on the
// container's stack.
enum class VLMCityScreen {
    WeatherDetail,
    PlateTrend,
    GasTrend,
    PriceList,
    LotteryDetail,
    RoadClosureList,
    RiversLocation,
};
std::shared_ptr<plat::ViewController> vlm_makeCityScreen(VLMCityScreen screen);
void vlm_pushCityScreen(const std::shared_ptr<VLMViewController>& container, VLMCityScreen screen);
