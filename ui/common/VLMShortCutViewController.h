/*
 * Declares a page that is at once the data source, the delegate and the layout delegate of its own
 * collection view. The three roles share items, which loadData fills and the others read.
 * Navigation goes through a weakly held container, as the page itself is not a VLMViewController
 * and has no stack of its own.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"
#include "ui/common/VLMCollectionItemShortCut.h"
#include "ui/common/VLMCustomFlowLayout.h"

class VLMViewController;

// A grid of shortcuts to twenty outside applications: an installed one opens, any other shows its web
// site inside the application on the container's stack.
class VLMShortCutViewController : public plat::ViewController,
                                  public plat::CollectionViewDataSource,
                                  public plat::CollectionViewDelegate,
                                  public VLMCustomFlowlayoutDelegate {
public:
    // The constructor sets this as the page name, the name that the page view hook receives.
    static constexpr const char* kPageName = "FavoriteAppView";
    // Points, the same for both sections.
    static constexpr double kHeaderHeight = 44.0;

    explicit VLMShortCutViewController(const std::shared_ptr<VLMViewController>& container);

    void viewDidLoad() override;
    // Called by viewDidLoad before the collection view exists; it changes items only and does not
    // reload the grid.
    void loadData();

    int numberOfSectionsInCollectionView(plat::CollectionView&) override;
    int numberOfItemsInSection(plat::CollectionView&, int section) override;
    std::shared_ptr<plat::CollectionViewCell> cellForItemAtIndexPath(
        plat::CollectionView&, const plat::IndexPath& indexPath) override;
    std::shared_ptr<plat::CollectionReusableView> viewForSupplementaryElementOfKind(
        plat::CollectionView&, const std::string& kind, const plat::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(plat::CollectionView&, const plat::IndexPath& indexPath) override;
    // An unset address counts the same as an empty one; an unset name gives the web screen an
    // empty title.
    void openApp(const std::optional<std::string>& appURL, const std::optional<std::string>& webURL,
                 const std::optional<std::string>& appName);

    std::shared_ptr<VLMCollectionItem> collectionItemAtIndexPath(const plat::IndexPath& indexPath) override;
    double headerHeightForSection(long section) override;
    double footerHeightForSection(long section) override;

    const std::weak_ptr<VLMViewController>& containerViewController() const {
        return containerViewController_;
    }

    // Indexed by section, then by item: applications at 0, shops at 1. It is empty until loadData
    // runs, which gives a grid of no sections.
    std::vector<std::vector<std::shared_ptr<VLMCollectionItemShortCut>>> items;
    // Null until viewDidLoad.
    std::shared_ptr<plat::CollectionView> collectionView;

private:
    std::weak_ptr<VLMViewController> containerViewController_;
    // Made in viewDidLoad and shared with the collection view, with this page as its delegate.
    std::shared_ptr<VLMCustomFlowLayout> layout_;
};
