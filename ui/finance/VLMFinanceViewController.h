#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/text/Date.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "ui/common/VLMCardGridPage.h"
#include "ui/common/VLMRefreshHeader.h"

class VLMViewController;

// The date of the last completed refresh of any finance page, for the process (fresh for each test).
struct VLMFinanceRefreshDate {
    static VLMFinanceRefreshDate& sharedInstance();
    std::optional<plat::Date> date;
};

// The finance page of the home pager: index quotes, six ranking tiles and the newest strategy news
// on a card grid under a parallax title picture. It keeps no data: its cells read the finance getter
// whenever they are filled. Screens it opens go on the container's stack.
class VLMFinanceViewController : public VLMCardGridPage<> {
public:
    static constexpr const char* kPageName = "FinanceView";
    static constexpr const char* kSectionHeaderIdentifier = "VLMFinanceSectionHeader";
    static constexpr double kRefreshInterval = 300.0;  // seconds before an appearance refreshes again
    static constexpr double kRefreshDelay = 0.5;
    static constexpr double kTitleScale = 1.38;
    static constexpr double kNewsCardHeight = 220;
    static constexpr double kNewsSectionHeader = 8;
    static constexpr int kLoadCount = 8;
    // The kinds of the grid's items, kept in their `type`.
    enum class ItemType : long { TypeTop = 31, TypeRanking = 32, TypeNews = 33 };

    static std::shared_ptr<VLMFinanceViewController> initWithContainerViewController(
        const std::shared_ptr<VLMViewController>& container);

    VLMFinanceViewController() { setPageName(kPageName); }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // One refresh: the eight loads at once, each reloading its item; `completion` runs on the main
    // loop after the last has called back.
    void updateValue(std::function<void()> completion);
    void loadData();
    // Places the title picture for the grid's vertical content offset.
    void updateOffset(double offset) override;
    // The top cell's height: 0.4 of the screen's height, at most 220 points.
    static double topHeight();

    void showSearchStockViewController();
    void showPredictViewController();
    void showNewsViewController(const std::string& address);
    void showNewsListViewController();

    std::shared_ptr<plat::CollectionViewCell> cellForItemAtIndexPath(
        plat::CollectionView&, const plat::IndexPath& indexPath) override;
    std::shared_ptr<plat::CollectionReusableView> viewForSupplementaryElementOfKind(
        plat::CollectionView&, const std::string& kind, const plat::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(plat::CollectionView&, const plat::IndexPath& indexPath) override;
    void scrollViewDidScroll(plat::ScrollView&) override;

    double headerHeightForSection(long section) override;

    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::ImageView> titleImageView;
    std::shared_ptr<VLMRefreshHeader> refreshHeader;

private:
    void openSelfStocks();
    plat::TimerHandle delayedRefresh_;
};
