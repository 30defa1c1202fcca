/*
 * Answers the composite-index tile from the market getter's snapshot, read again on each call. The
 * number is the current level, while the colour and both icons hang on the sign of the change
 * through one shared test, so they agree as long as the snapshot stays the same.
 */
#include "ui/city/VLMStockDataSource.h"

#include <cstdio>

#include "module/city/VLMMarketIndexDataGetter.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"

namespace {

// Before the first snapshot every number reads 0.
VLMMarketIndexDetail snapshot() {
    return VLMMarketIndexDataGetter::sharedInstance().kmxcIndex.value_or(VLMMarketIndexDetail{});
}

// Strictly below zero: a change of -0.01 counts as a fall, while 0, and so the state before the
// first snapshot, takes the red colour and the up icon.
bool fell() {
    return snapshot().change < 0;
}

}  // namespace

std::string VLMStockDataSource::title() const {
    return plat::localized("kmx");
}

std::string VLMStockDataSource::value() const {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", snapshot().current);
    return text;
}

plat::Color VLMStockDataSource::valueColor() const {
    return fell() ? paletteGreenColor() : paletteThemeRedColor();
}

plat::ImagePtr VLMStockDataSource::titleImage() const {
    return plat::Image::named(fell() ? "icon_index_down" : "icon_index");
}

std::optional<std::string> VLMStockDataSource::leftDetail() const {
    return std::nullopt;
}

std::optional<std::string> VLMStockDataSource::rightDetail() const {
    return std::nullopt;
}

plat::ImagePtr VLMStockDataSource::rightImage() const {
    return plat::Image::named(fell() ? "icon_com_down" : "icon_com_up");
}
