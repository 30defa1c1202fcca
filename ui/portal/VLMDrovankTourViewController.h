#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/text/Date.h"
#include "platform/ui/CollectionView.h"
#include "ui/common/VLMCollectionItem.h"
#include "ui/common/VLMCustomFlowLayout.h"
#include "ui/common/VLMViewController.h"
#include "ui/portal/VLMDrovankTourViews.h"

// When a refresh of the tourism guide last began, for the process (every guide reads and sets it).
struct VLMTourRefreshDate {
    static VLMTourRefreshDate& sharedInstance();
    std::optional<plat::Date> lastRefreshStart;
};

// The district's tourism guide: a banner and eight category tiles in two titled sections. A tapped tile
// opens a card of the category's first entries under the tile's row; the same tile closes it, another
// moves it. Every category is fetched when the guide appears (at most every 300 s) and by a pull.
class VLMDrovankTourViewController : public VLMViewController,
                                     public plat::CollectionViewDataSource,
                                     public plat::CollectionViewDelegate,
                                     public VLMCustomFlowlayoutDelegate {
public:
    static constexpr const char* kPageName = "DrovankTravelView";
    VLMDrovankTourViewController() { setPageName(kPageName); }
    static constexpr double kRefreshInterval = 300.0;
    static constexpr double kRefreshDelay = 0.5;
    static constexpr double kTopInset = 64;
    static constexpr std::int64_t kPageIndex = 0, kPageCount = 100;
    enum ItemType : long {
        TypeBanner = 36,
        TypeWenbo = 37,
        TypeShopping = 38,
        TypeWenchuang = 39,
        TypeHistory = 40,
        TypeTravelmap = 41,
        TypeTravelagency = 42,
        TypeHotel = 43,
        TypeSpot = 44,
        CardWenbo = 45,
        CardShopping = 46,
        CardWenchuang = 47,
        CardHistory = 48,
        CardTravelmap = 49,
        CardTravelagency = 50,
        CardHotel = 51,
        CardSpot = 52,
        TypeFiller = 53,
    };

    ~VLMDrovankTourViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void startRefreshControl();
    void loadData();
    void handleRefreshControlEvent(plat::Control& sender);
    // Every category at once, each reloading its section; `block` runs on the main loop after the last.
    void updateValue(std::function<void()> block);
    // A card's row `tag` of category `tourType` was tapped.
    void touchViewTag(std::int64_t tag, std::int64_t tourType);
    // Opens the card of the tile at `indexPath`.
    void collectionViewSelectedIndexPath(plat::CollectionView& view, const plat::IndexPath& indexPath);

    int numberOfSectionsInCollectionView(plat::CollectionView&) override;
    int numberOfItemsInSection(plat::CollectionView&, int section) override;
    std::shared_ptr<plat::CollectionViewCell> cellForItemAtIndexPath(
        plat::CollectionView&, const plat::IndexPath& indexPath) override;
    std::shared_ptr<plat::CollectionReusableView> viewForSupplementaryElementOfKind(
        plat::CollectionView&, const std::string& kind, const plat::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(plat::CollectionView&, const plat::IndexPath& indexPath) override;
    void scrollViewDidEndDragging(plat::ScrollView& scrollView, bool willDecelerate) override;

    std::shared_ptr<VLMCollectionItem> collectionItemAtIndexPath(const plat::IndexPath& indexPath) override;
    double headerHeightForSection(long section) override;
    double footerHeightForSection(long section) override;

    VLMItemSections<VLMCollectionItem> items;
    std::shared_ptr<plat::CollectionView> collectionView;
    std::shared_ptr<VLMSpinnerRefreshControl> refreshControl;
    std::optional<plat::IndexPath> insertedItem;
    std::optional<plat::IndexPath> selectedItem;
    bool updating = false;

private:
    std::shared_ptr<VLMCustomFlowLayout> layout_;
    plat::TimerHandle delayedRefresh_;
};
