#pragma once

#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

// The avatar row of the my-account screen: the round avatar, loaded like the personal centre's header.
class VLMPersonalHeadTableViewCell : public plat::TableViewCell {
public:
    static constexpr double kHeight = 96, kAvatarSize = 70;

    static std::shared_ptr<VLMPersonalHeadTableViewCell> make(double width);
    VLMPersonalHeadTableViewCell();

    void awakeFromNib();
    void refreshHead();
    void setHeadImage(plat::ImagePtr image);

    std::shared_ptr<plat::ImageView> headImageView;

private:
    // A newer refresh or a picked image wins over the answer of an older load.
    unsigned headRequest_ = 0;
};
