/*
 * Declares a controller that acts as its own table's data source and delegate, answering from
 * views it stores as fields. viewDidLoad must have run before the row callback has a cell to give.
 */
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// Declared without their headers, which is enough for the shared_ptr fields below; the source file
// includes the full types.
class VLMSettingTableViewCell;
class VLMCompanyInfoView;

// The about screen: the application's logo and version over one row that opens the terms, and the
// operator's company and hotline at the foot.
class VLMAboutTableViewController : public plat::ViewController,
                                    public plat::TableViewDataSource,
                                    public plat::TableViewDelegate {
public:
    static constexpr double kHeaderHeight = 180, kCompanyInfoHeight = 40;
    static constexpr const char* kPageName = "AboutView";
    VLMAboutTableViewController() { setPageName(kPageName); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    int numberOfRowsInSection(plat::TableView&, int) override { return 1; }
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override;
    // Returns the same view for whatever section is asked, which suits a table with one section.
    std::shared_ptr<plat::View> viewForHeaderInSection(plat::TableView&, int) override { return headerView; }
    double heightForHeaderInSection(plat::TableView&, int) override;
    void didSelectRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;

    // These stay null until viewDidLoad fills them.
    std::shared_ptr<plat::TableView> tableView;
    std::shared_ptr<plat::View> headerView;
    std::shared_ptr<plat::Label> versionLabel;
    std::shared_ptr<VLMSettingTableViewCell> termsCell;
    std::shared_ptr<VLMCompanyInfoView> companyInfoView;
};
