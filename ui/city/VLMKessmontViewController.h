#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/text/Date.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "ui/common/VLMCardGridPage.h"
#include "ui/common/VLMRefreshHeader.h"

class VLMViewController;
class VLMWifiDetector;

// When a refresh through the dashboard's pull-to-refresh header last completed, for the process.
struct VLMDashboardRefreshDate {
    static VLMDashboardRefreshDate& sharedInstance();
    std::optional<plat::Date> dashboardLastRefreshDate;
};

// The city dashboard, the home pager's first page: the weather card over nine tiles of the city
// feeds on one card grid, under a parallax title picture. A tapped tile opens its detail card after
// the tile's row; the same tile closes it, another moves it. The dashboard keeps no data: its cells
// read the feeds' getters whenever they are filled.
class VLMKessmontViewController : public VLMCardGridPage<> {
public:
    static constexpr const char* kPageName = "KessmontView";
    static constexpr double kRefreshInterval = 300.0;
    static constexpr double kRefreshDelay = 0.5;
    static constexpr double kTitleShrink = 1.2;
    static constexpr double kWeatherTransitionDuration = 0.3;
    // The kinds of the grid's items, kept in their `type`.
    enum class ItemType : long {
        TypeWeather = 0,
        TypePlate = 2,
        TypeStockIndex = 3,
        TypeGas = 4,
        TypeTraffic = 5,
        TypeRivers = 6,
        TypeFood = 7,
        TypeRoad = 8,
        TypeSports = 9,
        TypeLottery = 10,
        CardGas = 11,
        CardRivers = 12,
        CardPlate = 13,
        CardStockIndex = 14,
        CardTraffic = 15,
        CardFood = 16,
        CardLottery = 17,
        CardSports = 18,
        CardRoad = 19,
    };

    static std::shared_ptr<VLMKessmontViewController> initWithContainerViewController(
        const std::shared_ptr<VLMViewController>& container);
    VLMKessmontViewController() { setPageName(kPageName); }

    void viewDidLoad() override;

    // The automatic refresh: through the header half a second later, unless a refresh through it
    // completed less than 300 s ago or one is running.
    void updateWithIndicator();
    // Every feed at once, each reloading its own item; `callback` runs on the main loop after the
    // last feed has answered.
    void updateValueFromCache(bool fromCache, std::function<void()> callback);
    void loadData();
    void updateOffset(double y) override;
    // Opens the card of the tile at `indexPath`.
    void collectionViewSelectedIndexPath(plat::CollectionView& view, const plat::IndexPath& indexPath);
    // The weather card's height: 0.4 of the screen's height, at most 220 points.
    static double cardHeight();

    std::shared_ptr<plat::CollectionViewCell> cellForItemAtIndexPath(
        plat::CollectionView&, const plat::IndexPath& indexPath) override;
    std::shared_ptr<plat::CollectionReusableView> viewForSupplementaryElementOfKind(
        plat::CollectionView&, const std::string& kind, const plat::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(plat::CollectionView&, const plat::IndexPath& indexPath) override;
    void scrollViewDidScroll(plat::ScrollView&) override;

    double headerHeightForSection(long section) override;

    std::weak_ptr<VLMViewController> containerViewController;
    plat::ImagePtr titleImage;
    std::shared_ptr<plat::ImageView> titleImageView;
    std::shared_ptr<plat::View> coverView;
    std::shared_ptr<VLMRefreshHeader> refreshHeader;
    std::optional<plat::IndexPath> insertedItem;
    std::optional<plat::IndexPath> selectedItem;
    bool updating = false;
    // How often the automatic refresh was asked for.
    int updateRequests = 0;

private:
    void setIndicatorVisible(const plat::IndexPath& indexPath, bool visible);
    // Reloads the tile at grid position `position` (counted without an open card); an open card keeps
    // what it shows.
    void reloadTile(std::size_t position);
    void showWeatherDetail();

    std::shared_ptr<VLMWifiDetector> detector_;
    plat::TimerHandle delayedRefresh_;
};
