#pragma once

#include "platform/ui/ViewController.h"

// The achievements of the personal centre, standing in until it is built. It shows its title.
class VLMAchieveViewController : public plat::ViewController {
public:
    void viewDidLoad() override;
};
