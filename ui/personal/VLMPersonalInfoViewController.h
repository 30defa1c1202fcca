#pragma once

#include <memory>
#include <vector>

#include "platform/core/Observation.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "ui/personal/VLMStaticCells.h"

class VLMPersonalHeadTableViewCell;
class VLMSettingTableViewCell;
class VLMLogOutTableViewCell;

// My account: the avatar (picked, framed and uploaded at once), the nickname, signature and detail
// rows, the password and the safety message, and the logout. Pushed by the personal centre while an
// account is stored. Main loop only.
class VLMPersonalInfoViewController : public plat::ViewController,
                                      public plat::TableViewDataSource,
                                      public plat::TableViewDelegate,
                                      public plat::ImagePickerControllerDelegate {
public:
    static constexpr double kRowHeight = 44, kBottomInset = 49, kUploadFailureMessage = 1.0;
    static constexpr const char* kPageName = "AccountInfoView";

    VLMPersonalInfoViewController();

    void viewDidLoad() override;

    // `first` is not used.
    void updateView(bool first);
    void onAvatarImagePressed();
    // 0 the library, 1 the camera (offered only where the platform has one).
    void actionSheetClickedButton(plat::ImagePickerSourceType source);
    void onLogout();

    void didFinishPickingMedia(plat::ImagePickerController& picker,
                               const plat::ImagePickerResult& result) override;
    void didCancel(plat::ImagePickerController& picker) override;

    int numberOfSectionsInTableView(plat::TableView&) override;
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override;
    double heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) override;
    double heightForHeaderInSection(plat::TableView&, int section) override;
    double heightForFooterInSection(plat::TableView&, int) override { return 0.1; }
    void didSelectRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;

    std::shared_ptr<plat::TableView> tableView;
    std::shared_ptr<VLMPersonalHeadTableViewCell> headCell;
    std::shared_ptr<VLMSettingTableViewCell> nickNameCell, signatureCell, detailInfoCell, modifyPasswordCell,
        safeMessageCell;
    std::shared_ptr<VLMLogOutTableViewCell> logoutCell;
    VLMCellSections cellArray;

private:
    void present(const std::shared_ptr<plat::ViewController>& screen);
    plat::Subscription userInfoChanged_;
};
