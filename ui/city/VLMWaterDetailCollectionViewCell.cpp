/*
 * Shows an animated glass beside a two-by-two block of indicator values. The views are built
 * first, then given their frames, tap handler and number format, and laid out from the card's
 * size. The two animations are separate calls: one draws entries from the shared water feed and
 * counts their averages up, the other plays the glass once. Until a draw succeeds, the labels keep
 * their "--".
 */
#include "ui/city/VLMWaterDetailCollectionViewCell.h"

#include <algorithm>
#include <cstdio>

#include "module/city/VLMWaterQualityDataGetter.h"
#include "platform/core/WeakSelf.h"
#include "ui/city/VLMCityViews.h"
#include "ui/city/VLMTileDataSources.h"
#include "ui/city/VLMWaterListViewController.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewController.h"

namespace {

std::shared_ptr<VLMCountingLabel> valueLabel() {
    auto label = std::make_shared<VLMCountingLabel>();
    label->setFont(plat::Font::boldSystemFont(20));
    label->setTextColor(paletteBlueColor());
    label->setTextAlignment(plat::TextAlignment::Center);
    label->setText("--");
    return label;
}

}  // namespace

void VLMWaterDetailCollectionViewCell::buildInterface() {
    container = std::make_shared<plat::View>();
    container->setBackgroundColor(paletteWhiteColor());
    waterImageView = std::make_shared<plat::ImageView>();
    waterImageView->contentMode = plat::ContentMode::ScaleAspectFit;
    // The loop goes over the addresses of the members because it creates the labels and stores
    // them; copies of the still empty pointers would leave the members null.
    for (auto* label : {&leftTopNameLabel, &leftBotNameLabel, &rightTopNameLabel, &rightBotNameLabel}) {
        *label = vlm_label(13, paletteGrayTextColor(), false, plat::TextAlignment::Center);
        (*label)->setText("--");
    }
    leftTopValueLabel = valueLabel();
    rightTopValueLabel = valueLabel();
    leftBotValueLabel = valueLabel();
    rightBotValueLabel = valueLabel();
    contentView()->addSubview(container);
    container->addSubview(waterImageView);
    for (const auto& label : {leftTopNameLabel, leftBotNameLabel, rightTopNameLabel, rightBotNameLabel})
        container->addSubview(label);
    for (const auto& label : {leftTopValueLabel, rightTopValueLabel, leftBotValueLabel, rightBotValueLabel})
        container->addSubview(label);
}

void VLMWaterDetailCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    vlm_frameCardContainer(*container, paletteBlueColor());
    // The name pattern has a fixed zero before the number, giving gif_water_01 to gif_water_08. It
    // suits one-digit frame numbers only, so ten or more frames would need another pattern.
    for (int frame = 1; frame <= kWaterFrames; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "gif_water_0%d", frame);
        waterImageView->animationImages.push_back(plat::Image::named(name));
    }
    // The duration covers the whole run: 0.7 seconds over 8 frames is 0.0875 seconds each.
    waterImageView->animationDuration = kWaterDuration;
    waterImageView->animationRepeatCount = 1;
    // After a run the glass stays full.
    waterImageView->setImage(waterImageView->animationImages.back());
    vlm_onTap(waterImageView, plat::sharedSelf(this), &VLMWaterDetailCollectionViewCell::onLogoViewPressed);
    const auto format = [](float value) { return vlm_groupedDecimal(value, 2); };
    for (const auto& label : {leftTopValueLabel, rightTopValueLabel, leftBotValueLabel, rightBotValueLabel})
        label->formatBlock = format;
}

void VLMWaterDetailCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    container->setFrame({8, 8, b.width() - 16, b.height() - 16});
    const double w = container->bounds().width(), h = container->bounds().height();
    // The glass leaves 8 points above and below it but never grows past 90, and its width is three
    // quarters of its height. With h 120 it is 90 high and 67.5 wide.
    const double glass = std::min(h - 16, 90.0);
    waterImageView->setFrame({12, (h - glass) / 2, glass * 0.75, glass});
    // The text starts 12 points right of the glass, and 8 points stay free at the card's edge.
    // With w 300 and a glass 90 high, left is 91.5 and each column is 100.25 wide.
    const double left = 24 + glass * 0.75, column = (w - left - 8) / 2, row = h / 2;
    const struct {
        const std::shared_ptr<plat::Label>& name;
        const std::shared_ptr<VLMCountingLabel>& value;
        int column, row;
    } places[] = {{leftTopNameLabel, leftTopValueLabel, 0, 0},
                  {leftBotNameLabel, leftBotValueLabel, 0, 1},
                  {rightTopNameLabel, rightTopValueLabel, 1, 0},
                  {rightBotNameLabel, rightBotValueLabel, 1, 1}};
    for (const auto& place : places) {
        const double x = left + column * place.column, y = row * place.row;
        // The value sits above the name, around the middle of its row. In a 60-point row the value
        // runs from 6 to 32 and the name from 32 to 52.
        place.value->setFrame({x, y + row / 2 - 24, column, 26});
        place.name->setFrame({x, y + row / 2 + 2, column, 20});
    }
}

void VLMWaterDetailCollectionViewCell::animateNumber() {
    const auto& infos = VLMWaterQualityDataGetter::sharedInstance().waterInfos;
    if (!infos || infos->size() < 4) return;
    // The two arrays must list the corners in the same order, because one index picks both the
    // name and the value. A swap in just one would put an average under another indicator's name.
    const std::shared_ptr<plat::Label> names[] = {leftTopNameLabel, leftBotNameLabel, rightTopNameLabel,
                                                  rightBotNameLabel};
    const std::shared_ptr<VLMCountingLabel> values[] = {leftTopValueLabel, leftBotValueLabel,
                                                        rightTopValueLabel, rightBotValueLabel};
    // The size check above ensures there are at least as many entries as places to fill. The picks
    // are positions in the feed, while the loop index is the corner.
    const auto picks = vlm_drawIndexes(infos->size(), 4);
    for (std::size_t place = 0; place < picks.size(); ++place) {
        const VLMWaterQualityInfo& entry = (*infos)[picks[place]];
        names[place]->setText(entry.name.value_or(""));
        values[place]->countToDouble(entry.average);
    }
}

void VLMWaterDetailCollectionViewCell::animateWater() {
    waterImageView->startAnimating();
}

void VLMWaterDetailCollectionViewCell::onLogoViewPressed() {
    // The container is held weakly, so the card doesn't keep its page alive; lock gives null once
    // that page is gone.
    vlm_pushOnContainer(containerViewController.lock(), std::make_shared<VLMWaterListViewController>());
}
