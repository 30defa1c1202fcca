#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"

// A settings row: a title on the left and a switch on the right that stands for one stored flag.
// `awakeFromNib` (run once the cell is made) reads the flag; a change of the switch is handled by the
// subclass. Main loop only.
class VLMSettingSwitchCell : public plat::TableViewCell {
public:
    VLMSettingSwitchCell(const std::string& reuseIdentifier, const std::string& title);

    void awakeFromNib();
    virtual void update() {}
    virtual void onSwitchValueChanged() {}
    void layoutSubviews() override;

    std::shared_ptr<plat::Label> titleLabel;
    std::shared_ptr<plat::Switch> valueSwitch;
};

// Whether the Wi-Fi warning is to be shown; nothing else reads the flag yet.
class VLMSettingWifiWarningTableViewCell : public VLMSettingSwitchCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMSettingWifiWarningTableViewCell";
    static std::shared_ptr<VLMSettingWifiWarningTableViewCell> make();
    VLMSettingWifiWarningTableViewCell();
    void update() override;
    void onSwitchValueChanged() override;
};

// Whether usage statistics and connection events may be uploaded.
class VLMUserImprovementTableViewCell : public VLMSettingSwitchCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMUserImprovementTableViewCell";
    static std::shared_ptr<VLMUserImprovementTableViewCell> make();
    VLMUserImprovementTableViewCell();
    void update() override;
    void onSwitchValueChanged() override;
};

// The device-log-message flag: its own stored value, the user-improvement flag until it is first set.
class VLMDeviceLogMessageTableViewCell : public VLMSettingSwitchCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDeviceLogMessageTableViewCell";
    static std::shared_ptr<VLMDeviceLogMessageTableViewCell> make();
    VLMDeviceLogMessageTableViewCell();
    void update() override;
    void onSwitchValueChanged() override;
};

// The application-update switch that no screen shows; it neither reads nor stores anything.
class VLMSettingUpdateAppTableViewCell : public VLMSettingSwitchCell {
public:
    static std::shared_ptr<VLMSettingUpdateAppTableViewCell> make();
    VLMSettingUpdateAppTableViewCell();
};
