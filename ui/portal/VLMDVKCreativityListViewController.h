#pragma once

#include <memory>
#include <optional>

#include "module/portal/VLMDrovankCreativityDataGetter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "ui/common/VLMViewController.h"
#include "ui/portal/VLMDistrictViews.h"

// A row of the activities list: the activity's picture across the row, its title below.
class VLMDVKCreativityTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDVKCreativityTableViewCell";
    static constexpr double kPictureInset = 4;
    static constexpr double kPictureAspect = 2.5;
    static constexpr double kTitleHeight = 34;

    explicit VLMDVKCreativityTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
    // The cell as its interface file makes it, awake.
    static std::shared_ptr<VLMDVKCreativityTableViewCell> loadFromNib();

    // (screen width - 8) / 2.5 + 34.
    static double rowHeight();

    void awakeFromNib();
    void setInfo(const VLMDVKCreativityInfo& info);
    // The picture (none while it loads, and none without an address) and the title.
    void updateUI(const VLMDVKCreativityInfo& info);
    void layoutSubviews() override;

    std::shared_ptr<plat::ImageView> creativityImageView;
    std::shared_ptr<plat::Label> titleLabel;
    std::optional<VLMDVKCreativityInfo> info;

private:
    VLMPictureGeneration generation_ = vlm_pictureGeneration();
};

// Every activity of the district, each opening its web page. Fetched once, when the view loads.
class VLMDVKCreativityListViewController : public VLMViewController,
                                           public plat::TableViewDataSource,
                                           public plat::TableViewDelegate {
public:
    static constexpr const char* kPageName = "DrovankCreativeView";
    VLMDVKCreativityListViewController() { setPageName(kPageName); }
    static constexpr double kTopInset = 64;

    void viewDidLoad() override;

    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) override;

    std::shared_ptr<plat::TableView> tableView;
    std::shared_ptr<VLMDrovankCreativityDataGetter> dataGetter;
};
