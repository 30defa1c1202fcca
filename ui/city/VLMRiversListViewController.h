#pragma once

#include <memory>
#include <string>
#include <vector>

#include "module/city/VLMRiversDataGetter.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "ui/common/VLMViewController.h"

class VLMRiversLocationViewController;

// A river point's row: its name, and its class text in the class's colour.
class VLMRiversTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMRiversTableViewCell";
    explicit VLMRiversTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
    void layoutSubviews() override;
    void updateData(const VLMRiversQualityInfo& point);

    std::shared_ptr<plat::Label> nameLabel, valueLabel;
};

// The river screen's list page: one row per monitoring point in the feed's order; a tap shows the row's
// point on the map page.
class VLMRiversListViewController : public VLMViewController,
                                    public plat::TableViewDataSource,
                                    public plat::TableViewDelegate {
public:
    // The list reports the map's page name, as it always has.
    static constexpr const char* kPageName = "RiverQualityMapView";
    static constexpr double kRowHeight = 44;

    VLMRiversListViewController();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void setEntities(std::vector<VLMRiversQualityInfo> points) { entities = std::move(points); }
    void updateData();
    int numberOfRowsInSection(plat::TableView& tableView, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView& tableView,
                                                               const plat::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;

    std::shared_ptr<plat::TableView> tableview;
    std::vector<VLMRiversQualityInfo> entities;
    std::vector<VLMRiversQualityInfo> nearest;
    std::weak_ptr<VLMRiversLocationViewController> riversViewController;
};
