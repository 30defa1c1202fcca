#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class VLMPersonalViewController;
class VLMAvatarContainerView;

// The header of the personal centre: the avatar, the nickname with the gender icon, the signature,
// and an area that leads to the achievements. Logged out it invites the person to log in.
class VLMAvatarTableViewCell : public plat::TableViewCell {
public:
    static constexpr double kMaxHeight = 220, kScreenShare = 0.4, kAvatarSize = 84;

    // The first object of the cell's layout, its views in place and awake.
    static std::shared_ptr<VLMAvatarTableViewCell> make(double width, double height);
    VLMAvatarTableViewCell();

    // 0.4 of the screen's height, at most 220 points.
    static double heightForScreenHeight(double screenHeight);

    void awakeFromNib();
    void refreshAvatar();
    void refreshUserInfo();
    void handleAvatarPressed();
    void handleAchievePressed();

    std::shared_ptr<plat::ImageView> avatarView;
    std::shared_ptr<plat::ImageView> genderView;
    std::shared_ptr<plat::View> achieveView;
    std::shared_ptr<plat::Label> nickNameLabel;
    std::shared_ptr<plat::Label> signatureLabel;
    std::weak_ptr<VLMPersonalViewController> personalViewController;

private:
    void buildViews(double width, double height);
    std::shared_ptr<VLMAvatarContainerView> avatarContainer_;
    // Which refresh an avatar answer belongs to; an older answer leaves the image alone.
    unsigned avatarRequest_ = 0;
};
