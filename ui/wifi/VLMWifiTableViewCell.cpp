/*
 * Builds a table row from three labels, created once in the constructor and placed again on each
 * layout pass from the current content width.
 */
#include "ui/wifi/VLMWifiTableViewCell.h"

#include "platform/ui/Label.h"
#include "ui/common/Palette.h"

VLMWifiTableViewCell::VLMWifiTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    auto name = std::make_shared<plat::Label>();
    name->setFont(plat::Font::boldSystemFont(15));
    name->setTextColor(paletteDarkTextColor());
    auto address = std::make_shared<plat::Label>();
    address->setFont(plat::Font::systemFont(12));
    address->setTextColor(paletteGrayTextColor());
    auto distance = std::make_shared<plat::Label>();
    distance->setFont(plat::Font::systemFont(14));
    distance->setTextColor(paletteBlueColor());
    distance->setTextAlignment(plat::TextAlignment::Right);
    for (const auto& label : {name, address, distance}) {
        label->setBackgroundColor(plat::Color::clearColor());
        contentView()->addSubview(label);
    }
    // The members are weak: the content view keeps the labels alive, and layoutSubviews locks each
    // one before use.
    nameLabel = name;
    addressLabel = address;
    distanceLabel = distance;
}

void VLMWifiTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    constexpr double kDistanceWidth = 72;
    // The margins of 15 and the distance column are taken off the width. At 320 the texts are 218
    // wide and end at 233, just where the distance column starts.
    if (auto l = nameLabel.lock()) l->setFrame({15, 5, b.width() - 30 - kDistanceWidth, 19});
    if (auto l = addressLabel.lock()) l->setFrame({15, 24, b.width() - 30 - kDistanceWidth, 15});
    if (auto l = distanceLabel.lock())
        l->setFrame({b.width() - 15 - kDistanceWidth, 0, kDistanceWidth, b.height()});
}
