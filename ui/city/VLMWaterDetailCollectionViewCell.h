#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/common/VLMCollectionViewCell.h"
#include "ui/common/VLMCountingLabel.h"

class VLMViewController;

// The drinking-water card: a glass that fills when animated, and four indicators drawn at random
// whose averages count up. A tap on the glass opens the list of every indicator.
class VLMWaterDetailCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMWaterDetailCollectionViewCell";
    static constexpr int kWaterFrames = 8;
    static constexpr double kWaterDuration = 0.7;

    static std::shared_ptr<VLMWaterDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMWaterDetailCollectionViewCell>();
    }
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    // Four indicators drawn anew; nothing changes while the feed has fewer than four.
    void animateNumber();
    void animateWater();
    void onLogoViewPressed();

    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::View> container;
    std::shared_ptr<plat::Label> leftTopNameLabel, leftBotNameLabel, rightTopNameLabel, rightBotNameLabel;
    std::shared_ptr<VLMCountingLabel> leftTopValueLabel, rightTopValueLabel, leftBotValueLabel,
        rightBotValueLabel;
    std::shared_ptr<plat::ImageView> waterImageView;
};
