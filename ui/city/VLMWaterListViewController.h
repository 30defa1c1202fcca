#pragma once

#include <memory>
#include <string>

#include "module/city/VLMWaterQualityDataGetter.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "ui/common/VLMViewController.h"

// A drinking-water indicator's row: name, limit and average.
class VLMWaterInfoTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMWaterInfoTableViewCell";
    explicit VLMWaterInfoTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
    void layoutSubviews() override;

    std::shared_ptr<plat::Label> nameLabel, limitLabel, averageLabel;
};

// The captions over the columns of the drinking-water list.
class VLMWaterInfoHeaderView : public plat::View {
public:
    static std::shared_ptr<VLMWaterInfoHeaderView> loadFromNib();
    void layoutSubviews() override;

    std::shared_ptr<plat::Label> nameLabel, limitLabel, averageLabel;
};

// Every indicator the drinking-water feed holds, under the column captions (shown also when the list
// is empty). Reads the feed each time it fills a row; fetches nothing.
class VLMWaterListViewController : public VLMViewController,
                                   public plat::TableViewDataSource,
                                   public plat::TableViewDelegate {
public:
    static constexpr double kRowHeight = 50;
    static constexpr double kHeaderHeight = 40;

    void viewDidLoad() override;
    int numberOfSectionsInTableView(plat::TableView& tableView) override;
    int numberOfRowsInSection(plat::TableView& tableView, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView& tableView,
                                                               const plat::IndexPath& indexPath) override;
    std::shared_ptr<plat::View> viewForHeaderInSection(plat::TableView& tableView, int section) override;
    double heightForHeaderInSection(plat::TableView& tableView, int section) override;
    double heightForRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;

    std::shared_ptr<plat::TableView> tableview;
};
