#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

// The row of the personal centre's tables: title on the left, grey detail on the right, and a small
// red dot just after the title while something there wants attention.
class VLMSettingTableViewCell : public plat::TableViewCell {
public:
    static constexpr double kBadgeSize = 8, kBadgeGap = 4;

    // init: the value-1 style without a reuse identifier.
    static std::shared_ptr<VLMSettingTableViewCell> make(
        plat::TableViewCellStyle style = plat::TableViewCellStyle::Value1, std::string reuseIdentifier = {});
    VLMSettingTableViewCell(plat::TableViewCellStyle style, std::string reuseIdentifier);

    // Safe to repeat: there is never more than one dot.
    void setShowBadge(bool show);
    void layoutSubviews() override;

    // Null while no dot shows.
    std::shared_ptr<plat::View> badgeView;

private:
    void placeBadge();
};
