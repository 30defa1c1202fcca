#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace plat {

class CollectionView;

inline constexpr const char* kCollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* kCollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

enum class CollectionElementCategory { Cell, SupplementaryView };

// Where and how one element of a collection view shows.
struct CollectionViewLayoutAttributes {
    IndexPath indexPath;
    CollectionElementCategory representedElementCategory = CollectionElementCategory::Cell;
    std::string representedElementKind;  // empty for cells
    Rect frame;
    double alpha = 1;
    AffineTransform transform;
    int zIndex = 0;
    bool hidden = false;

    static CollectionViewLayoutAttributes forCell(const IndexPath& path) {
        CollectionViewLayoutAttributes a;
        a.indexPath = path;
        return a;
    }
    static CollectionViewLayoutAttributes forSupplementaryView(const std::string& kind,
                                                               const IndexPath& path) {
        CollectionViewLayoutAttributes a;
        a.indexPath = path;
        a.representedElementCategory = CollectionElementCategory::SupplementaryView;
        a.representedElementKind = kind;
        return a;
    }
    Point center() const { return frame.center(); }
    Size size() const { return frame.size; }
};

// One change of a batch update, as a layout sees it. A whole section has no item.
struct CollectionViewUpdateItem {
    enum class Action { Insert, Delete, Reload, Move, None };
    Action updateAction = Action::None;
    std::optional<IndexPath> indexPathBeforeUpdate, indexPathAfterUpdate;
    bool isSection = false;
};

// Places the elements of a collection view. The view calls prepareLayout before it asks anything
// after an invalidation; during a batch update it calls prepareForCollectionViewUpdates, asks for
// the attributes of appearing and disappearing items, then calls finalizeCollectionViewUpdates.
class CollectionViewLayout {
public:
    virtual ~CollectionViewLayout() = default;

    std::shared_ptr<CollectionView> collectionView() const { return collectionView_.lock(); }

    virtual void prepareLayout() {}
    virtual Size collectionViewContentSize() const { return {}; }
    virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect&) const {
        return {};
    }
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const IndexPath&) const {
        return std::nullopt;
    }
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& /*kind*/, const IndexPath&) const {
        return std::nullopt;
    }

    virtual void prepareForCollectionViewUpdates(const std::vector<CollectionViewUpdateItem>&) {}
    virtual void finalizeCollectionViewUpdates() {}
    // Default: the item's new attributes, transparent (it fades in).
    virtual std::optional<CollectionViewLayoutAttributes> initialLayoutAttributesForAppearingItemAtIndexPath(
        const IndexPath& path);
    // Default: the item's attributes before the update, transparent (it fades out).
    virtual std::optional<CollectionViewLayoutAttributes> finalLayoutAttributesForDisappearingItemAtIndexPath(
        const IndexPath& path);

    // Asks the collection view to prepare this layout again before its next layout pass.
    virtual void invalidateLayout();
    virtual bool shouldInvalidateLayoutForBoundsChange(const Rect&) const { return false; }

private:
    friend class CollectionView;
    std::weak_ptr<CollectionView> collectionView_;
};

}  // namespace plat
