#pragma once

#include "platform/ui/ViewController.h"

// The personal tab, standing in until the personal centre is built: its title, and the device list it
// opens on request.
class VLMPersonalViewController : public plat::ViewController {
public:
    void viewDidLoad() override;
    // Back to the tab's root, then the device list pushed over it; the bottom bar hides.
    void showDeviceManagementView();
};
