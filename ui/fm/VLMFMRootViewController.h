#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Observation.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "ui/common/VLMCardGridPage.h"
#include "ui/common/VLMCustomFlowLayout.h"
#include "ui/fm/VLMCollectionItemFM.h"
#include "ui/fm/VLMPlayerToolbar.h"

class VLMRefreshHeader;

// Opens the radio's detail screen over `opener`, sliding in from the right like a push.
void vlm_fmOpenRadio(plat::ViewController& opener, const VLMFMRadioInfo& radio);
// Presents the full-screen player over `opener` with `item` (nothing: the player's current one).
void vlm_fmOpenPlayer(plat::ViewController& opener, const std::optional<VLMFMItemInfo>& item);
// The mini bar of a host screen at `y`, which opens the full-screen player when tapped.
std::shared_ptr<VLMPlayerToolbar> vlm_fmMakePlayerToolbar(plat::ViewController& host, double y);
// The grid of the FM home and the more-radios list.
std::shared_ptr<plat::CollectionView> vlm_fmMakeGrid(const std::shared_ptr<VLMCustomFlowLayout>& layout);

// The FM home: a banner, the top three dialect radios, four hot and four selected radios, refreshed at
// every appearance under a loading overlay until the first refresh ends, and the mini player bar.
class VLMFMRootViewController : public VLMCardGridPage<VLMCollectionItemFM> {
public:
    static constexpr const char* kPageName = "RezezFMView";

    static std::shared_ptr<VLMFMRootViewController> initWithNibName(const std::string& nibName);

    VLMFMRootViewController() { setPageName(kPageName); }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void loadData();
    void touchViewTag(long tag);
    void showMoreHotRaido();
    void showMoreSelectedRadio();
    void tapPlayerTool();
    // One refresh of the three radio sections; `done` runs when all three requests have called back.
    void updateValue(std::function<void()> done);
    void backAction();

    std::shared_ptr<plat::CollectionViewCell> cellForItemAtIndexPath(
        plat::CollectionView&, const plat::IndexPath& indexPath) override;
    std::shared_ptr<plat::CollectionReusableView> viewForSupplementaryElementOfKind(
        plat::CollectionView&, const std::string& kind, const plat::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(plat::CollectionView&, const plat::IndexPath& indexPath) override;
    void scrollViewDidScroll(plat::ScrollView&) override;

    double headerHeightForSection(long section) override;
    double footerHeightForSection(long section) override;

    std::shared_ptr<VLMPlayerToolbar> playerToolbar;
    std::shared_ptr<plat::View> bgView;  // the loading overlay; null once removed
    std::shared_ptr<plat::ImageView> bgView_imageView;
    std::shared_ptr<VLMRefreshHeader> refreshHeader;

private:
    void removeLoadingOverlay();

    plat::Subscription currentTimeChanged_;
};

// The whole fetched page of hot or selected radios, one per row, with the mini player bar.
class VLMRadioListViewController : public plat::ViewController,
                                   public plat::CollectionViewDataSource,
                                   public plat::CollectionViewDelegate,
                                   public VLMCustomFlowlayoutDelegate {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    int numberOfSectionsInCollectionView(plat::CollectionView&) override { return 1; }
    int numberOfItemsInSection(plat::CollectionView&, int section) override;
    std::shared_ptr<plat::CollectionViewCell> cellForItemAtIndexPath(
        plat::CollectionView&, const plat::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(plat::CollectionView&, const plat::IndexPath& indexPath) override;
    std::shared_ptr<VLMCollectionItem> collectionItemAtIndexPath(const plat::IndexPath& indexPath) override;
    double headerHeightForSection(long) override { return 0; }
    double footerHeightForSection(long) override { return 0; }

    std::vector<VLMFMRadioInfo> radioItemInfos;
    std::vector<std::shared_ptr<VLMCollectionItemFM>> items;
    std::shared_ptr<plat::CollectionView> collectionView;
    std::shared_ptr<VLMPlayerToolbar> playerToolbar;

private:
    std::shared_ptr<VLMCustomFlowLayout> layout_;
    plat::Subscription currentTimeChanged_;
};
