/*
 * Supplies the texts, colour and icon of the water tile from the first entry of the shared water
 * feed, reading the feed anew on each call, so nothing here needs refreshing when it changes.
 */
#include "ui/city/VLMWaterDataSource.h"

#include <cstdio>

#include "module/city/VLMWaterQualityDataGetter.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"

namespace {

// Null when the feed is unset or empty. The pointer reaches into the shared list, so use it at
// once and don't store it.
const VLMWaterQualityInfo* firstEntry() {
    const auto& infos = VLMWaterQualityDataGetter::sharedInstance().waterInfos;
    return infos && !infos->empty() ? &infos->front() : nullptr;
}

}  // namespace

std::string VLMWaterDataSource::title() const {
    return plat::localized("water_quality");
}
std::string VLMWaterDataSource::value() const {
    const auto* entry = firstEntry();
    char text[64];
    // Without an entry this shows "0.00".
    std::snprintf(text, sizeof text, "%.2f", entry ? entry->average : 0.0);
    return text;
}
plat::Color VLMWaterDataSource::valueColor() const {
    return paletteBlueColor();
}
plat::ImagePtr VLMWaterDataSource::titleImage() const {
    return plat::Image::named("icon_water");
}
std::optional<std::string> VLMWaterDataSource::leftDetail() const {
    return std::nullopt;
}
std::optional<std::string> VLMWaterDataSource::rightDetail() const {
    const auto* entry = firstEntry();
    return entry ? entry->name : std::nullopt;
}
plat::ImagePtr VLMWaterDataSource::rightImage() const {
    return nullptr;
}
