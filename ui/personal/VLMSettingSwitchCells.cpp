/*
 * Builds settings rows that tie a switch to a stored flag. Each make creates the cell and then
 * wakes it: update puts the stored value on the switch, and only after that is the change handler
 * attached. From then on a flip goes straight to onSwitchValueChanged, which in the Wi-Fi warning
 * and user-improvement rows stores the new value at once, with no separate save. The base class
 * owns the views, the layout and this order; subclasses supply the title and the key.
 */
#include "ui/personal/VLMSettingSwitchCells.h"

#include "module/common/VLMSettingConfig.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"

namespace {

constexpr double kTitleInset = 15, kSwitchInset = 15;

// Waking is a separate step because a base constructor cannot reach a subclass's update, and
// weak_from_this is empty until a shared_ptr owns the cell. Cells built without this helper must
// be woken by their creator.
template <class T>
std::shared_ptr<T> awoken() {
    auto cell = std::make_shared<T>();
    cell->awakeFromNib();
    return cell;
}

}  // namespace

VLMSettingSwitchCell::VLMSettingSwitchCell(const std::string& reuseIdentifier, const std::string& title)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    titleLabel = std::make_shared<plat::Label>();
    titleLabel->setText(title);
    titleLabel->setTextColor(paletteDarkTextColor());
    titleLabel->setFont(plat::Font::systemFont(15));
    contentView()->addSubview(titleLabel);
    valueSwitch = std::make_shared<plat::Switch>();
    contentView()->addSubview(valueSwitch);
}

void VLMSettingSwitchCell::awakeFromNib() {
    selectionStyle = plat::TableViewCellSelectionStyle::None;
    // Done before the target is added, so putting the stored value on the switch cannot be taken
    // for a change by the user and written back.
    update();
    valueSwitch->addTarget(plat::bindWeak(this, &VLMSettingSwitchCell::onSwitchValueChanged),
                           plat::ControlEventValueChanged, weak_from_this());
}

// Places the switch from the right edge and gives the title what is left. With a content width of
// 320 and a switch 50 wide, the switch starts at 255 and the title runs from 15 to 240, leaving 15
// between them. In a very narrow cell the title width stops at 0 instead of turning negative.
void VLMSettingSwitchCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect bounds = contentView()->bounds();
    const double switchX = bounds.width() - kSwitchInset - plat::Switch::kWidth;
    valueSwitch->setFrame({switchX, (bounds.height() - plat::Switch::kHeight) / 2, plat::Switch::kWidth,
                           plat::Switch::kHeight});
    titleLabel->setFrame({kTitleInset, 0, std::max(0.0, switchX - 2 * kTitleInset), bounds.height()});
}

std::shared_ptr<VLMSettingWifiWarningTableViewCell> VLMSettingWifiWarningTableViewCell::make() {
    return awoken<VLMSettingWifiWarningTableViewCell>();
}
VLMSettingWifiWarningTableViewCell::VLMSettingWifiWarningTableViewCell()
    : VLMSettingSwitchCell(kReuseIdentifier, plat::localized("wifi_warning_switch")) {}
// Uses the same key as the handler below, so a flip is what the next cell made will show. The true
// passed along is the value for a flag not yet stored.
void VLMSettingWifiWarningTableViewCell::update() {
    valueSwitch->setOn(VLMSettingConfig::getBoolValueForSettingKey(kVLMSettingKeyWifiWarningShow, true));
}
void VLMSettingWifiWarningTableViewCell::onSwitchValueChanged() {
    VLMSettingConfig::setValue(valueSwitch->isOn(), kVLMSettingKeyWifiWarningShow);
}

std::shared_ptr<VLMUserImprovementTableViewCell> VLMUserImprovementTableViewCell::make() {
    return awoken<VLMUserImprovementTableViewCell>();
}
VLMUserImprovementTableViewCell::VLMUserImprovementTableViewCell()
    : VLMSettingSwitchCell(kReuseIdentifier, plat::localized("user_improvement_switch")) {}
void VLMUserImprovementTableViewCell::update() {
    valueSwitch->setOn(VLMSettingConfig::getBoolValueForSettingKey(kVLMSettingKeyStatSend, true));
}
// The device-log row reads this key too when it is woken, so a change here shows in such rows made
// later.
void VLMUserImprovementTableViewCell::onSwitchValueChanged() {
    VLMSettingConfig::setValue(valueSwitch->isOn(), kVLMSettingKeyStatSend);
}

std::shared_ptr<VLMDeviceLogMessageTableViewCell> VLMDeviceLogMessageTableViewCell::make() {
    return awoken<VLMDeviceLogMessageTableViewCell>();
}
VLMDeviceLogMessageTableViewCell::VLMDeviceLogMessageTableViewCell()
    : VLMSettingSwitchCell(kReuseIdentifier, plat::localized("device_log_message_switch")) {}
void VLMDeviceLogMessageTableViewCell::update() {
    valueSwitch->setOn(VLMSettingConfig::getBoolValueForSettingKey(kVLMSettingKeyStatSend, true));
}
// Mirrors the user-improvement setting and stores nothing.
void VLMDeviceLogMessageTableViewCell::onSwitchValueChanged() {}

std::shared_ptr<VLMSettingUpdateAppTableViewCell> VLMSettingUpdateAppTableViewCell::make() {
    return awoken<VLMSettingUpdateAppTableViewCell>();
}
// Overrides neither update nor the change handler, so the empty base versions run and a flip
// alters nothing but the switch.
VLMSettingUpdateAppTableViewCell::VLMSettingUpdateAppTableViewCell()
    : VLMSettingSwitchCell({}, plat::localized("update_app_switch")) {}
