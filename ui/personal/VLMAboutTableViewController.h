#pragma once

#include "platform/ui/ViewController.h"

// The about screen of the personal centre, standing in until it is built. It shows its title.
class VLMAboutTableViewController : public plat::ViewController {
public:
    void viewDidLoad() override;
};
