#pragma once

#include <memory>
#include <optional>

#include "module/promotions/VLMPromotionModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class VLMActivityTempViewController;

// One promotion card: its first picture across the screen, the date range below, and a round detail
// button that overlaps the picture's lower edge.
class VLMPromotionTableViewCellNew : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMPromotionTableViewCellNew";
    // The layout's measures: gaps around the picture, its aspect ratio and the detail row.
    static constexpr double kLeftGap = 8, kRightGap = 8, kTopGap = 8;
    static constexpr double kAspect = 750.0 / 320.0;
    static constexpr double kDetailRowHeight = 60;

    VLMPromotionTableViewCellNew(plat::TableViewCellStyle style, std::string reuseIdentifier);
    // A cell as its layout makes it, awake.
    static std::shared_ptr<VLMPromotionTableViewCellNew> loadFromNib();

    void awakeFromNib();
    void setSelected(bool selected, bool animated = false) override;
    void updateWithPromotion(const VLMPromotionModel& promotion);
    void onDetailButtonPressed();
    double calculatedHeight() const;
    void layoutSubviews() override;
    void prepareForReuse() override;

    std::shared_ptr<plat::ImageView> pImageView;
    std::shared_ptr<plat::Label> timeLabel;
    std::shared_ptr<plat::Button> detailButton;
    std::weak_ptr<VLMActivityTempViewController> activityViewController;
    std::optional<VLMPromotionModel> promotion;

    // "活动时间：yyyy.MM.dd-MM.dd" in the device's time zone.
    static std::string timeText(const std::optional<plat::Date>& begin, const std::optional<plat::Date>& end);

private:
    bool awake_ = false;
    unsigned generation_ = 0;  // drops pictures of a promotion the cell no longer shows
};
