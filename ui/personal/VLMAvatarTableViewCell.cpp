/*
 * Builds the profile header cell in code, fills it from the account state and passes taps on to
 * the personal screen. make creates the views before awakeFromNib, which styles them and attaches
 * the tap handlers. refreshAvatar and refreshUserInfo can then run repeatedly; both first ask
 * whether the account can log in and show defaults if not. The picture arrives later through a
 * callback, matched to its request by a counter.
 */
#include "ui/personal/VLMAvatarTableViewCell.h"

#include <algorithm>

#include "module/account/VLMAccountManager.h"
#include "module/devices/VLMUserManager.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/text/Localization.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"
#include "ui/personal/VLMAvatarContainerView.h"
#include "ui/personal/VLMPersonalViewController.h"
#include "ui/personal/VLMProfileFields.h"

namespace {

constexpr double kNameHeight = 24, kSignatureHeight = 18, kGap = 10, kGenderSize = 18;

plat::ImagePtr bundledDefaultHead() {
    return plat::Image::named("icon_default_user_head");
}

}  // namespace

VLMAvatarTableViewCell::VLMAvatarTableViewCell() : plat::TableViewCell(plat::TableViewCellStyle::Default) {}

std::shared_ptr<VLMAvatarTableViewCell> VLMAvatarTableViewCell::make(double width, double height) {
    auto cell = std::make_shared<VLMAvatarTableViewCell>();
    cell->setFrame({0, 0, width, height});
    cell->buildViews(width, height);
    cell->awakeFromNib();
    return cell;
}

// The share of the screen decides the height until it reaches kMaxHeight, which caps it on taller
// screens.
double VLMAvatarTableViewCell::heightForScreenHeight(double screenHeight) {
    return std::min(kMaxHeight, screenHeight * kScreenShare);
}

void VLMAvatarTableViewCell::buildViews(double width, double height) {
    // Avatar, name and signature are centred as one block, kAvatarSize + 58 high. When the cell
    // leaves less than 16 over, the block starts at 8 instead.
    const double block = kAvatarSize + kGap + kNameHeight + 6 + kSignatureHeight;
    const double top = std::max(8.0, (height - block) / 2);
    avatarContainer_ = std::make_shared<VLMAvatarContainerView>(
        plat::Rect{(width - kAvatarSize) / 2, top, kAvatarSize, kAvatarSize});
    // The avatar is square and the container's first subview, so the container's rounding turns it
    // into a circle.
    avatarView = std::make_shared<plat::ImageView>(plat::Rect{0, 0, kAvatarSize, kAvatarSize});
    avatarContainer_->addSubview(avatarView);
    contentView()->addSubview(avatarContainer_);

    const double nameTop = top + kAvatarSize + kGap;
    nickNameLabel = std::make_shared<plat::Label>(plat::Rect{40, nameTop, width - 80, kNameHeight});
    nickNameLabel->setFont(plat::Font::systemFont(18));
    nickNameLabel->setTextColor(paletteDarkTextColor());
    nickNameLabel->setTextAlignment(plat::TextAlignment::Center);
    contentView()->addSubview(nickNameLabel);
    // The x of 0 is provisional: refreshUserInfo moves the icon next to the name once the text is
    // known. Vertically it sits 3 below the name's top, centred in the 24 high row.
    genderView = std::make_shared<plat::ImageView>(
        plat::Rect{0, nameTop + (kNameHeight - kGenderSize) / 2, kGenderSize, kGenderSize});
    contentView()->addSubview(genderView);

    signatureLabel = std::make_shared<plat::Label>(
        plat::Rect{30, nameTop + kNameHeight + 6, width - 60, kSignatureHeight});
    signatureLabel->setFont(plat::Font::systemFont(13));
    signatureLabel->setTextColor(paletteLightTextColor());
    signatureLabel->setTextAlignment(plat::TextAlignment::Center);
    contentView()->addSubview(signatureLabel);

    // The button ends 12 short of the cell's right edge, and a radius of half its height gives it
    // round ends.
    achieveView = std::make_shared<plat::View>(plat::Rect{width - 92, 14, 80, 28});
    achieveView->layer()->cornerRadius = 14;
    achieveView->layer()->borderWidth = 1;
    achieveView->layer()->borderColor = paletteOrangeColor();
    auto trophy = std::make_shared<plat::ImageView>(plat::Rect{8, 4, 20, 20});
    trophy->setImage(plat::Image::named("icon_achieve"));
    achieveView->addSubview(trophy);
    auto caption = std::make_shared<plat::Label>(plat::Rect{30, 0, 46, 28});
    caption->setFont(plat::Font::systemFont(13));
    caption->setTextColor(paletteOrangeColor());
    caption->setText(plat::localized("achievement"));
    achieveView->addSubview(caption);
    contentView()->addSubview(achieveView);
}

void VLMAvatarTableViewCell::awakeFromNib() {
    setClipsToBounds(true);
    setBackgroundColor(paletteBackgroundGrayColor());
    avatarView->layer()->borderColor = paletteThemeRedColor();
    avatarView->layer()->borderWidth = 4;
    // Cuts the picture to the round outline, along with what ScaleAspectFill leaves outside the
    // frame.
    avatarView->setClipsToBounds(true);
    avatarView->contentMode = plat::ContentMode::ScaleAspectFill;
    avatarView->userInteractionEnabled = true;
    // The views belong to the cell, so handlers with a strong reference to it would keep it alive
    // in a cycle.
    auto weak = plat::weakSelf(this);
    // The layout's own connection of the avatar to handleAvatarPressed.
    avatarView->addGestureRecognizer(plat::TapGestureRecognizer::make(
        plat::bindWeak(weak, &VLMAvatarTableViewCell::handleAvatarPressed), weak));
    achieveView->addGestureRecognizer(plat::TapGestureRecognizer::make(
        plat::bindWeak(weak, &VLMAvatarTableViewCell::handleAchievePressed), weak));
}

void VLMAvatarTableViewCell::refreshAvatar() {
    const auto user = VLMUserManager::sharedManager().currentUser();
    const std::optional<plat::Json> gender = user ? user->userInfo.gender : std::nullopt;
    // Raised before the login test, so that a load begun while logged in cannot replace the
    // default head after a logout.
    const unsigned request = ++avatarRequest_;
    if (!VLMAccountManager::sharedInstance().accountCanLogin()) {
        avatarView->setImage(bundledDefaultHead());
        genderView->setImage(plat::Image::named("icon_boy"));
        return;
    }
    genderView->setImage(plat::Image::named(isMaleGender(gender) ? "icon_boy" : "icon_girl"));
    // Set before the load starts, so the former user's picture does not stay up while waiting or
    // after a failure.
    avatarView->setImage(bundledDefaultHead());
    auto weak = plat::weakSelf(this);
    // The answer is used only if the cell still exists and no later refresh has begun: after two
    // quick calls, the first one's picture is dropped even if it arrives last.
    VLMUserManager::sharedManager().loadAvatarImage([weak, request](const plat::ImagePtr& image) {
        auto self = weak.lock();
        // A failed load keeps the placeholder.
        if (self && image && request == self->avatarRequest_) self->avatarView->setImage(image);
    });
}

void VLMAvatarTableViewCell::refreshUserInfo() {
    // Without a login the name line becomes an underlined invitation, and the signature is cleared
    // so that no earlier user's text remains.
    if (!VLMAccountManager::sharedInstance().accountCanLogin()) {
        plat::TextAttributes underlined;
        underlined.font = plat::Font::systemFont(17);
        underlined.underline = plat::UnderlineStyle::Single;
        nickNameLabel->setAttributedText(
            plat::AttributedString(plat::localized("click_to_login"), underlined));
        signatureLabel->setText("");
    } else {
        const auto user = VLMUserManager::sharedManager().currentUser();
        // No current user is treated like an absent value, so the invitation texts below cover
        // both.
        const auto nickName = user ? profileText(user->userInfo.nickName) : std::nullopt;
        const auto signature = user ? profileText(user->userInfo.signature) : std::nullopt;
        // Only an absent value gives way to the invitation; an empty one shows as it is.
        nickNameLabel->setText(nickName.value_or(plat::localized("your_nick")));
        signatureLabel->setText(signature.value_or(plat::localized("your_signature")));
    }
    // The gender icon follows the name's text.
    const plat::Rect name = nickNameLabel->frame();
    // Must run after the text is set, as it measures it. The name is centred, so the icon goes
    // half the text width plus 4 right of the middle: in a 320 wide cell, text 100 wide puts it at
    // 160 + 50 + 4 = 214. Longer text counts as at most the label's width less 22.
    const double textWidth = std::min(name.width() - kGenderSize - 4,
                                      nickNameLabel->sizeThatFits({name.width(), name.height()}).width);
    plat::Rect gender = genderView->frame();
    gender.origin.x = name.midX() + textWidth / 2 + 4;
    genderView->setFrame(gender);
}

void VLMAvatarTableViewCell::handleAvatarPressed() {
    // The cell holds its screen weakly; once that is gone, a tap does nothing.
    if (auto hub = personalViewController.lock()) hub->onAvatarImagePressed();
}

void VLMAvatarTableViewCell::handleAchievePressed() {
    if (auto hub = personalViewController.lock()) hub->onAchieveViewPressed();
}
