#pragma once

#include "platform/ui/ViewController.h"

// The device list of the personal centre, standing in until the personal centre is built. Leaving it
// brings the main screen's bottom bar back.
class VLMDevicesManageViewController : public plat::ViewController {
public:
    void viewDidLoad() override;
    void willMoveToParentViewController(plat::ViewController* parent) override;
};
