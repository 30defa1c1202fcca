/*
 * Shows a long list of rows with only the cells that meet the visible area. Section and row
 * heights are asked for once, cached in sections_ and turned into positions; tile then compares
 * those positions with the bounds, recycles cells that left and requests the ones that are
 * missing. Scrolling and layout both lead to tile, and queries load the data first if needed.
 * Batched edits collect in a pending mapping, are checked against the data source's new counts and
 * move cells and selection to their new paths before the geometry is read again.
 */
#include "platform/ui/TableView.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"

namespace plat {

namespace {
constexpr double kPlainTitledHeader = 28, kGroupedFirstHeader = 35, kGroupedHeader = 18,
                 kGroupedTitledHeader = 38;
constexpr double kGroupedFooter = 18, kGroupedTitledFooter = 34;
}  // namespace

// The default answers hand back the table's own properties, so a delegate that overrides nothing
// gives the same heights as having no delegate.
double TableViewDelegate::heightForRowAtIndexPath(TableView& t, const IndexPath&) {
    return t.rowHeight;
}
double TableViewDelegate::heightForHeaderInSection(TableView& t, int) {
    return t.sectionHeaderHeight;
}
double TableViewDelegate::heightForFooterInSection(TableView& t, int) {
    return t.sectionFooterHeight;
}

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb(239, 239, 244) : Color::whiteColor());
    alwaysBounceVertical = true;
    swipe_ = SwipeGestureRecognizer::make(SwipeLeft);
    // shared_from_this cannot be used inside a constructor, so the handler holds a plain this and
    // must not run after the table is gone.
    swipe_->addTarget([this](GestureRecognizer&) { handleSwipe(); });
    addGestureRecognizer(swipe_);
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // Nothing is asked of the new data source yet. The next layout pass or geometry query sees the
    // cleared flag and reloads.
    loaded_ = false;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    tableDelegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    // The delegate decides heights, so loaded geometry has to be asked for again. Before the first
    // load there is nothing to refresh.
    if (loaded_) {
        queryGeometry();
        setNeedsLayout();
    }
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    // Reaches the cells on show now; later ones pick up the style in configureCell when tile
    // creates them.
    for (auto& [path, cell] : visible_) configureCell(*cell, path);
}

void TableView::setTableHeaderView(const std::shared_ptr<View>& view) {
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = view;
    if (view) addSubview(view);
    // The header view's height is where the first section starts, so every cached position shifts.
    // The heights themselves are still good and need no new query.
    if (loaded_) positionGeometry();
    setNeedsLayout();
}

void TableView::setTableFooterView(const std::shared_ptr<View>& view) {
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = view;
    if (view) addSubview(view);
    if (loaded_) positionGeometry();
    setNeedsLayout();
}

// ---------------------------------------------------------------- reuse

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    factories_[reuseIdentifier] = std::move(factory);
}

// Prefers a pooled cell, reset before it is handed out, and calls the registered factory only when
// the pool for this identifier is empty. Returns null if there is no usable factory; the overload
// taking a path substitutes a plain cell in that case.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    auto& pool = pool_[reuseIdentifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        cell->resetForReuse();
        return cell;
    }
    auto it = factories_.find(reuseIdentifier);
    if (it == factories_.end() || !it->second) return nullptr;
    return it->second(reuseIdentifier);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                              const IndexPath& path) {
    auto cell = dequeueReusableCell(reuseIdentifier);
    if (!cell) {
        LOG_WARN("table view: no cell registered for reuse identifier '{}'; using a plain cell",
                 reuseIdentifier);
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, reuseIdentifier);
    }
    // The cell has the row's size before the data source fills it.
    Rect r = rectForRowAtIndexPath(path);
    // An unknown path gives an empty rect, and the cell then keeps the frame it has. Animations
    // are off so that a recycled cell does not slide in from its former row.
    if (r.width() > 0) View::performWithoutAnimation([&] { cell->setFrame(r); });
    return cell;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    cell->removeFromSuperview();
    // A cell without an identifier could never be asked for again, so it is not kept in the pool.
    if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

// ---------------------------------------------------------------- data and geometry

void TableView::ensureLoaded() {
    if (!loaded_) reloadData();
}

void TableView::reloadData() {
    // Set before anything else because the queries below call ensureLoaded, as may the delegate
    // and data source through the public getters. A flag still clear at that point would start the
    // reload again without end.
    loaded_ = true;
    hideDeleteConfirmation();
    // Cells go back to the pool before tile runs, so the fresh pass can reuse them. Section views
    // are not pooled; they are dropped and built anew.
    for (auto& [path, cell] : visible_) enqueue(cell);
    visible_.clear();
    for (auto* map : {&headers_, &footers_}) {
        for (auto& [s, v] : *map) v->removeFromSuperview();
        map->clear();
    }
    // Old paths may name different rows after a reload, so the selection is not carried over.
    // Batched updates do carry it over.
    selected_.clear();
    queryGeometry();
    // The tile call below returns at once if a pass is already running, so a layout is requested
    // as well.
    setNeedsLayout();
    tile();
}

int TableView::numberOfSections() {
    ensureLoaded();
    return static_cast<int>(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
    // Answers from the cached geometry, not from the data source. A change there shows only after
    // a reload or an update.
    return static_cast<int>(sections_[static_cast<std::size_t>(section)].rowHeights.size());
}

// A height of zero or more from the delegate or the property is final, and a negative one means
// automatic. Automatic depends on style and title: a plain section gets 28 with a title and 0
// without, while a grouped one gets 38 with a title, or else 35 for the first section and 18 for
// later ones.
double TableView::resolvedHeaderHeight(int section) {
    auto d = tableDelegate_.lock();
    double h = d ? d->heightForHeaderInSection(*this, section) : sectionHeaderHeight;
    if (h >= 0) return h;
    auto ds = dataSource_.lock();
    bool titled = ds && ds->titleForHeaderInSection(*this, section).has_value();
    if (style_ == TableViewStyle::Plain) return titled ? kPlainTitledHeader : 0;
    if (titled) return kGroupedTitledHeader;
    return section == 0 ? kGroupedFirstHeader : kGroupedHeader;
}

// Follows the same order as the header: a non-negative height wins, otherwise the title and style
// decide. A grouped section without a title still gets 18 points, and a plain one gets none.
double TableView::resolvedFooterHeight(int section) {
    auto d = tableDelegate_.lock();
    double h = d ? d->heightForFooterInSection(*this, section) : sectionFooterHeight;
    if (h >= 0) return h;
    auto ds = dataSource_.lock();
    bool titled = ds && ds->titleForFooterInSection(*this, section).has_value();
    if (style_ == TableViewStyle::Plain) return titled ? kPlainTitledHeader : 0;
    return titled ? kGroupedTitledFooter : kGroupedFooter;
}

// Asks the delegate and data source for every height up front, which costs one call per row but
// lets later lookups work from the cache. Negative counts and heights become zero. Without a data
// source the sections are left empty and only the table's header and footer views take up space.
void TableView::queryGeometry() {
    sections_.clear();
    auto ds = dataSource_.lock();
    if (!ds) {
        positionGeometry();
        return;
    }
    auto d = tableDelegate_.lock();
    int count = std::max(0, ds->numberOfSectionsInTableView(*this));
    sections_.resize(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s) {
        auto& g = sections_[static_cast<std::size_t>(s)];
        g.headerHeight = std::max(0.0, resolvedHeaderHeight(s));
        g.footerHeight = std::max(0.0, resolvedFooterHeight(s));
        int rows = std::max(0, ds->numberOfRowsInSection(*this, s));
        g.rowHeights.resize(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            double h = d ? d->heightForRowAtIndexPath(*this, {s, r}) : rowHeight;
            g.rowHeights[static_cast<std::size_t>(r)] = std::max(0.0, h);
        }
    }
    positionGeometry();
}

// Adds the cached heights from top to bottom without asking the delegate. With a table header of
// 50, a section header of 28 and two rows of 44, the section starts at 50, its rows at 78 and 122,
// and they end at 166. Row tops never decrease, which the search in indexPathForRowAtPoint depends
// on.
void TableView::positionGeometry() {
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    for (auto& g : sections_) {
        g.top = y;
        y += g.headerHeight;
        g.rowTops.resize(g.rowHeights.size());
        for (std::size_t r = 0; r < g.rowHeights.size(); ++r) {
            g.rowTops[r] = y;
            y += g.rowHeights[r];
        }
        y += g.footerHeight;
    }
    if (tableFooterView_) y += tableFooterView_->frame().height();
    contentHeight_ = y;
    setContentSize({bounds().width(), contentHeight_});
}

Rect TableView::rectForSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
    auto& g = sections_[static_cast<std::size_t>(section)];
    return {0, g.top, bounds().width(), g.bottom() - g.top};
}

// Gives the row's place in content coordinates across the full width, or an empty rect for a path
// that does not exist. Callers such as scrollToRowAtIndexPath use that empty rect to spot a bad
// path.
Rect TableView::rectForRowAtIndexPath(const IndexPath& p) {
    ensureLoaded();
    if (p.section < 0 || p.section >= static_cast<int>(sections_.size())) return {};
    auto& g = sections_[static_cast<std::size_t>(p.section)];
    if (p.row < 0 || p.row >= static_cast<int>(g.rowHeights.size())) return {};
    auto r = static_cast<std::size_t>(p.row);
    return {0, g.rowTops[r], bounds().width(), g.rowHeights[r]};
}

Rect TableView::rectForHeaderInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
    auto& g = sections_[static_cast<std::size_t>(section)];
    // This is the header's resting place. In plain style the view itself may be pinned lower by
    // placeSectionViews.
    return {0, g.top, bounds().width(), g.headerHeight};
}

Rect TableView::rectForFooterInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
    auto& g = sections_[static_cast<std::size_t>(section)];
    return {0, g.rowsBottom(), bounds().width(), g.footerHeight};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureLoaded();
    if (p.x < 0 || p.x >= bounds().width()) return std::nullopt;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        auto& g = sections_[s];
        if (p.y < g.top || p.y >= g.bottom()) continue;
        // Finds the first row that starts below the point, so the row before it is the candidate.
        // With tops 78 and 122, y = 100 finds index 1 and yields row 0. If even the first row
        // starts below the point, the point is in the section header.
        auto it = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), p.y);
        if (it == g.rowTops.begin()) return std::nullopt;
        auto r = static_cast<std::size_t>(it - g.rowTops.begin() - 1);
        // The candidate may end above the point, which is then in the section footer and belongs
        // to no row.
        if (p.y < g.rowTops[r] + g.rowHeights[r]) return IndexPath{static_cast<int>(s), static_cast<int>(r)};
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
    ensureLoaded();
    std::vector<IndexPath> out;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        auto& g = sections_[s];
        if (g.bottom() <= rect.minY() || g.top >= rect.maxY()) continue;
        for (std::size_t r = 0; r < g.rowHeights.size(); ++r) {
            double top = g.rowTops[r], bottom = top + g.rowHeights[r];
            // Rows that merely touch an edge of the rect do not count, nor do rows of zero height.
            // Paths come out in ascending order, and tile relies on that for its binary search.
            if (bottom > rect.minY() && top < rect.maxY() && g.rowHeights[r] > 0)
                out.push_back({static_cast<int>(s), static_cast<int>(r)});
        }
    }
    return out;
}

// Compares by identity among the cells on show, so a cell waiting in the pool or fading out after
// a deletion has no path.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (auto& [path, c] : visible_)
        if (c.get() == &cell) return path;
    return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    // Tiles first so that the answer matches the current scroll position even when no layout has
    // run since it changed.
    tile();
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [path, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    tile();
    std::vector<IndexPath> out;
    for (auto& [path, cell] : visible_) out.push_back(path);
    return out;
}

// Returns null for a row that is not on screen; no cell is created just to answer the call.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& path) {
    tile();
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) {
    tile();
    auto it = headers_.find(section);
    return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) {
    tile();
    auto it = footers_.find(section);
    return it == footers_.end() ? nullptr : it->second;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position,
                                       bool animated) {
    Rect r = rectForRowAtIndexPath(path);
    // An empty rect at the origin is the answer for a path that does not exist. A row of zero
    // height further down passes this test and can still be scrolled to.
    if (r.isEmpty() && r.origin == Point{}) return;
    double h = bounds().height();
    EdgeInsets in = contentInset();
    Point o = contentOffset();
    switch (position) {
        case TableViewScrollPosition::None:
            scrollRectToVisible(r, animated);
            return;
        case TableViewScrollPosition::Top:
            o.y = r.minY() - in.top;
            break;
        case TableViewScrollPosition::Middle:
            // Centres the row in the part of the view that the insets leave free. For a height of
            // 600, insets of 64 and 50 and a row from 1000 to 1044, the offset is 1022 - 243 - 64
            // = 715. Top would give 936 and Bottom 494.
            o.y = r.midY() - (h - in.top - in.bottom) / 2 - in.top;
            break;
        case TableViewScrollPosition::Bottom:
            o.y = r.maxY() - h + in.bottom;
            break;
    }
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // Rows near either end cannot reach the wanted place, so the offset stops at the scroll
    // limits. The inner max keeps the upper limit from falling below the lower one, which
    // std::clamp does not allow.
    o.y = std::clamp(o.y, lo.y, std::max(lo.y, hi.y));
    setContentOffset(o, animated);
}

// ---------------------------------------------------------------- tiling

void TableView::contentOffsetDidChange() {
    if (loaded_) tile();
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    ensureLoaded();
    // A change of width needs no new heights, only a new content width. The tolerance skips the
    // call for differences due to rounding.
    if (std::abs(contentSize().width - bounds().width()) > 0.01)
        setContentSize({bounds().width(), contentHeight_});
    tile();
}

void TableView::configureCell(TableViewCell& cell, const IndexPath& path) {
    cell.showsSeparator_ = separatorStyle_ == TableViewCellSeparatorStyle::SingleLine;
    cell.separatorColor_ = separatorColor;
    if (separatorInset) cell.separatorInset = *separatorInset;
    // Selection lives in the table, not in the cell, so a recycled cell takes the state of its new
    // row here. The comparison avoids calling setSelected without need.
    bool sel = isSelected(path);
    if (cell.isSelected() != sel) cell.setSelected(sel, false);
}

void TableView::tile() {
    // Data source and delegate callbacks may call getters that tile again, such as
    // cellForRowAtIndexPath. The flag makes such nested calls return at once, so visible_ is not
    // altered in the middle of the loops below.
    if (tiling_) return;
    // Must come before the flag is set: a first load tiles from within reloadData, and that call
    // would be refused otherwise.
    ensureLoaded();
    tiling_ = true;
    // Holds the table alive through the pass in case a callback drops the last outside reference.
    // It requires the table to be owned by a shared_ptr.
    auto keep = shared_from_this();
    Rect visible = bounds();
    double width = visible.width();
    auto needed = indexPathsForRowsInRect(visible);
    // Rows that left the visible area give up their cells first, so the requests further down can
    // take them from the pool instead of making new ones.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!std::binary_search(needed.begin(), needed.end(), it->first)) {
            enqueue(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    auto ds = dataSource_.lock();
    auto d = tableDelegate_.lock();
    for (auto& path : needed) {
        Rect frame = rectForRowAtIndexPath(path);
        auto it = visible_.find(path);
        if (it != visible_.end()) {
            it->second->setFrame(frame);
            continue;
        }
        if (!ds) break;
        auto cell = ds->cellForRowAtIndexPath(*this, path);
        if (!cell) {
            LOG_ERROR("table view: the data source gave no cell for row {} of section {}", path.row,
                      path.section);
            // A plain cell stands in for a missing one, so the row still has an entry in visible_
            // and is not requested again on every pass.
            cell = std::make_shared<TableViewCell>();
        }
        View::performWithoutAnimation([&] { cell->setFrame(frame); });
        configureCell(*cell, path);
        // Index 0 puts the cell behind the other subviews, so section headers stay above the rows.
        insertSubview(cell, 0);
        // Recorded before the delegate is told, so that indexPathForCell already works inside
        // willDisplayCell. The layout comes after that call to take in whatever the delegate
        // changed.
        visible_[path] = cell;
        if (d) d->willDisplayCell(*this, *cell, path);
        cell->layoutIfNeeded();
    }
    if (tableHeaderView_) {
        Rect f = tableHeaderView_->frame();
        tableHeaderView_->setFrame({0, 0, width, f.height()});
    }
    if (tableFooterView_) {
        Rect f = tableFooterView_->frame();
        // The footer view ends where the content ends, since positionGeometry adds its height
        // last.
        tableFooterView_->setFrame({0, contentHeight_ - f.height(), width, f.height()});
    }
    placeSectionViews(visible);
    if (auto header = refreshHeader()) sendSubviewToBack(header);
    tiling_ = false;
}

// A view from the delegate wins. Otherwise a standard view is built, with the data source's title
// if there is one; without a title it stays blank but still fills the section's header or footer
// space.
std::shared_ptr<View> TableView::makeSectionView(int section, bool header) {
    auto d = tableDelegate_.lock();
    if (d)
        if (auto v = header ? d->viewForHeaderInSection(*this, section)
                            : d->viewForFooterInSection(*this, section))
            return v;
    auto ds = dataSource_.lock();
    std::optional<std::string> title;
    if (ds)
        title = header ? ds->titleForHeaderInSection(*this, section)
                       : ds->titleForFooterInSection(*this, section);
    auto view = std::make_shared<TableViewHeaderFooterView>(style_ == TableViewStyle::Grouped, !header);
    if (title) view->textLabel()->setText(*title);
    return view;
}

void TableView::placeSectionViews(const Rect& visible) {
    double pinTop = visible.minY() + contentInset().top;
    for (int pass = 0; pass < 2; ++pass) {
        bool header = pass == 0;
        auto& views = header ? headers_ : footers_;
        for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
            auto& g = sections_[static_cast<std::size_t>(s)];
            double h = header ? g.headerHeight : g.footerHeight;
            double y = header ? g.top : g.rowsBottom();
            if (header && style_ == TableViewStyle::Plain) {
                // Pinned under the top edge until the end of its section pushes it away.
                double limit = g.rowsBottom() - h;
                // For a section with its top at 100, a header of 28 and rows ending at 500, the
                // limit is 472. A pin line at 50 leaves the header at 100, one at 200 moves it to
                // 200, and one at 490 holds it at 472, so it slides off with its last row.
                y = std::max(y, std::min(pinTop, limit));
            }
            Rect frame{0, y, visible.width(), h};
            // Tested on the pinned frame, not the resting one, so a header stays on show after its
            // natural place has scrolled away. Views that fail the test are dropped, not pooled.
            bool show = h > 0 && frame.maxY() > visible.minY() && frame.minY() < visible.maxY();
            auto it = views.find(s);
            if (!show) {
                if (it != views.end()) {
                    it->second->removeFromSuperview();
                    views.erase(it);
                }
                continue;
            }
            if (it == views.end()) {
                auto v = makeSectionView(s, header);
                it = views.emplace(s, v).first;
                addSubview(v);
            }
            it->second->setFrame(frame);
            // Raised on each pass so that headers and footers cover the cells that scroll beneath
            // them.
            bringSubviewToFront(it->second);
        }
    }
}

// ---------------------------------------------------------------- selection and touches

bool TableView::isSelected(const IndexPath& path) const {
    return std::find(selected_.begin(), selected_.end(), path) != selected_.end();
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    // Paths are stored in the order they were selected, so with several rows selected the smallest
    // path, the topmost row, is the one reported.
    return *std::min_element(selected_.begin(), selected_.end());
}

// Changes the selection without telling the delegate; touchesEnded does that for taps. An empty
// path clears the whole selection, even when several rows may be selected. A row off screen is
// only recorded, and its cell picks up the state when it is tiled.
void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& path, bool animated,
                                     TableViewScrollPosition position) {
    if (!allowsMultipleSelection || !path) {
        // Works on a copy because deselectRowAtIndexPath removes entries from selected_ during the
        // loop.
        auto old = selected_;
        for (auto& p : old)
            if (!path || p != *path) deselectRowAtIndexPath(p, animated);
    }
    if (!path) return;
    if (!isSelected(*path)) selected_.push_back(*path);
    if (auto it = visible_.find(*path); it != visible_.end()) it->second->setSelected(true, animated);
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*path, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& path, bool animated) {
    selected_.erase(std::remove(selected_.begin(), selected_.end(), path), selected_.end());
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setSelected(false, animated);
}

std::shared_ptr<TableViewCell> TableView::cellContaining(const std::shared_ptr<View>& view) const {
    // The touched view may be a label or button deep inside a cell, so the walk goes up through
    // the superviews and stops at the table itself.
    for (auto v = view; v && v.get() != this; v = v->superview())
        if (auto cell = std::dynamic_pointer_cast<TableViewCell>(v)) return cell;
    return nullptr;
}

void TableView::touchesBegan(const TouchList& touches) {
    touchedPath_.reset();
    touchDismissedConfirmation_ = false;
    if (confirming_.lock()) {
        // A touch anywhere else first puts the delete button away.
        hideDeleteConfirmation();
        touchDismissedConfirmation_ = true;
        // Returning with no touched path recorded means the end of this touch selects nothing.
        return;
    }
    if (!allowsSelection || touches.empty()) return;
    auto cell = cellContaining(touches.front()->view.lock());
    if (!cell) return;
    touchedPath_ = indexPathForCell(*cell);
    // The highlight depends on the cell's selection style, but the path is kept either way, so a
    // cell with style None can still be selected.
    if (touchedPath_ && cell->selectionStyle != TableViewCellSelectionStyle::None) cell->setHighlighted(true);
}

void TableView::touchesEnded(const TouchList&) {
    if (!touchedPath_) return;
    IndexPath path = *touchedPath_;
    // Cleared before any callback runs, since the delegate may reload the table or start other
    // work. The local copy serves the rest of the method.
    touchedPath_.reset();
    if (auto cell = cellForRowAtIndexPath(path)) cell->setHighlighted(false);
    auto d = tableDelegate_.lock();
    // With multiple selection a tap on a selected row toggles it off and ends there.
    if (allowsMultipleSelection && isSelected(path)) {
        deselectRowAtIndexPath(path, false);
        if (d) d->didDeselectRowAtIndexPath(*this, path);
        return;
    }
    if (!allowsMultipleSelection) {
        auto old = selected_;
        for (auto& p : old) {
            // A tap on the row that is already selected does not deselect it, yet the delegate
            // still gets didSelect again below. Other rows are deselected first, so didDeselect
            // arrives before didSelect.
            if (p == path) continue;
            deselectRowAtIndexPath(p, false);
            if (d) d->didDeselectRowAtIndexPath(*this, p);
        }
    }
    selectRowAtIndexPath(path, false, TableViewScrollPosition::None);
    if (d) d->didSelectRowAtIndexPath(*this, path);
}

void TableView::touchesCancelled(const TouchList&) {
    if (!touchedPath_) return;
    // Looks in visible_ directly and does not tile, as a row that is off screen has no highlight
    // to remove.
    if (auto it = visible_.find(*touchedPath_); it != visible_.end()) it->second->setHighlighted(false);
    touchedPath_.reset();
}

void TableView::handleSwipe() {
    if (swipe_->state() != GestureState::Ended) return;
    auto path = indexPathForRowAtPoint(swipe_->locationInView(this));
    // Puts away a button open on another row first, so at most one row shows a confirmation.
    hideDeleteConfirmation();
    if (!path) return;
    auto ds = dataSource_.lock();
    auto d = tableDelegate_.lock();
    // Deleting needs both sides to agree: the data source must allow editing the row and the
    // delegate must name Delete as its style.
    if (!ds || !d || !ds->canEditRowAtIndexPath(*this, *path)) return;
    if (d->editingStyleForRowAtIndexPath(*this, *path) != TableViewCellEditingStyle::Delete) return;
    auto cell = cellForRowAtIndexPath(*path);
    if (!cell) return;
    auto weak = weakSelf(this);
    // The cell keeps this handler, so a strong reference to the cell would make a cycle. The weak
    // references also let a late press do nothing once the table or cell is gone.
    std::weak_ptr<TableViewCell> weakCell = cell;
    cell->showDeleteConfirmation(
        d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, *path), [weak, weakCell] {
            auto self = weak.lock();
            auto c = weakCell.lock();
            if (!self || !c) return;
            // The path is looked up when the button is pressed, not when it was shown. A cell that
            // has gone back to the pool has no path, and nothing is deleted then.
            auto current = self->indexPathForCell(*c);
            self->hideDeleteConfirmation();
            auto source = self->dataSource_.lock();
            if (current && source)
                source->commitEditingStyle(*self, TableViewCellEditingStyle::Delete, *current);
        });
    confirming_ = cell;
}

void TableView::hideDeleteConfirmation() {
    if (auto cell = confirming_.lock()) cell->hideDeleteConfirmation();
    confirming_.reset();
}

// ---------------------------------------------------------------- updates

void TableView::beginUpdates() {
    // Calls may nest. The outermost one starts a fresh record and inner ones add to it.
    if (updateDepth_++ == 0) pending_ = PendingUpdate{};
}

void TableView::endUpdates() {
    // An end without a matching begin is ignored. Otherwise only the outermost end applies the
    // batch, and the data source must already report its new counts by then. A batch without
    // changes still reads all heights again.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    // The record is taken out and reset before it is applied, so callbacks that start another
    // update do not write into this one.
    PendingUpdate update = std::move(pending_);
    pending_ = PendingUpdate{};
    applyUpdates(std::move(update));
}

void TableView::performBatchUpdates(const std::function<void()>& updates, Completion completion) {
    beginUpdates();
    if (updates) updates();
    // Has to be added before endUpdates, which may hand the pending record over at once.
    if (completion) pending_.completions.push_back(std::move(completion));
    pending_.any = true;
    endUpdates();
}

void TableView::record(TableViewRowAnimation animation, Completion completion,
                       const std::function<void(IndexPathMapping&)>& change) {
    // Wrapping each change in its own begin and end makes a lone call take effect immediately,
    // while inside a batch it only adds to the record.
    beginUpdates();
    change(pending_.mapping);
    // The batch has one animation for all its changes: the last one given that is not None.
    if (animation != TableViewRowAnimation::None) pending_.animation = animation;
    if (completion) pending_.completions.push_back(std::move(completion));
    pending_.any = true;
    endUpdates();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation a,
                                       Completion c) {
    record(a, std::move(c), [&](IndexPathMapping& m) {
        m.insertedItems.insert(m.insertedItems.end(), paths.begin(), paths.end());
    });
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation a,
                                       Completion c) {
    record(a, std::move(c), [&](IndexPathMapping& m) {
        m.deletedItems.insert(m.deletedItems.end(), paths.begin(), paths.end());
    });
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation a,
                                       Completion c) {
    record(a, std::move(c), [&](IndexPathMapping& m) {
        m.reloadedItems.insert(m.reloadedItems.end(), paths.begin(), paths.end());
    });
}

void TableView::moveRowAtIndexPath(const IndexPath& from, const IndexPath& to) {
    record(TableViewRowAnimation::Automatic, {},
           [&](IndexPathMapping& m) { m.movedItems.emplace_back(from, to); });
}

void TableView::insertSections(const std::vector<int>& sections, TableViewRowAnimation a, Completion c) {
    record(a, std::move(c), [&](IndexPathMapping& m) {
        m.insertedSections.insert(m.insertedSections.end(), sections.begin(), sections.end());
    });
}

void TableView::deleteSections(const std::vector<int>& sections, TableViewRowAnimation a, Completion c) {
    record(a, std::move(c), [&](IndexPathMapping& m) {
        m.deletedSections.insert(m.deletedSections.end(), sections.begin(), sections.end());
    });
}

// Spelled out as a reload of each row, using the counts cached before the update, so the indices
// are the old ones. Unknown sections are skipped. Headers and footers need no entry here, since
// applyUpdates rebuilds them anyway.
void TableView::reloadSections(const std::vector<int>& sections, TableViewRowAnimation a, Completion c) {
    record(a, std::move(c), [&](IndexPathMapping& m) {
        for (int s : sections) {
            if (s < 0 || s >= static_cast<int>(sections_.size())) continue;
            for (int r = 0; r < static_cast<int>(sections_[static_cast<std::size_t>(s)].rowHeights.size());
                 ++r)
                m.reloadedItems.push_back({s, r});
        }
    });
}

void TableView::applyUpdates(PendingUpdate update) {
    if (!loaded_) {
        // Nothing was shown yet: the first load reads everything anyway.
        reloadData();
        finishUpdates(std::move(update.completions), true, false);
        return;
    }
    std::vector<int> oldCounts;
    // The cached geometry is the record of the counts before the update, so it has to be read
    // before queryGeometry replaces it.
    for (auto& g : sections_) oldCounts.push_back(static_cast<int>(g.rowHeights.size()));
    auto ds = dataSource_.lock();
    auto& m = update.mapping;
    // Without a data source the counts cannot be checked and the update is treated as
    // inconsistent. Otherwise old counts plus inserts less deletes must equal the new ones: 5 rows
    // with two inserted and one deleted have to be reported as 6. A mismatch falls back to a full
    // reload, and completions then receive false.
    bool consistent = static_cast<bool>(ds);
    if (ds)
        consistent = m.countsMatch(oldCounts, std::max(0, ds->numberOfSectionsInTableView(*this)),
                                   [&](int s) { return std::max(0, ds->numberOfRowsInSection(*this, s)); });
    if (!consistent) {
        LOG_ERROR(
            "table view: the row counts after the update do not match the inserted and deleted rows; "
            "reloading");
        reloadData();
        finishUpdates(std::move(update.completions), false, false);
        return;
    }
    hideDeleteConfirmation();
    bool animated = update.animation != TableViewRowAnimation::None && View::areAnimationsEnabled();

    // Cells and selection follow their rows to the new places.
    auto remapped = m.remap(visible_);
    visible_ = std::move(remapped.kept);
    // These cells are no longer in visible_, so the tile call below neither recycles them nor
    // hands them to new rows while they fade out.
    std::vector<std::shared_ptr<TableViewCell>> leaving;
    for (auto& [path, cell] : remapped.leaving) leaving.push_back(cell);
    selected_ = m.remap(selected_);
    // Section numbers and titles may have changed, so these views are dropped and tile builds new
    // ones.
    for (auto* map : {&headers_, &footers_}) {
        for (auto& [s, v] : *map) v->removeFromSuperview();
        map->clear();
    }

    // Keyed by the new path but holding the old place, so it must be filled after the remapping
    // and before tile moves the cells.
    std::map<IndexPath, Rect> oldFrames;
    for (auto& [path, cell] : visible_) oldFrames[path] = cell->frame();
    queryGeometry();
    // Puts kept cells straight at their final places and requests cells for rows that are new on
    // screen. The final frames are read back below as targets for the animation.
    View::performWithoutAnimation([&] { tile(); });

    if (!animated) {
        // Without animation the cells can go straight back to the pool.
        for (auto& cell : leaving) enqueue(cell);
        finishUpdates(std::move(update.completions), true, false);
        return;
    }
    // New cells fade in, kept cells slide from where they were, leaving cells fade out in place.
    View::performWithoutAnimation([&] {
        for (auto& [path, cell] : visible_) {
            if (auto it = oldFrames.find(path); it != oldFrames.end()) {
                Rect target = cell->frame();
                cell->setFrame(it->second);
                // From here the map holds the target frame instead of the old one, and the
                // animation below reads it from there. A path absent from the map marks a new
                // cell.
                oldFrames[path] = target;
            } else {
                cell->setAlpha(0);
            }
        }
        for (auto& cell : leaving)
            if (cell->superview().get() != this) addSubview(cell);
    });
    View::animate(Seconds(kUpdateAnimationDuration), [&] {
        for (auto& [path, cell] : visible_) {
            if (auto it = oldFrames.find(path); it != oldFrames.end())
                cell->setFrame(it->second);
            else
                cell->setAlpha(1);
        }
        for (auto& cell : leaving) cell->setAlpha(0);
    });
    leaving_.insert(leaving_.end(), leaving.begin(), leaving.end());
    auto weak = weakSelf(this);
    // Cleans up after the time the animation takes. The table is held weakly so that this timer
    // does not keep it alive; if it is gone, the cells are only taken out of their superview and
    // the completions still run.
    RunLoop::main().dispatchAfter(
        Seconds(kUpdateAnimationDuration),
        [weak, leaving, completions = std::move(update.completions)]() mutable {
            auto self = weak.lock();
            for (auto& cell : leaving) {
                // Made opaque again before it returns to the pool, so a reused cell does not start
                // out invisible.
                cell->setAlpha(1);
                if (self) {
                    self->leaving_.erase(std::remove(self->leaving_.begin(), self->leaving_.end(), cell),
                                         self->leaving_.end());
                    self->enqueue(cell);
                } else {
                    cell->removeFromSuperview();
                }
            }
            for (auto& c : completions)
                if (c) c(true);
        });
}

void TableView::finishUpdates(std::vector<Completion> completions, bool finished, bool) {
    if (completions.empty()) return;
    // Posted to the main run loop rather than called here, so completions run after the updating
    // call has returned and can safely begin another update.
    RunLoop::main().post([completions = std::move(completions), finished] {
        for (auto& c : completions)
            if (c) c(finished);
    });
}

}  // namespace plat
