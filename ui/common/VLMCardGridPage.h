#pragma once

#include <memory>

#include "platform/core/Observation.h"
#include "platform/core/WeakSelf.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"
#include "ui/common/VLMCollectionItem.h"
#include "ui/common/VLMCustomFlowLayout.h"

// The banner atop a home-pager page's card grid: `factor` of a screen `screenHeight` points high, at
// most 220 points.
double vlm_cardGridBannerHeight(double screenHeight, double factor = 0.4);
// The same on the main screen.
double vlm_cardGridBannerHeight();

// A page built on one card grid: `items` feed the grid section by section and size its layout, and a
// page with a title picture moves it in updateOffset as the grid scrolls. The page says what its cells
// and headers are; the counting is done here.
//   class Page : public VLMCardGridPage<> { ... };
//   void Page::viewDidLoad() { ...; makeCardGrid(view()->bounds()); ... }
template <class Item = VLMCollectionItem>
class VLMCardGridPage : public plat::ViewController,
                        public plat::CollectionViewDataSource,
                        public plat::CollectionViewDelegate,
                        public VLMCustomFlowlayoutDelegate {
public:
    static constexpr double kTopInset = kCardGridTopInset, kBottomInset = kCardGridBottomInset;

    int numberOfSectionsInCollectionView(plat::CollectionView&) override {
        return static_cast<int>(items.size());
    }
    int numberOfItemsInSection(plat::CollectionView&, int section) override {
        return vlm_itemCount(items, section);
    }
    std::shared_ptr<VLMCollectionItem> collectionItemAtIndexPath(const plat::IndexPath& indexPath) override {
        return vlm_itemAt(items, indexPath);
    }
    double footerHeightForSection(long) override { return 0; }
    // Lays out the title picture for the grid's vertical content offset; nothing without one.
    virtual void updateOffset(double) {}

    VLMItemSections<Item> items;
    std::shared_ptr<plat::CollectionView> collectionView;

protected:
    // `collectionView` on a new layout, as makePageCardGrid makes it for this page, with updateOffset
    // following its content offset from now on. Not in a constructor.
    void makeCardGrid(const plat::Rect& frame) {
        auto self = plat::sharedSelf(this);
        layout_ = std::make_shared<VLMCustomFlowLayout>();
        collectionView = makePageCardGrid(frame, layout_, self, self, self);
        offsetObserver_ =
            collectionView->addContentOffsetObserver(plat::bindWeak(this, &VLMCardGridPage::offsetChanged));
    }

    std::shared_ptr<VLMCustomFlowLayout> layout_;

private:
    void offsetChanged(plat::ScrollView&, plat::Point offset) { updateOffset(offset.y); }

    plat::Subscription offsetObserver_;
};
