#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/fm/VLMFmModels.h"
#include "platform/core/Observation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "ui/fm/VLMPlayerToolbar.h"

// The head of a radio: cover, user's picture, title, user, episode and favourite counts.
class VLMFMRadioHeadTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMFMRadioHeadTableViewCell";
    VLMFMRadioHeadTableViewCell()
        : plat::TableViewCell(plat::TableViewCellStyle::Default, kReuseIdentifier) {}
    // The parts of the cell's interface file.
    void buildInterface();
    void layoutSubviews() override;
    void upDateRadioInfo(const VLMFMRadioInfo& radio);
    void updateImage(const std::optional<std::string>& address, plat::ImageView& view);

    std::shared_ptr<plat::ImageView> backdrop, image, head;
    std::shared_ptr<plat::Label> title, name, itemCount, fansCount;
};

// "播放列表(n)" with the play-all button.
class VLMFMHeadTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMFMHeadTableViewCell";
    VLMFMHeadTableViewCell() : plat::TableViewCell(plat::TableViewCellStyle::Default, kReuseIdentifier) {}
    // The parts of the cell's interface file.
    void buildInterface();
    void layoutSubviews() override;
    void upDateRadioInfo(const VLMFMRadioInfo& radio);

    std::shared_ptr<plat::Label> titleLabel;
    std::shared_ptr<plat::Button> playerButton;
};

// One episode: its number, title, date and the play state icon.
class VLMFMItemTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMFMItemTableViewCell";
    VLMFMItemTableViewCell() : plat::TableViewCell(plat::TableViewCellStyle::Default, kReuseIdentifier) {}
    // The parts of the cell's interface file.
    void buildInterface();
    void layoutSubviews() override;
    void updateWithItem(const std::optional<VLMFMItemInfo>& item, long tag);

    std::shared_ptr<plat::Label> tagLabel, titleLabel, dateLabel;
    std::shared_ptr<plat::Button> playerButton;
};

// The screen of one radio: its head, the play-list row and its episodes, with the mini player bar. It
// covers the window and closes with its own back control.
class VLMFMRadioViewController : public plat::ViewController,
                                 public plat::TableViewDataSource,
                                 public plat::TableViewDelegate {
public:
    static std::shared_ptr<VLMFMRadioViewController> initWithNibName(const std::string& nibName);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void updateValue(std::function<void()> done);
    void loadData();
    void playFromFirst();
    void tapPlayerTool();
    void updateOffset(double y);
    void showActivityIndicator();
    void removeActivityIndicator();
    void backButtonAction();

    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) override;
    void scrollViewDidScroll(plat::ScrollView&) override;

    VLMFMRadioInfo radioInfo;
    std::optional<std::vector<VLMFMItemInfo>> itemLists;
    std::shared_ptr<VLMPlayerToolbar> playerToolbar;
    std::shared_ptr<plat::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<plat::TableView> tableView;
    std::shared_ptr<plat::View> topBackgroundView;
    std::shared_ptr<plat::View> backButton;
    std::shared_ptr<plat::Label> tagLabel1, tagLabel2, tagLabel3;
    std::shared_ptr<plat::ImageView> tagImage1, tagImage2, tagImage3;
    std::vector<std::shared_ptr<plat::Label>> tagLabsArr;
    std::vector<std::shared_ptr<plat::ImageView>> tagImagesArr;

private:
    plat::Subscription isplayingChanged_, currentTimeChanged_;
};
