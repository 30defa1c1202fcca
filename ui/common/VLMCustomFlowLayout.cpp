/*
 * Lays out cells left to right in rows, with full-width headers and footers, at the sizes its
 * delegate gives. prepareLayout() works from top to bottom and stores the frames, with maxHeight
 * as the running lower edge; the attribute queries only read what it stored. During an update,
 * prepareForCollectionViewUpdates() records inserted and deleted paths, the appearing and
 * disappearing hooks use them to slide those cells, and finalizeCollectionViewUpdates() drops them
 * again. makePageCardGrid() sets up a scrolling grid around such a layout.
 */
#include "ui/common/VLMCustomFlowLayout.h"

#include <algorithm>

#include "platform/graphics/Screen.h"
#include "platform/ui/CollectionView.h"

using plat::CollectionViewLayoutAttributes;
using plat::IndexPath;

namespace {

// An unset list, as between updates, contains nothing.
bool contains(const std::optional<std::vector<IndexPath>>& list, const IndexPath& path) {
    return list && std::find(list->begin(), list->end(), path) != list->end();
}

// Slid up by half its height, behind its neighbours.
CollectionViewLayoutAttributes slidUpBehind(CollectionViewLayoutAttributes attributes) {
    // A 100-point-high cell at y = 200 is moved to y = 150.
    const plat::Rect f = attributes.frame;
    attributes.frame = {f.x(), f.y() - f.height() * 0.5, f.width(), f.height()};
    attributes.zIndex = VLMCustomFlowLayout::kAnimatedZIndex;
    attributes.alpha = 1.0;
    return attributes;
}

}  // namespace

// The width is read once here; rows, headers, footers and content size use it, not the collection
// view's bounds.
VLMCustomFlowLayout::VLMCustomFlowLayout() : screenWidth(plat::Screen::bounds().width()) {}

void VLMCustomFlowLayout::prepareLayout() {
    plat::CollectionViewLayout::prepareLayout();
    // Everything below appends, so the results of the previous pass must go first. Clearing before
    // the view check also leaves an empty layout when there is no view.
    maxHeight = 0;
    layoutInformation.clear();
    headerLayout.clear();
    footerLayout.clear();
    auto view = collectionView();
    // The lock keeps the delegate alive for the whole pass. Without one, cells still get entries,
    // but with zero width and height.
    auto source = delegate.lock();
    if (!view) return;

    const int sections = view->numberOfSections();
    for (int s = 0; s < sections; ++s) {
        const double headerHeight = source ? source->headerHeightForSection(s) : 0;
        const double footerHeight = source ? source->footerHeightForSection(s) : 0;
        if (headerHeight > kNoSupplementaryHeight) {
            auto header = CollectionViewLayoutAttributes::forSupplementaryView(
                plat::kCollectionElementKindSectionHeader, IndexPath::forItem(0, s));
            header.frame = {0, maxHeight, screenWidth, headerHeight};
            headerLayout.push_back(header);
            maxHeight += headerHeight;
        }

        double rowTop = maxHeight;
        double nextX = 0;
        std::vector<CollectionViewLayoutAttributes> section;
        const int items = view->numberOfItemsInSection(s);
        for (int i = 0; i < items; ++i) {
            const IndexPath path = IndexPath::forItem(i, s);
            auto item = source ? source->collectionItemAtIndexPath(path) : nullptr;
            auto attributes = CollectionViewLayoutAttributes::forCell(path);
            const double w = item ? item->widthPoint() : 0;
            const double h = item ? item->heightPoint() : 0;
            // The tolerance absorbs rounding in the summed widths, which could otherwise push the
            // third of three one-third tiles onto a new row.
            if (nextX + w <= screenWidth + kRowTolerance) {
                attributes.frame = {nextX, rowTop, w, h};
                nextX += w;
                // The lower edge follows the tallest tile so far, so the next row starts clear of
                // all tiles in this one.
                maxHeight = std::max(maxHeight, rowTop + h);
            } else {
                // Wraps to a new row. With 125 by 137 tiles on a 375-point screen, three fill the
                // first row, and the fourth lands at x = 0, 137 points plus the gap below the
                // first row's top.
                const double gap = source ? source->gapForSection(s).value_or(0) : 0;
                rowTop = maxHeight + gap;
                attributes.frame = {0, rowTop, w, h};
                maxHeight = rowTop + h;
                nextX = w;
            }
            section.push_back(attributes);
        }
        // Pushed even when the section is empty, because item lookup uses the section number as
        // index into this vector.
        layoutInformation.push_back(std::move(section));

        if (footerHeight > kNoSupplementaryHeight) {
            auto footer = CollectionViewLayoutAttributes::forSupplementaryView(
                plat::kCollectionElementKindSectionFooter, IndexPath::forItem(0, s));
            footer.frame = {0, maxHeight, screenWidth, footerHeight};
            footerLayout.push_back(footer);
            maxHeight += footerHeight;
        }
    }
}

plat::Size VLMCustomFlowLayout::collectionViewContentSize() const {
    return {screenWidth, maxHeight + 1.0};
}

std::vector<CollectionViewLayoutAttributes> VLMCustomFlowLayout::layoutAttributesForElementsInRect(
    const plat::Rect& rect) const {
    // Tests each stored frame in turn, so the cost grows with the number of items and not with the
    // size of rect.
    std::vector<CollectionViewLayoutAttributes> found;
    for (const auto& section : layoutInformation)
        for (const auto& attributes : section)
            if (attributes.frame.intersects(rect)) found.push_back(attributes);
    for (const auto& header : headerLayout)
        if (header.frame.intersects(rect)) found.push_back(header);
    for (const auto& footer : footerLayout)
        if (footer.frame.intersects(rect)) found.push_back(footer);
    return found;
}

std::optional<CollectionViewLayoutAttributes> VLMCustomFlowLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) const {
    // A path beyond the stored layout, such as one asked for before the first prepareLayout(),
    // gives no attributes instead of reading out of range.
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(layoutInformation.size()))
        return std::nullopt;
    const auto& section = layoutInformation[indexPath.section];
    if (indexPath.item() < 0 || indexPath.item() >= static_cast<int>(section.size())) return std::nullopt;
    return section[indexPath.item()];
}

std::optional<CollectionViewLayoutAttributes> VLMCustomFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const IndexPath& indexPath) const {
    const std::vector<CollectionViewLayoutAttributes>* list = nullptr;
    if (kind == plat::kCollectionElementKindSectionHeader)
        list = &headerLayout;
    else if (kind == plat::kCollectionElementKindSectionFooter)
        list = &footerLayout;
    if (!list) return std::nullopt;
    // Sections without a header or footer have no entry, so a position in the list need not match
    // the section number; the match is made on the stored path.
    for (const auto& attributes : *list)
        if (attributes.indexPath.section == indexPath.section) return attributes;
    return std::nullopt;
}

void VLMCustomFlowLayout::prepareForCollectionViewUpdates(
    const std::vector<plat::CollectionViewUpdateItem>& updateItems) {
    plat::CollectionViewLayout::prepareForCollectionViewUpdates(updateItems);
    // Both lists start empty for each update. Deleted items are recorded by their path before the
    // update and inserted ones by their path after it, as each exists on that side only.
    deleteIndexPaths.emplace();
    insertIndexPaths.emplace();
    using Action = plat::CollectionViewUpdateItem::Action;
    for (const auto& update : updateItems) {
        if (update.isSection) continue;  // whole sections name no item
        if (update.updateAction == Action::Delete && update.indexPathBeforeUpdate)
            deleteIndexPaths->push_back(*update.indexPathBeforeUpdate);
        else if (update.updateAction == Action::Insert && update.indexPathAfterUpdate)
            insertIndexPaths->push_back(*update.indexPathAfterUpdate);
    }
}

void VLMCustomFlowLayout::finalizeCollectionViewUpdates() {
    plat::CollectionViewLayout::finalizeCollectionViewUpdates();
    // Once unset, the hooks below leave cells to the base class until the next update.
    deleteIndexPaths.reset();
    insertIndexPaths.reset();
}

std::optional<CollectionViewLayoutAttributes>
VLMCustomFlowLayout::initialLayoutAttributesForAppearingItemAtIndexPath(const IndexPath& indexPath) {
    if (contains(insertIndexPaths, indexPath)) {
        // Starts from the cell's resting frame in the stored layout, so it slides down into place
        // from half its height above. A path with no stored frame falls through to the base class.
        if (auto own = layoutAttributesForItemAtIndexPath(indexPath)) return slidUpBehind(*own);
    }
    return plat::CollectionViewLayout::initialLayoutAttributesForAppearingItemAtIndexPath(indexPath);
}

std::optional<CollectionViewLayoutAttributes>
VLMCustomFlowLayout::finalLayoutAttributesForDisappearingItemAtIndexPath(const IndexPath& indexPath) {
    // Taken from the base class and not from layoutInformation, which may already describe the
    // state after the update, where this path can belong to another item or to none.
    auto base = plat::CollectionViewLayout::finalLayoutAttributesForDisappearingItemAtIndexPath(indexPath);
    if (base && contains(deleteIndexPaths, indexPath)) return slidUpBehind(*base);
    return base;
}

std::shared_ptr<plat::CollectionView> makePageCardGrid(
    const plat::Rect& frame, const std::shared_ptr<VLMCustomFlowLayout>& layout,
    const std::shared_ptr<VLMCustomFlowlayoutDelegate>& owner,
    const std::shared_ptr<plat::CollectionViewDelegate>& delegate,
    const std::shared_ptr<plat::CollectionViewDataSource>& dataSource) {
    // The layout does not own its delegate, so the caller must keep owner alive; once it is gone,
    // the next pass gives the tiles no size.
    layout->delegate = owner;
    auto grid = std::make_shared<plat::CollectionView>(frame, layout);
    grid->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    grid->showsVerticalScrollIndicator = false;
    grid->alwaysBounceVertical = true;
    grid->setBackgroundColor(plat::Color::clearColor());
    grid->setDelegate(delegate);
    grid->setDataSource(dataSource);
    grid->setContentInset({kCardGridTopInset, 0, kCardGridBottomInset, 0});
    grid->keyboardDismissMode = plat::ScrollViewKeyboardDismissMode::OnDrag;
    return grid;
}
