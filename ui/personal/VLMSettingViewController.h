#pragma once

#include "ui/common/VLMBackgroundedTableViewController.h"

// The settings: the Wi-Fi warning, user-improvement and device-log-message switches, one section
// each. A switch reads its flag when its cell is made; a change writes the flag at once.
class VLMSettingViewController : public VLMBackgroundedTableViewController {
public:
    static constexpr double kRowHeight = 44;
    static constexpr const char* kPageName = "SettingView";

    // initWithStyle:
    explicit VLMSettingViewController(plat::TableViewStyle style = plat::TableViewStyle::Grouped)
        : VLMBackgroundedTableViewController(style) {
        setPageName(kPageName);
    }
    void viewDidLoad() override;

    int numberOfSectionsInTableView(plat::TableView&) override { return 3; }
    int numberOfRowsInSection(plat::TableView&, int) override { return 1; }
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override;
    std::optional<std::string> titleForFooterInSection(plat::TableView&, int section) override;
    double heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath&) override { return kRowHeight; }
};
