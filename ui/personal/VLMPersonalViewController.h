#pragma once

#include <memory>
#include <vector>

#include "platform/core/Observation.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "ui/personal/VLMStaticCells.h"

class VLMAvatarTableViewCell;
class VLMSettingTableViewCell;

// The personal tab: the person's header and the rows into the personal centre (my account, devices,
// settings, about, feedback). Rows that need an account open the login screen while none is stored.
// The main screen makes a new one for each selection of the tab, as the root of a navigation
// controller on which every screen it opens is pushed. Main loop only.
class VLMPersonalViewController : public plat::ViewController,
                                  public plat::TableViewDataSource,
                                  public plat::TableViewDelegate {
public:
    static constexpr double kRowHeight = 44, kSectionFooterHeight = 22, kSectionHeaderHeight = 0.01,
                            kBottomInset = 49;
    static constexpr const char* kPageName = "PersonalView";
    VLMPersonalViewController() { setPageName(kPageName); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void updateView();
    void updateBadgeValue();
    // Back to the tab's root, then the device list pushed over it; the bottom bar hides. No login or
    // main-device check.
    void showDeviceManagementView();
    void onAvatarImagePressed();
    void onAchieveViewPressed();
    void accessoryButtonTappedForRowWithIndexPath(plat::TableView& tableView,
                                                  const plat::IndexPath& indexPath);

    int numberOfSectionsInTableView(plat::TableView&) override;
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override;
    double heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) override;
    double heightForHeaderInSection(plat::TableView&, int) override { return kSectionHeaderHeight; }
    double heightForFooterInSection(plat::TableView&, int) override { return kSectionFooterHeight; }
    void didSelectRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;

    std::shared_ptr<plat::TableView> tableView;
    std::shared_ptr<VLMAvatarTableViewCell> avatarCell;
    std::shared_ptr<plat::TableViewCell> achivementCell;
    std::shared_ptr<VLMSettingTableViewCell> accountCell;
    std::shared_ptr<VLMSettingTableViewCell> deviceManageCell;
    std::shared_ptr<plat::TableViewCell> settingCell;
    std::shared_ptr<plat::TableViewCell> aboutCell;
    std::shared_ptr<plat::TableViewCell> feedbackCell;
    VLMCellSections cellArray;

private:
    void showLoginScreen();
    void push(const std::shared_ptr<plat::ViewController>& screen);
    std::vector<plat::Subscription> observations_;
};
