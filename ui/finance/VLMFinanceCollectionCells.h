#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "module/finance/VLMFinanceModels.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/common/VLMCollectionViewCell.h"

class VLMViewController;
class VLMFinanceViewController;

// The top of the finance page: the two mainland index quotes over the title picture, with the stock
// search and the market forecast buttons.
class VLMFinanceTopCollectionViewCell : public plat::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMFinanceTopCollectionViewCell";
    static std::shared_ptr<VLMFinanceTopCollectionViewCell> loadFromNib();

    void buildInterface();
    void awakeFromNib();
    void layoutSubviews() override;
    // Reads the getter's quotes afresh.
    void update();
    void onStockButtonPressed();
    void onPredictButtonPressed();

    std::weak_ptr<VLMViewController> containerViewController;
    std::weak_ptr<VLMFinanceViewController> financeViewController;
    std::shared_ptr<plat::Button> stockButton, predictButton;
    std::shared_ptr<plat::View> kmxPanel, shzPanel;
    std::shared_ptr<plat::Label> kmxNameLabel, kmxPriceLabel, kmxPercentLabel;
    std::shared_ptr<plat::Label> shzNameLabel, shzPriceLabel, shzPercentLabel;
};

// One ranking tile: its group, the first entry's name and change, and an up or down icon.
class VLMFinanceGeneralCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMFinanceGeneralCollectionViewCell";
    enum class DataType : long {
        CompanyUp = 0,
        CompanyDown = 1,
        IndustryUp = 2,
        IndustryDown = 3,
        HotStock = 4,
        SelfStock = 5,
    };
    static std::shared_ptr<VLMFinanceGeneralCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMFinanceGeneralCollectionViewCell>();
    }

    void buildInterface() override;
    void layoutSubviews() override;
    // Fills the tile of `dataType` from the getter; nothing without one.
    void update();
    void updateCompanyUp();
    void updateCompanyDown();
    void updateIndustryUp();
    void updateIndustryDown();
    void updateHotStock();
    void updateSelfStock();
    // Red above 0, else green.
    void configureLabel(plat::Label& label, double number);

    std::optional<DataType> dataType;
    std::shared_ptr<plat::Label> groupLabel, nameLabel, changeLabel;
    std::shared_ptr<plat::ImageView> imageView;

private:
    // `name` and `change` of the first entry (when there is one); the up icon when `up`.
    void show(const char* groupKey, const std::optional<std::string>* name, const double* change, bool up,
              const char* upIcon, const char* downIcon);
    // The tile whose entry the name and change labels hold; none before the first or after a blanking.
    std::optional<DataType> entryOf_;
};

// The card of the three newest strategy news entries; its title bar opens the news list.
class VLMFinanceNewsCollectionViewCell : public plat::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMFinanceNewsCollectionViewCell";
    static constexpr double kHeadHeight = 44;
    static std::shared_ptr<VLMFinanceNewsCollectionViewCell> loadFromNib();

    void buildInterface();
    void awakeFromNib();
    void layoutSubviews() override;
    void update();
    void headViewPressed();
    // Row n (1 to 3) opens its entry's page.
    void newsPressed(std::size_t n);
    void firstNewsPressed() { newsPressed(1); }
    void secondNewsPressed() { newsPressed(2); }
    void threeNewsPressed() { newsPressed(3); }

    std::weak_ptr<VLMViewController> containerViewController;
    std::weak_ptr<VLMFinanceViewController> financeViewController;
    std::shared_ptr<plat::View> headView;
    std::shared_ptr<plat::Label> headTitleLabel, headMoreLabel;
    std::shared_ptr<plat::View> firstNewsView, secondNewsView, threeNewsView;
    std::shared_ptr<plat::Label> firstNewsTitleLabel, firstNewsPublishTimeLabel, firstNewsRelatedSharesLabel;
    std::shared_ptr<plat::Label> secondNewsTitleLabel, secondNewsPublishTimeLabel,
        secondNewsRelatedSharesLabel;
    std::shared_ptr<plat::Label> threeNewsTitleLabel, threeNewsPublishTimeLabel, threeNewsRelatedSharesLabel;
    // The separators above each row and above the no-data view, and their heights.
    std::shared_ptr<plat::View> firstLine, secondLine, threeLine, noDataViewLine;
    double firstLineHeight = 1, secondLineHeight = 1, threeLineHeight = 1, noDataViewLineHeight = 1;
    std::shared_ptr<plat::View> noDataView;
    std::shared_ptr<plat::Label> noDataLabel;
    std::vector<VLMFinanceNewsInfo> newsArray;

private:
    struct Row {
        std::shared_ptr<plat::View> view;
        std::shared_ptr<plat::Label> title, time, shares;
    };
    Row row(std::size_t index) const;
};
