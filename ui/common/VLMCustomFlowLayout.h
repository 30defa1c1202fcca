#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewLayout.h"
#include "ui/common/VLMCollectionItem.h"

// What a card-grid screen tells its layout.
class VLMCustomFlowlayoutDelegate {
public:
    virtual ~VLMCustomFlowlayoutDelegate() = default;
    virtual std::shared_ptr<VLMCollectionItem> collectionItemAtIndexPath(
        const plat::IndexPath& indexPath) = 0;
    // 0.5 or less: no header (footer).
    virtual double headerHeightForSection(long section) = 0;
    virtual double footerHeightForSection(long section) = 0;
    // Vertical gap between two rows of the section; none (0) unless the screen answers.
    virtual std::optional<double> gapForSection(long /*section*/) { return std::nullopt; }
};

// The card-grid layout: items sized by their VLMCollectionItem, packed left to right into rows of the
// main screen's width, section after section, with an optional full-width header and footer each.
// Inserted items slide down into place from behind their neighbours; deleted ones slide up.
class VLMCustomFlowLayout : public plat::CollectionViewLayout {
public:
    // How far a row may overrun the screen width (a single-precision 0.2, widened).
    static constexpr double kRowTolerance = static_cast<double>(0.2f);
    static constexpr double kNoSupplementaryHeight = 0.5;
    static constexpr int kAnimatedZIndex = -10;

    VLMCustomFlowLayout();

    void prepareLayout() override;
    plat::Size collectionViewContentSize() const override;
    std::vector<plat::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
        const plat::Rect& rect) const override;
    std::optional<plat::CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const plat::IndexPath& indexPath) const override;
    std::optional<plat::CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const plat::IndexPath& indexPath) const override;
    void prepareForCollectionViewUpdates(
        const std::vector<plat::CollectionViewUpdateItem>& updateItems) override;
    void finalizeCollectionViewUpdates() override;
    std::optional<plat::CollectionViewLayoutAttributes> initialLayoutAttributesForAppearingItemAtIndexPath(
        const plat::IndexPath& indexPath) override;
    std::optional<plat::CollectionViewLayoutAttributes> finalLayoutAttributesForDisappearingItemAtIndexPath(
        const plat::IndexPath& indexPath) override;

    // One entry per section (also for sections without items), items in order.
    std::vector<std::vector<plat::CollectionViewLayoutAttributes>> layoutInformation;
    std::weak_ptr<VLMCustomFlowlayoutDelegate> delegate;
    // The content's width, read from the main screen once, whatever the collection view's width.
    double screenWidth = 0;
    // The bottom of everything laid out so far.
    double maxHeight = 0;
    // Headers and footers of the sections that have them, in section order.
    std::vector<plat::CollectionViewLayoutAttributes> headerLayout;
    std::vector<plat::CollectionViewLayoutAttributes> footerLayout;
    // Only during one animated update.
    std::optional<std::vector<plat::IndexPath>> insertIndexPaths;
    std::optional<std::vector<plat::IndexPath>> deleteIndexPaths;
};

namespace plat {
class CollectionView;
class CollectionViewDelegate;
class CollectionViewDataSource;
}  // namespace plat

// The title strip above a home-pager page's card grid and the bottom bar below it.
inline constexpr double kCardGridTopInset = 64, kCardGridBottomInset = 49;

// The card grid of a home-pager page on `layout`: filling `frame` as the page resizes, scrolling
// vertically (always bouncing, no indicator) on a clear background, inset by the title strip above
// and the bottom bar below, the keyboard going away on a drag. `owner` lays out, feeds and hears it.
std::shared_ptr<plat::CollectionView> makePageCardGrid(
    const plat::Rect& frame, const std::shared_ptr<VLMCustomFlowLayout>& layout,
    const std::shared_ptr<VLMCustomFlowlayoutDelegate>& owner,
    const std::shared_ptr<plat::CollectionViewDelegate>& delegate,
    const std::shared_ptr<plat::CollectionViewDataSource>& dataSource);
