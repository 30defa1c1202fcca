#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "module/city/VLMFoodPriceDataGetter.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "ui/common/VLMCircleLabel.h"

// Rows of the city list screens. Each fills every field it shows each time it is filled.

// A food item: name, grade and price per jin.
class VLMFoodPriceTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMFoodPriceTableViewCell";
    explicit VLMFoodPriceTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
    void layoutSubviews() override;
    void updateWithPrice(const VLMFoodPriceInfo& price);
    std::shared_ptr<plat::Label> nameLabel, gradeLabel, priceLabel;
};

// One lottery game: name, issue and date, and up to eight ringed balls.
class VLMLotteryTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMLotteryTableViewCell";
    explicit VLMLotteryTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
    void layoutSubviews() override;
    // Game 0 ssq, 1 qlc, 2 3D, 3 dlt, 4 pl3, 5 pl5, 6 qxc; any other changes nothing.
    void updateCell(long game);
    // Shows the first `shown` balls, the first `red` of them red and the others blue.
    void showOrHide(unsigned long shown, unsigned long red);

    std::shared_ptr<plat::Label> lotteryName, lotteryTime;
    std::vector<std::shared_ptr<VLMCircleLabel>> numberArray;

private:
    // The game the balls were last written for; none on a new row.
    long shownGame_ = -1;
};

// A road closure: road, side and the closed sections.
class VLMRoadClosureTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMRoadClosureTableViewCell";
    explicit VLMRoadClosureTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
    void layoutSubviews() override;
    std::shared_ptr<plat::Label> roadLabel, sideLabel, partsLabel;
};
