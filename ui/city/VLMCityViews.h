#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

#include "platform/graphics/Color.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace plat {
class ViewController;
}
class VLMViewController;

// Small pieces the dashboard's tiles and cards share.

std::shared_ptr<plat::Label> vlm_cityLabel(double size, const plat::Color& color, bool bold = false,
                                           plat::TextAlignment alignment = plat::TextAlignment::Left);

// The framed content area of a detail card: a border 2 points wide in `color`, corners of 3.
void vlm_frameCardContainer(plat::View& container, const plat::Color& color);

// The texts of a JSON array of lottery numbers (numbers written as whole numbers, anything else
// empty); none for anything but an array.
std::vector<std::string> vlm_numberTexts(const std::optional<plat::Json>& array);

// `count` indexes below `size` drawn without repetition (each a uniform pick among those left), in
// drawing order; fewer when `size` is smaller.
std::vector<std::size_t> vlm_drawIndexes(std::size_t size, std::size_t count);

// A tap on `view` runs `action` on `target` while it exists; the view takes touches.
template <class Target>
void vlm_onTap(const std::shared_ptr<plat::View>& view, const std::shared_ptr<Target>& target,
               void (Target::*action)()) {
    std::weak_ptr<Target> weak = target;
    view->userInteractionEnabled = true;
    view->addGestureRecognizer(plat::TapGestureRecognizer::make(
        [weak, action](plat::GestureRecognizer& recognizer) {
            if (recognizer.state() != plat::GestureState::Ended) return;
            if (auto strong = weak.lock()) (strong.get()->*action)();
        },
        weak));
}

// Pushes `screen`, animated, on the stack of `container`; nothing when either is gone.
void vlm_pushOnContainer(const std::shared_ptr<VLMViewController>& container,
                         const std::shared_ptr<VLMViewController>& screen);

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
