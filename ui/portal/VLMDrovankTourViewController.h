#pragma once

#include "ui/shell/VLMViewController.h"

// The district's tourism guide, standing in until it is built.
class VLMDrovankTourViewController : public VLMViewController {
public:
    void viewDidLoad() override;
};
