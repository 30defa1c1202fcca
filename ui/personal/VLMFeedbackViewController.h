#pragma once

#include "platform/ui/ViewController.h"

// The feedback screen of the personal centre, standing in until it is built. It shows its title.
class VLMFeedbackViewController : public plat::ViewController {
public:
    void viewDidLoad() override;
};
