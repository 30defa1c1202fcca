#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "ui/common/KPXRateView.h"
#include "ui/common/VLMViewController.h"

// Rows of the tourism category lists. Each writes every field it shows at every fill: a row past the
// end of the category (it changed between the count and the row) is blank, never a reused row's texts.

// Codes 0 to 3: name and address.
class VLMDrovankTourDefaultTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTourDefaultTableViewCell";
    explicit VLMDrovankTourDefaultTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
    void layoutSubviews() override;
    void updateData(std::int64_t tourType, std::size_t index);

    std::int64_t tourType = -1;
    std::shared_ptr<plat::Label> titleLable, addressLabel;
};

// Code 5: name, business scope and licence.
class VLMDrovankTourAgencyTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTourAgencyTableViewCell";
    explicit VLMDrovankTourAgencyTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
    void layoutSubviews() override;
    void updateData(std::int64_t tourType, std::size_t index);

    std::int64_t tourType = -1;
    std::shared_ptr<plat::Label> titleLable, managerment, license;
};

// Code 6: name, address and the star rating.
class VLMDrovankTourHotelTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTourHotelTableViewCell";
    explicit VLMDrovankTourHotelTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
    void layoutSubviews() override;
    void updateData(std::int64_t tourType, std::size_t index);

    std::int64_t tourType = -1;
    std::shared_ptr<plat::Label> titleLable, addressLabel;
    std::shared_ptr<KPXRateView> starView;
};

// Every entry the guide fetched for one category; rows open the item screen (not for agencies).
class VLMDrovankTourTableViewController : public VLMViewController,
                                          public plat::TableViewDataSource,
                                          public plat::TableViewDelegate {
public:
    static constexpr double kTopInset = 64;
    // init, then setTourType.
    static std::shared_ptr<VLMDrovankTourTableViewController> make(std::int64_t tourType);
    ~VLMDrovankTourTableViewController() override;

    void viewDidLoad() override;
    void initNavigationBarTitle();

    int numberOfSectionsInTableView(plat::TableView&) override;
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) override;

    std::int64_t tourType = -1;
    std::shared_ptr<plat::TableView> tableview;
};

// The title key of a category's screens; null for the codes without one.
const char* vlm_tourTitleKey(std::int64_t tourType);
