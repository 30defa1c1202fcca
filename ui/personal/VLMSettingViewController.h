#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// The settings of the personal centre, standing in until they are built. It shows its title.
class VLMSettingViewController : public plat::ViewController {
public:
    // initWithStyle:
    explicit VLMSettingViewController(plat::TableViewStyle style = plat::TableViewStyle::Grouped)
        : style(style) {}
    void viewDidLoad() override;

    plat::TableViewStyle style;
};
