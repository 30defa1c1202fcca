#pragma once

#include <memory>

#include "module/devices/VLMDeviceObject.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One row of the device list: the device's icon (online while it is signed in now), its name, its
// last login and its status.
class VLMDeviceTableViewCellSimple : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDeviceTableViewCellSimple";
    static constexpr double kHeight = 60;

    static std::shared_ptr<VLMDeviceTableViewCellSimple> make();
    VLMDeviceTableViewCellSimple();

    void setDeviceObject(std::shared_ptr<VLMDeviceObject> device) { deviceObject = std::move(device); }
    void update();

    std::shared_ptr<VLMDeviceObject> deviceObject;
    std::shared_ptr<plat::ImageView> deviceImageView;
    std::shared_ptr<plat::Label> phoneLabel;
    std::shared_ptr<plat::Label> loginDateLabel;
    std::shared_ptr<plat::Label> statusLabel;
};
