/*
 * Shows the items of a data source at the places a layout gives them, keeping views only for what
 * meets the visible bounds. Counts and layout are cached behind two flags, and prepareIfNeeded
 * refreshes them before use. Scrolling, layout passes and queries lead to tile, which returns
 * unneeded views to reuse pools, asks the data source for new ones and applies the layout's
 * attributes. Changes to items are gathered into a batch, and applyUpdates remaps the cells on
 * screen, tiles the new state and animates from the old one. The data source must report its new
 * counts by the time the outermost batch closes.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/ui/RefreshControl.h"

namespace plat {

// ---------------------------------------------------------------- layout base

std::optional<CollectionViewLayoutAttributes>
CollectionViewLayout::initialLayoutAttributesForAppearingItemAtIndexPath(const IndexPath& path) {
    // By default a new item fades in at its final place: the same attributes, with alpha 0.
    auto a = layoutAttributesForItemAtIndexPath(path);
    if (a) a->alpha = 0;
    return a;
}

std::optional<CollectionViewLayoutAttributes>
CollectionViewLayout::finalLayoutAttributesForDisappearingItemAtIndexPath(const IndexPath& path) {
    auto cv = collectionView();
    // The path is an old one, and its attributes are on record only while applyUpdates runs. For
    // an item that had no cell on screen the result is empty.
    auto a = cv ? cv->layoutAttributesBeforeUpdate(path) : std::nullopt;
    if (a) a->alpha = 0;
    return a;
}

void CollectionViewLayout::invalidateLayout() {
    if (auto cv = collectionView()) cv->invalidate();
}

// ---------------------------------------------------------------- cells

CollectionViewCell::CollectionViewCell() : CollectionViewCell(Rect{0, 0, 50, 50}) {}

// The content view is created and sized here but not yet added, since the cell has no shared_ptr
// owner during construction.
CollectionViewCell::CollectionViewCell(const Rect& frame) : CollectionReusableView(frame) {
    contentView_ = std::make_shared<View>(bounds());
    contentView_->autoresizingMask = FlexibleWidth | FlexibleHeight;
}

// Views cannot take subviews before a shared_ptr owns them: the content view joins here.
void CollectionViewCell::willMoveToSuperview(View*) {
    // The index counts the backgrounds already present, so the order from back to front is
    // background, selected background, content. With both backgrounds the content view goes in at
    // 2.
    if (!contentView_->superview())
        insertSubview(contentView_, (backgroundView_ ? 1 : 0) + (selectedBackgroundView_ ? 1 : 0));
}

// Until the content view joins, autoresizing cannot keep it at the cell's size, and a cell is sized
// and filled before it joins the collection view: its content must have the cell's size when filled.
void CollectionViewCell::setFrame(const Rect& frame) {
    CollectionReusableView::setFrame(frame);
    sizeDetachedContent();
}

void CollectionViewCell::setBounds(const Rect& bounds) {
    CollectionReusableView::setBounds(bounds);
    sizeDetachedContent();
}

void CollectionViewCell::sizeDetachedContent() {
    // Once the content view has a superview, its autoresizing mask and layoutSubviews look after
    // its size.
    if (contentView_ && !contentView_->superview()) contentView_->setFrame(bounds());
}

void CollectionViewCell::setBackgroundView(const std::shared_ptr<View>& view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    if (view) insertSubview(view, 0);
    setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(const std::shared_ptr<View>& view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = view;
    if (view) insertSubview(view, backgroundView_ ? 1 : 0);
    // A view set on a cell that is neither selected nor highlighted has to be hidden at once.
    updateBackground();
    setNeedsLayout();
}

void CollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    updateBackground();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateBackground();
}

void CollectionViewCell::updateBackground() {
    // One view serves both states, so ending a highlight leaves it showing on a cell that is still
    // selected.
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void CollectionViewCell::layoutSubviews() {
    // Called for its effect of adding the content view if that has not happened yet; the argument
    // is not used.
    willMoveToSuperview(nullptr);
    Rect b = bounds();
    contentView_->setFrame(b);
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
}

// ---------------------------------------------------------------- collection view

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), layout_(std::move(layout)) {
    setBackgroundColor(Color::blackColor());
}

CollectionView::~CollectionView() = default;

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated) {
    layout_ = std::move(layout);
    if (layout_) layout_->collectionView_ = sharedSelf(this);
    invalidate();
    if (animated) {
        // Tiling inside the animation block makes the cells that stay glide to their new places.
        // Cells created on the way are placed without animation.
        View::animate(Seconds(kUpdateAnimationDuration), [&] { tile(); });
    } else {
        tile();
    }
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // Counts from the previous source must not outlive it; the next tile asks the new one.
    countsLoaded_ = false;
    invalidate();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    collectionDelegate_ = delegate;
    // The same object also receives the scroll view's events. Locking allows the conversion to the
    // base interface and yields an empty pointer if the delegate has already gone.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    invalidate();
}

void CollectionView::setBackgroundView(const std::shared_ptr<View>& view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    if (view) insertSubview(view, 0);
    setNeedsLayout();
}

// Marks the layout as stale and leaves the work to the next tile or query, so several calls in a
// row cost one preparation.
void CollectionView::invalidate() {
    layoutValid_ = false;
    setNeedsLayout();
}

// ---------------------------------------------------------------- reuse

void CollectionView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    cellFactories_[reuseIdentifier] = std::move(factory);
}

void CollectionView::registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier,
                                               SupplementaryFactory factory) {
    supplementaryFactories_[{kind, reuseIdentifier}] = std::move(factory);
}

// Takes a pooled cell if there is one, else calls the registered factory. Without a usable factory
// it logs an error and returns a plain cell, so the result is never null.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                        const IndexPath& indexPath) {
    std::shared_ptr<CollectionViewCell> cell;
    auto& pool = cellPool_[reuseIdentifier];
    if (!pool.empty()) {
        cell = pool.back();
        pool.pop_back();
        // State left from the previous item is cleared before prepareForReuse; tile sets the true
        // selection once the data source has returned the cell.
        cell->setSelected(false);
        cell->setHighlighted(false);
        cell->setHidden(false);
        cell->prepareForReuse();
    } else {
        if (auto it = cellFactories_.find(reuseIdentifier); it != cellFactories_.end() && it->second)
            cell = it->second();
        if (!cell) {
            LOG_ERROR("collection view: no cell registered for reuse identifier '{}'", reuseIdentifier);
            cell = std::make_shared<CollectionViewCell>();
        }
        // The identifier decides which pool enqueueCell returns the cell to later.
        cell->reuseIdentifier_ = reuseIdentifier;
    }
    // The cell has its place (and size) before the data source fills it.
    if (asking_ && asking_->indexPath == indexPath && asking_->representedElementKind.empty()) {
        View::performWithoutAnimation([&] { apply(*cell, *asking_); });
    } else if (layout_ && layoutValid_) {
        if (auto a = layout_->layoutAttributesForItemAtIndexPath(indexPath))
            View::performWithoutAnimation([&] { apply(*cell, *a); });
    }
    return cell;
}

// Works like the cell version, except that pools and factories are keyed by kind and identifier
// together, so one identifier may serve several kinds.
std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& reuseIdentifier, const IndexPath& indexPath) {
    auto key = std::make_pair(kind, reuseIdentifier);
    auto& pool = supplementaryPool_[key];
    std::shared_ptr<CollectionReusableView> view;
    if (!pool.empty()) {
        view = pool.back();
        pool.pop_back();
        view->setHidden(false);
        view->prepareForReuse();
    } else {
        if (auto it = supplementaryFactories_.find(key); it != supplementaryFactories_.end() && it->second)
            view = it->second();
        if (!view) {
            LOG_ERROR("collection view: no '{}' view registered for reuse identifier '{}'", kind,
                      reuseIdentifier);
            view = std::make_shared<CollectionReusableView>();
        }
        view->reuseIdentifier_ = reuseIdentifier;
    }
    if (asking_ && asking_->indexPath == indexPath && asking_->representedElementKind == kind) {
        View::performWithoutAnimation([&] { apply(*view, *asking_); });
    } else if (layout_ && layoutValid_) {
        if (auto a = layout_->layoutAttributesForSupplementaryViewOfKind(kind, indexPath))
            View::performWithoutAnimation([&] { apply(*view, *a); });
    }
    return view;
}

void CollectionView::enqueueCell(const std::shared_ptr<CollectionViewCell>& cell) {
    cell->removeFromSuperview();
    // A cell without an identifier belongs to no pool and is simply let go.
    if (!cell->reuseIdentifier().empty()) cellPool_[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::enqueueSupplementary(const std::string& kind,
                                          const std::shared_ptr<CollectionReusableView>& view) {
    view->removeFromSuperview();
    // The map is keyed by raw pointer, so the entry has to go when the view leaves the screen.
    supplementaryKinds_.erase(view.get());
    if (!view->reuseIdentifier().empty()) supplementaryPool_[{kind, view->reuseIdentifier()}].push_back(view);
}

// ---------------------------------------------------------------- data

void CollectionView::loadCounts() {
    counts_.clear();
    auto ds = dataSource_.lock();
    if (ds) {
        int sections = std::max(0, ds->numberOfSectionsInCollectionView(*this));
        for (int s = 0; s < sections; ++s)
            counts_.push_back(std::max(0, ds->numberOfItemsInSection(*this, s)));
    }
    countsLoaded_ = true;
}

void CollectionView::prepareIfNeeded() {
    // Counts come first because a layout may ask for them while it prepares.
    if (!countsLoaded_) loadCounts();
    if (layoutValid_ || !layout_) return;
    layout_->collectionView_ = sharedSelf(this);
    // Set before prepareLayout so that a layout which queries this view's attributes meanwhile
    // does not start preparing again.
    layoutValid_ = true;
    layout_->prepareLayout();
    setContentSize(layout_->collectionViewContentSize());
}

// Drops everything on screen into the pools and forgets the selection, then tiles at once, so that
// new cells exist on return rather than at the next layout pass.
void CollectionView::reloadData() {
    for (auto& [path, cell] : cells_) enqueueCell(cell);
    cells_.clear();
    for (auto& [key, view] : supplementary_) enqueueSupplementary(key.first, view);
    supplementary_.clear();
    selected_.clear();
    countsLoaded_ = false;
    invalidate();
    tile();
}

int CollectionView::numberOfSections() {
    if (!countsLoaded_) loadCounts();
    return static_cast<int>(counts_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
    if (!countsLoaded_) loadCounts();
    // A section out of range has 0 items, so callers can loop without a check of their own.
    if (section < 0 || section >= static_cast<int>(counts_.size())) return 0;
    return counts_[static_cast<std::size_t>(section)];
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItemAtIndexPath(
    const IndexPath& path) {
    prepareIfNeeded();
    return layout_ ? layout_->layoutAttributesForItemAtIndexPath(path) : std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForSupplementaryElementOfKind(
    const std::string& kind, const IndexPath& path) {
    prepareIfNeeded();
    return layout_ ? layout_->layoutAttributesForSupplementaryViewOfKind(kind, path) : std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesBeforeUpdate(
    const IndexPath& oldPath) const {
    auto it = attributesBeforeUpdate_.find(oldPath);
    if (it == attributesBeforeUpdate_.end()) return std::nullopt;
    return it->second;
}

// ---------------------------------------------------------------- tiling

void CollectionView::setBounds(const Rect& b) {
    // The flag is cleared before the base class changes the bounds, so any tiling set off by that
    // change already uses a freshly prepared layout.
    if (layout_ && layout_->shouldInvalidateLayoutForBoundsChange(b)) layoutValid_ = false;
    ScrollView::setBounds(b);
}

void CollectionView::contentOffsetDidChange() {
    // Until the counts are loaded, a change of offset does not reach the data source; the first
    // layout pass does that.
    if (countsLoaded_) tile();
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    if (backgroundView_) backgroundView_->setFrame(bounds());
    tile();
}

void CollectionView::apply(View& view, const CollectionViewLayoutAttributes& a) {
    // The transform is reset first so that the frame is set on an untransformed view. A reused
    // cell that was rotated would otherwise get a wrong size or place.
    view.setTransform(AffineTransform::identity());
    view.setFrame(a.frame);
    if (!a.transform.isIdentity()) view.setTransform(a.transform);
    view.setAlpha(a.alpha);
    view.setHidden(a.hidden);
    if (auto* reusable = dynamic_cast<CollectionReusableView*>(&view)) reusable->applyLayoutAttributes(a);
}

// Brings views to the front in rising z order, so the highest ends on top. For z values 0, 1, 0
// the order is first, third, second; the stable sort keeps equal values as the layout listed them.
// Attributes without a view on screen are skipped.
void CollectionView::orderByZIndex(const std::vector<CollectionViewLayoutAttributes>& attributes) {
    std::vector<std::pair<int, std::shared_ptr<View>>> order;
    for (auto& a : attributes) {
        std::shared_ptr<View> v;
        if (a.representedElementCategory == CollectionElementCategory::Cell) {
            if (auto it = cells_.find(a.indexPath); it != cells_.end()) v = it->second;
        } else if (auto it = supplementary_.find({a.representedElementKind, a.indexPath});
                   it != supplementary_.end()) {
            v = it->second;
        }
        if (v) order.emplace_back(a.zIndex, v);
    }
    std::stable_sort(order.begin(), order.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& [z, v] : order) bringSubviewToFront(v);
    // The last view sent back lies deepest: the background view ends up under the refresh header,
    // and both under the cells.
    if (auto header = refreshHeader()) sendSubviewToBack(header);
    if (backgroundView_) sendSubviewToBack(backgroundView_);
}

// Brings the views on screen in line with the layout: collects what the bounds need, retires the
// rest, then updates or creates views. Data source and delegate are called along the way.
void CollectionView::tile() {
    // Callbacks may query visible cells, and those queries tile too. The guard turns such a nested
    // call into nothing, so the maps are not changed while they are being walked.
    if (tiling_) return;
    prepareIfNeeded();
    if (!layout_) return;
    tiling_ = true;
    // Holds the view alive in case a callback drops the last outside reference to it.
    auto keep = shared_from_this();
    Rect visible = bounds();
    auto attributes = layout_->layoutAttributesForElementsInRect(visible);
    attributes.erase(
        std::remove_if(attributes.begin(), attributes.end(),
                       [&](auto& a) { return !a.frame.intersects(visible) || a.frame.isEmpty(); }),
        attributes.end());
    // Both maps point into the attributes vector, which must not change size until the loops below
    // are done.
    std::map<IndexPath, const CollectionViewLayoutAttributes*> neededCells;
    std::map<SupplementaryKey, const CollectionViewLayoutAttributes*> neededSupplementary;
    for (auto& a : attributes) {
        bool valid = a.indexPath.section >= 0 && a.indexPath.section < static_cast<int>(counts_.size());
        if (a.representedElementCategory == CollectionElementCategory::Cell) {
            // Attributes for items beyond the loaded counts are ignored, so the data source is not
            // asked for them: with 3 items in section 0, row 3 is dropped.
            if (valid && a.indexPath.row >= 0 &&
                a.indexPath.row < counts_[static_cast<std::size_t>(a.indexPath.section)])
                neededCells[a.indexPath] = &a;
        } else if (valid) {
            neededSupplementary[{a.representedElementKind, a.indexPath}] = &a;
        }
    }
    // Views that went out of sight are retired before new ones are asked for, so a cell that just
    // left one edge can serve the item entering at the other.
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (!neededCells.count(it->first)) {
            enqueueCell(it->second);
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = supplementary_.begin(); it != supplementary_.end();) {
        if (!neededSupplementary.count(it->first)) {
            enqueueSupplementary(it->first.first, it->second);
            it = supplementary_.erase(it);
        } else {
            ++it;
        }
    }
    auto ds = dataSource_.lock();
    auto d = collectionDelegate_.lock();
    for (auto& [path, a] : neededCells) {
        auto it = cells_.find(path);
        if (it != cells_.end()) {
            apply(*it->second, *a);
            continue;
        }
        if (!ds) break;
        // Tells the dequeue methods which element is being asked for. It points into the local
        // vector and is therefore cleared as soon as the data source returns.
        asking_ = a;
        auto cell = ds->cellForItemAtIndexPath(*this, path);
        asking_ = nullptr;
        if (!cell) {
            LOG_ERROR("collection view: the data source gave no cell for item {} of section {}", path.row,
                      path.section);
            cell = std::make_shared<CollectionViewCell>();
        }
        // Applied again because the data source may have moved the cell or returned one it did not
        // dequeue. Animation is off so that a cell does not fly in from its earlier place when
        // tile runs inside an animation.
        View::performWithoutAnimation([&, attributes = a] { apply(*cell, *attributes); });
        cell->setSelected(isSelected(path));
        addSubview(cell);
        cells_[path] = cell;
        // The delegate sees the cell after it is in the hierarchy and before it is laid out, so
        // its changes take part in this layout.
        if (d) d->willDisplayCell(*this, *cell, path);
        cell->layoutIfNeeded();
    }
    for (auto& [key, a] : neededSupplementary) {
        auto it = supplementary_.find(key);
        if (it != supplementary_.end()) {
            apply(*it->second, *a);
            continue;
        }
        if (!ds) break;
        asking_ = a;
        auto view = ds->viewForSupplementaryElementOfKind(*this, key.first, key.second);
        asking_ = nullptr;
        if (!view) continue;
        View::performWithoutAnimation([&, attributes = a] { apply(*view, *attributes); });
        addSubview(view);
        supplementary_[key] = view;
        supplementaryKinds_[view.get()] = key.first;
        if (d) d->willDisplaySupplementaryView(*this, *view, key.first, key.second);
        view->layoutIfNeeded();
    }
    orderByZIndex(attributes);
    tiling_ = false;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) {
    prepareIfNeeded();
    if (!layout_) return std::nullopt;
    std::optional<IndexPath> best;
    int bestZ = 0;
    // Asks the layout for a 2 by 2 square around the point, then tests each frame exactly. Among
    // overlapping cells the highest z wins, and on equal z the later one does.
    for (auto& a : layout_->layoutAttributesForElementsInRect({p.x - 1, p.y - 1, 2, 2})) {
        if (a.representedElementCategory != CollectionElementCategory::Cell || a.hidden ||
            !a.frame.contains(p))
            continue;
        if (!best || a.zIndex >= bestZ) {
            best = a.indexPath;
            bestZ = a.zIndex;
        }
    }
    return best;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
    for (auto& [path, c] : cells_)
        if (c.get() == &cell) return path;
    return std::nullopt;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    // Tiles first so that the answer fits the current bounds. Called from within a tile, it
    // returns the cells placed so far. The order is that of the index paths, not of the screen.
    tile();
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    for (auto& [path, cell] : cells_) out.push_back(cell);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    tile();
    std::vector<IndexPath> out;
    for (auto& [path, cell] : cells_) out.push_back(path);
    return out;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& path) {
    tile();
    auto it = cells_.find(path);
    return it == cells_.end() ? nullptr : it->second;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryViewForElementKind(
    const std::string& kind, const IndexPath& path) {
    tile();
    auto it = supplementary_.find({kind, path});
    return it == supplementary_.end() ? nullptr : it->second;
}

// Each position sets one axis and leaves the other at the current offset. For an item from y 900
// to 1000 in a 400 high view without insets, Top gives 900, CenteredVertically 750 and Bottom 600,
// before limiting.
void CollectionView::scrollToItemAtIndexPath(const IndexPath& path, CollectionViewScrollPosition position,
                                             bool animated) {
    auto a = layoutAttributesForItemAtIndexPath(path);
    if (!a) return;
    Rect r = a->frame;
    Size s = bounds().size;
    EdgeInsets in = contentInset();
    Point o = contentOffset();
    switch (position) {
        case CollectionViewScrollPosition::None:
            // Without a position the view is only asked to make the item visible.
            scrollRectToVisible(r, animated);
            return;
        case CollectionViewScrollPosition::Top:
            o.y = r.minY() - in.top;
            break;
        case CollectionViewScrollPosition::CenteredVertically:
            o.y = r.midY() - s.height / 2;
            break;
        case CollectionViewScrollPosition::Bottom:
            o.y = r.maxY() - s.height + in.bottom;
            break;
        case CollectionViewScrollPosition::Left:
            o.x = r.minX() - in.left;
            break;
        case CollectionViewScrollPosition::CenteredHorizontally:
            o.x = r.midX() - s.width / 2;
            break;
        case CollectionViewScrollPosition::Right:
            o.x = r.maxX() - s.width + in.right;
            break;
    }
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // With content smaller than the view the maximum can lie below the minimum. std::clamp needs
    // ordered limits, so the upper one is raised to the lower, and the minimum wins.
    o = {std::clamp(o.x, lo.x, std::max(lo.x, hi.x)), std::clamp(o.y, lo.y, std::max(lo.y, hi.y))};
    setContentOffset(o, animated);
}

// ---------------------------------------------------------------- selection and touches

bool CollectionView::isSelected(const IndexPath& path) const {
    return std::find(selected_.begin(), selected_.end(), path) != selected_.end();
}

// Selects from code, so the delegate is not told. An empty path clears the selection, even when
// several items may be selected.
void CollectionView::selectItemAtIndexPath(const std::optional<IndexPath>& path, bool animated,
                                           CollectionViewScrollPosition position) {
    if (!allowsMultipleSelection || !path) {
        // Works on a copy, since deselectItemAtIndexPath erases from selected_ during the loop.
        auto old = selected_;
        for (auto& p : old)
            if (!path || p != *path) deselectItemAtIndexPath(p, animated);
    }
    if (!path) return;
    if (!isSelected(*path)) selected_.push_back(*path);
    // Items off screen are only recorded; tile marks their cells when they come into view.
    if (auto it = cells_.find(*path); it != cells_.end()) it->second->setSelected(true);
    if (position != CollectionViewScrollPosition::None) scrollToItemAtIndexPath(*path, position, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& path, bool) {
    selected_.erase(std::remove(selected_.begin(), selected_.end(), path), selected_.end());
    if (auto it = cells_.find(path); it != cells_.end()) it->second->setSelected(false);
}

std::shared_ptr<CollectionViewCell> CollectionView::cellContaining(const std::shared_ptr<View>& view) const {
    // Climbs from the touched view through its superviews and stops at this collection view, so a
    // touch on a label deep inside a cell still finds the cell.
    for (auto v = view; v && v.get() != this; v = v->superview())
        if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(v)) return cell;
    return nullptr;
}

void CollectionView::touchesBegan(const TouchList& touches) {
    touchedPath_.reset();
    if (!allowsSelection || touches.empty()) return;
    auto cell = cellContaining(touches.front()->view.lock());
    if (!cell) return;
    // A cell fading out after an update is still a subview but no longer in cells_, so it has no
    // path and the touch is ignored.
    touchedPath_ = indexPathForCell(*cell);
    if (touchedPath_) cell->setHighlighted(true);
}

// Finishes a tap that touchesBegan tied to an item. The highlight goes first, so a refusal by the
// delegate leaves the cell looking untouched.
void CollectionView::touchesEnded(const TouchList&) {
    if (!touchedPath_) return;
    IndexPath path = *touchedPath_;
    touchedPath_.reset();
    if (auto it = cells_.find(path); it != cells_.end()) it->second->setHighlighted(false);
    auto d = collectionDelegate_.lock();
    // The delegate is asked here even when the tap would deselect the item.
    if (d && !d->shouldSelectItemAtIndexPath(*this, path)) return;
    if (allowsMultipleSelection && isSelected(path)) {
        deselectItemAtIndexPath(path, false);
        if (d) d->didDeselectItemAtIndexPath(*this, path);
        return;
    }
    // Old selections are removed here, not left to selectItemAtIndexPath, because only this path
    // reports each one to the delegate. A tap on the item already selected keeps it and reports
    // didSelect once more.
    if (!allowsMultipleSelection) {
        auto old = selected_;
        for (auto& p : old) {
            if (p == path) continue;
            deselectItemAtIndexPath(p, false);
            if (d) d->didDeselectItemAtIndexPath(*this, p);
        }
    }
    selectItemAtIndexPath(path, false, CollectionViewScrollPosition::None);
    if (d) d->didSelectItemAtIndexPath(*this, path);
}

void CollectionView::touchesCancelled(const TouchList&) {
    if (!touchedPath_) return;
    if (auto it = cells_.find(*touchedPath_); it != cells_.end()) it->second->setHighlighted(false);
    touchedPath_.reset();
}

// ---------------------------------------------------------------- updates

void CollectionView::record(const std::function<void(IndexPathMapping&)>& change) {
    performBatchUpdates([&] { change(pending_.mapping); });
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
    record([&](IndexPathMapping& m) {
        m.reloadedItems.insert(m.reloadedItems.end(), paths.begin(), paths.end());
    });
}

void CollectionView::reloadSections(const std::vector<int>& sections) {
    record([&](IndexPathMapping& m) {
        // Turns sections into their items by the counts cached before the update; a section out of
        // range adds nothing.
        for (int s : sections)
            for (int i = 0; i < numberOfItemsInSection(s); ++i) m.reloadedItems.push_back({s, i});
    });
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
    record([&](IndexPathMapping& m) {
        m.insertedItems.insert(m.insertedItems.end(), paths.begin(), paths.end());
    });
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
    record([&](IndexPathMapping& m) {
        m.deletedItems.insert(m.deletedItems.end(), paths.begin(), paths.end());
    });
}

void CollectionView::moveItemAtIndexPath(const IndexPath& from, const IndexPath& to) {
    record([&](IndexPathMapping& m) { m.movedItems.emplace_back(from, to); });
}

void CollectionView::insertSections(const std::vector<int>& sections) {
    record([&](IndexPathMapping& m) {
        m.insertedSections.insert(m.insertedSections.end(), sections.begin(), sections.end());
    });
}

void CollectionView::deleteSections(const std::vector<int>& sections) {
    record([&](IndexPathMapping& m) {
        m.deletedSections.insert(m.deletedSections.end(), sections.begin(), sections.end());
    });
}

void CollectionView::moveSection(int from, int to) {
    record([&](IndexPathMapping& m) { m.movedSections.emplace_back(from, to); });
}

// Batches nest through updateDepth_, and only the outermost call applies them. An insert and a
// delete inside one block take the depth to 2 and back to 1 each, then the block's end brings it
// to 0 and both are applied together.
void CollectionView::performBatchUpdates(const std::function<void()>& updates, Completion completion) {
    if (updateDepth_++ == 0) pending_ = Pending{};
    if (updates) updates();
    if (completion) pending_.completions.push_back(std::move(completion));
    if (--updateDepth_ > 0) return;
    // The batch is moved out before it is applied, so updates started from a callback collect in a
    // fresh one.
    Pending pending = std::move(pending_);
    pending_ = Pending{};
    applyUpdates(std::move(pending));
}

// Translates the batch into the list given to the layout. Deletes carry only a path before,
// inserts only a path after, reloads the same path twice. The last field marks whole sections,
// which are given with item 0.
std::vector<CollectionViewUpdateItem> CollectionView::updateItems(const IndexPathMapping& m) const {
    using Action = CollectionViewUpdateItem::Action;
    std::vector<CollectionViewUpdateItem> items;
    for (int s : m.deletedSections) items.push_back({Action::Delete, IndexPath{s, 0}, std::nullopt, true});
    for (auto& p : m.deletedItems) items.push_back({Action::Delete, p, std::nullopt, false});
    for (int s : m.insertedSections) items.push_back({Action::Insert, std::nullopt, IndexPath{s, 0}, true});
    for (auto& p : m.insertedItems) items.push_back({Action::Insert, std::nullopt, p, false});
    for (auto& p : m.reloadedItems) items.push_back({Action::Reload, p, p, false});
    for (auto& [from, to] : m.movedSections)
        items.push_back({Action::Move, IndexPath{from, 0}, IndexPath{to, 0}, true});
    for (auto& [from, to] : m.movedItems) items.push_back({Action::Move, from, to, false});
    return items;
}

void CollectionView::applyUpdates(Pending pending) {
    auto completions = std::move(pending.completions);
    auto finish = [completions](bool finished) {
        if (completions.empty()) return;
        // Completions are posted rather than called, so they run after performBatchUpdates has
        // returned, as they also do after an animated update.
        RunLoop::main().post([completions, finished] {
            for (auto& c : completions)
                if (c) c(finished);
        });
    };
    // Without loaded counts there is nothing to compare the changes with, so the data is loaded
    // afresh. An empty batch has nothing to animate and only gets its completions.
    if (!countsLoaded_ || !layoutValid_ || pending.mapping.empty()) {
        if (!countsLoaded_) reloadData();
        finish(true);
        return;
    }
    auto& m = pending.mapping;
    auto oldCounts = counts_;
    loadCounts();
    // Old counts plus the recorded changes must give the new counts: 5 items with 2 inserted and 1
    // deleted have to be 6. Otherwise paths could not be mapped, so everything is reloaded and the
    // completions receive false.
    if (!m.countsMatch(oldCounts, static_cast<int>(counts_.size()),
                       [&](int s) { return counts_[static_cast<std::size_t>(s)]; })) {
        LOG_ERROR("collection view: the item counts after the update do not match the changes; reloading");
        reloadData();
        finish(false);
        return;
    }

    // What the items looked like before, for the layout's disappearing attributes.
    attributesBeforeUpdate_.clear();
    // This has to happen before the layout is prepared anew, which replaces the old positions.
    // Only items with a cell on screen are recorded.
    for (auto& [path, cell] : cells_)
        if (auto a = layout_->layoutAttributesForItemAtIndexPath(path)) attributesBeforeUpdate_[path] = *a;

    // Cells that survive are filed under their new paths, the others are set aside to fade out,
    // and the selection is carried over to the new paths as well.
    auto remapped = m.remap(cells_);
    cells_ = std::move(remapped.kept);
    auto leaving = std::move(remapped.leaving);
    selected_ = m.remap(selected_);
    // Supplementary views take no part in the animation; tile fetches them anew at their new
    // places.
    for (auto& [key, view] : supplementary_) enqueueSupplementary(key.first, view);
    supplementary_.clear();

    // Frames have to be noted now, since the tile below moves the kept cells to their new places.
    std::map<IndexPath, Rect> before;
    for (auto& [path, cell] : cells_) before[path] = cell->frame();

    layoutValid_ = false;
    prepareIfNeeded();
    // The layout hears of the changes after it has prepared the new state and before it is asked
    // for any appearing or disappearing attributes.
    layout_->prepareForCollectionViewUpdates(updateItems(m));
    View::performWithoutAnimation([&] { tile(); });

    // Start values: kept cells where they were, new ones where the layout lets them appear.
    std::map<IndexPath, CollectionViewLayoutAttributes> finalAttributes;
    View::performWithoutAnimation([&] {
        for (auto& [path, cell] : cells_) {
            auto target = layout_->layoutAttributesForItemAtIndexPath(path);
            if (!target) continue;
            finalAttributes[path] = *target;
            if (auto it = before.find(path); it != before.end()) {
                // Puts a kept cell back where it was, so that the animation starts there. An item
                // without an earlier frame starts from the layout's initial attributes instead.
                cell->setFrame(it->second);
            } else if (auto initial = layout_->initialLayoutAttributesForAppearingItemAtIndexPath(path)) {
                apply(*cell, *initial);
            }
        }
        for (auto& [path, cell] : leaving)
            if (cell->superview().get() != this) addSubview(cell);
    });
    std::vector<std::pair<std::shared_ptr<CollectionViewCell>, CollectionViewLayoutAttributes>>
        leavingTargets;
    for (auto& [path, cell] : leaving) {
        auto target = layout_->finalLayoutAttributesForDisappearingItemAtIndexPath(path);
        if (target)
            leavingTargets.emplace_back(cell, *target);
        else
            View::performWithoutAnimation([leavingCell = cell] { leavingCell->setAlpha(0); });
    }
    layout_->finalizeCollectionViewUpdates();
    // The record is cleared only after the disappearing attributes have been read from it.
    attributesBeforeUpdate_.clear();

    std::vector<CollectionViewLayoutAttributes> ordering;
    for (auto& [path, a] : finalAttributes) ordering.push_back(a);
    View::animate(Seconds(kUpdateAnimationDuration), [&] {
        for (auto& [path, a] : finalAttributes) apply(*cells_[path], a);
        for (auto& [cell, a] : leavingTargets) apply(*cell, a);
    });
    orderByZIndex(ordering);
    // Leaving cells are not part of the ordering above, so those with a negative z are sent behind
    // the rest here.
    for (auto& [cell, a] : leavingTargets)
        if (a.zIndex < 0) sendSubviewToBack(cell);

    auto weak = weakSelf(this);
    // Waits as long as the animation lasts. The weak reference keeps the timer from holding the
    // view alive, while the captured list keeps the leaving cells until they are dealt with.
    RunLoop::main().dispatchAfter(Seconds(kUpdateAnimationDuration), [weak, leaving, completions]() {
        auto self = weak.lock();
        for (auto& [path, cell] : leaving) {
            // Undoes the fade and any transform, so a pooled cell does not come back invisible or
            // distorted.
            View::performWithoutAnimation([leavingCell = cell] {
                leavingCell->setAlpha(1);
                leavingCell->setTransform(AffineTransform::identity());
            });
            // If the collection view is gone there is no pool to return to, so the cell is only
            // detached. The completions run in either case.
            if (self)
                self->enqueueCell(cell);
            else
                cell->removeFromSuperview();
        }
        for (auto& c : completions)
            if (c) c(true);
    });
}

}  // namespace plat
