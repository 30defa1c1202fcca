#pragma once

#include <memory>
#include <string>

#include "module/portal/VLMDrovankCreativityDataGetter.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "ui/common/VLMCardGridPage.h"

class VLMViewController;

// The district home of Drovank, inside the districts page: a card grid of a banner through which the
// district's title picture shows (growing when the grid is pulled down), six service tiles, and the
// district's active activities under "热门活动", each opening its web page.
class VLMDrovankViewController : public VLMCardGridPage<> {
public:
    static constexpr const char* kHealthPageName = "DrovankHealthView";
    static constexpr const char* kTitleImage = "bg_drovank_title.jpg";
    static constexpr double kBannerScreenFactor = static_cast<double>(0.4f);
    static constexpr double kTileHeight = 0.9;
    static constexpr double kActivityRowHeight = 46;
    static constexpr double kActivityHeaderHeight = 30;
    static constexpr double kTilesFooterHeight = 6;
    static constexpr double kActivitiesFooterHeight = 32;
    enum Section : int { SectionBanner = 0, SectionTiles = 1, SectionActivities = 2 };
    // The tile table entry each position of the tiles shows.
    static constexpr long kTileEntries[] = {0, 1, 2, 5, 4, 6};

    static std::shared_ptr<VLMDrovankViewController> initWithContainerViewController(
        const std::shared_ptr<VLMViewController>& container);

    // The banner's height on a screen `screenHeight` points high: 0.4 of it, at most 220 points.
    static double bannerHeight(double screenHeight);
    static double bannerHeight();

    void viewDidLoad() override;
    void loadData();
    void loadDataForHotActivity();
    // Places the title picture for the grid's vertical content offset.
    void updateOffset(double offset) override;
    // Starts the outside application of `scheme`, else opens `webURL` outside; `appName` is unused.
    void openApp(const std::string& scheme, const std::string& webURL, const std::string& appName);

    std::shared_ptr<plat::CollectionViewCell> cellForItemAtIndexPath(
        plat::CollectionView&, const plat::IndexPath& indexPath) override;
    std::shared_ptr<plat::CollectionReusableView> viewForSupplementaryElementOfKind(
        plat::CollectionView&, const std::string& kind, const plat::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(plat::CollectionView&, const plat::IndexPath& indexPath) override;

    double headerHeightForSection(long section) override;
    double footerHeightForSection(long section) override;

    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::ImageView> titleImageView;
    std::shared_ptr<VLMDrovankCreativityDataGetter> dataGetter;

private:
    void selectTile(int position);
    void selectActivity(int row);
};
