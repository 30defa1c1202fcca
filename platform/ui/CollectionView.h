/*
 * Shows items, grouped in sections, in a scrolling view whose counts and cells come from a data
 * source and whose positions come from a layout object. The data source answers a request for an
 * element by dequeuing a view, which comes from a reuse pool or from a registered factory, so
 * factories have to be registered before the first request. The view owns its layout, while the
 * data source, the delegate and the layout's link back to the view are weak, so these links form
 * no ownership cycle. Changes to the data are gathered in an index path mapping and applied
 * together with their completions.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

namespace plat {

class CollectionView;

// A view a collection view places by layout attributes and hands out again for reuse.
class CollectionReusableView : public View {
public:
    using View::View;
    // Returns a reference into the view, so it must not be kept longer than the view itself.
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called before the collection view hands the view out again.
    virtual void prepareForReuse() {}
    // Does nothing by default; a subclass overrides it to pick up values from the attributes it is
    // placed with.
    virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes&) {}

private:
    // The identifier has no public setter, so the collection view is what tags a view with the
    // pool it goes back to. Subclasses read it through reuseIdentifier().
    friend class CollectionView;
    std::string reuseIdentifier_;
};

class CollectionViewCell : public CollectionReusableView {
public:
    // registerClass() builds cells with no arguments, so a cell subclass registered that way needs
    // a constructor like this one.
    CollectionViewCell();
    explicit CollectionViewCell(const Rect& frame);
    // There is a getter but no setter: callers put their own subviews into this view instead of
    // replacing it.
    std::shared_ptr<View> contentView() const { return contentView_; }
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(const std::shared_ptr<View>& view);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(const std::shared_ptr<View>& view);
    bool isSelected() const { return selected_; }
    // selected_ is private, so an override must call this version, or isSelected() keeps its old
    // value.
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    // Kept apart from selection, so a cell can be both at once. An override must call this version
    // for the same reason as in setSelected().
    virtual void setHighlighted(bool highlighted);
    void layoutSubviews() override;
    void willMoveToSuperview(View* newSuperview) override;
    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;

private:
    void updateBackground();
    void sizeDetachedContent();
    std::shared_ptr<View> contentView_, backgroundView_, selectedBackgroundView_;
    bool selected_ = false, highlighted_ = false;
};

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    // A data source that overrides just the two pure virtual methods gets a single section, number
    // 0.
    virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual int numberOfItemsInSection(CollectionView&, int section) = 0;
    // Runs while the view is placing elements, with asking_ pointing at the attributes of the
    // requested one. Implementations are expected to get the cell from dequeueReusableCell().
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&,
                                                                       const IndexPath& indexPath) = 0;
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
        CollectionView&, const std::string& /*kind*/, const IndexPath&) {
        // Null is the default answer, so a data source without headers or footers need not
        // override this.
        return nullptr;
    }
};

// Sizes come from the layout (and the layout's own delegate protocol, which the delegate may adopt).
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // Asked before a selection made by touch; the programmatic calls do not go through the
    // delegate.
    virtual bool shouldSelectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
    virtual void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void didDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
    virtual void willDisplaySupplementaryView(CollectionView&, CollectionReusableView&,
                                              const std::string& /*kind*/, const IndexPath&) {}
};

enum class CollectionViewScrollPosition {
    None,
    Top,
    CenteredVertically,
    Bottom,
    Left,
    CenteredHorizontally,
    Right
};

// Items in sections placed by a layout object; cells and supplementary views are made by the data
// source from registered factories and reused as they leave the visible area.
class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
    using Completion = std::function<void(bool finished)>;
    static constexpr double kUpdateAnimationDuration = 0.3;

    // While the constructor runs no shared_ptr owns the view yet, so shared_from_this() cannot
    // supply the layout's weak link back to it here.
    CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;

    std::shared_ptr<CollectionViewLayout> collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated = false);
    std::weak_ptr<CollectionViewDataSource> dataSource() const { return dataSource_; }
    // Held weakly: the caller must keep the data source alive for as long as the view should show
    // its data.
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::weak_ptr<CollectionViewDelegate> delegate() const { return collectionDelegate_; }
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    // These two are plain fields, so writing them runs no code: turning either off leaves the
    // items already selected as they are.
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(const std::shared_ptr<View>& view);

    // ---- reuse
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    // T must be default constructible and derive from CollectionViewCell, since the factory calls
    // make_shared<T>() and returns the result as a cell pointer.
    template <class T>
    void registerClass(const std::string& reuseIdentifier) {
        registerCell(reuseIdentifier, [] { return std::make_shared<T>(); });
    }
    // Kind and identifier together form the key, so one identifier used for both headers and
    // footers needs two registrations.
    void registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier,
                                   SupplementaryFactory factory);
    // From the pool, else from the factory; without a factory a plain cell (and an error in the log).
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                            const IndexPath& indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(
        const std::string& kind, const std::string& reuseIdentifier, const IndexPath& indexPath);

    // ---- data
    void reloadData();
    // Not const, because the counts may first have to be loaded from the data source.
    int numberOfSections();
    int numberOfItemsInSection(int section);
    void reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths);
    void reloadSections(const std::vector<int>& sections);
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& paths);
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths);
    void moveItemAtIndexPath(const IndexPath& from, const IndexPath& to);
    void insertSections(const std::vector<int>& sections);
    void deleteSections(const std::vector<int>& sections);
    void moveSection(int from, int to);
    // Changes made inside `updates` animate together; the completion runs after the animation.
    // Counts that do not match the changes are logged and the view reloads instead.
    void performBatchUpdates(const std::function<void()>& updates, Completion completion = {});

    // ---- geometry and visible elements
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& path);
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryElementOfKind(
        const std::string& kind, const IndexPath& path);
    std::optional<IndexPath> indexPathForItemAtPoint(Point point);
    // Const, unlike the queries around it, so it cannot run a layout pass and answers from the
    // cells as they already stand.
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    // Visible cells in index-path order, laid out for the current bounds.
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& path);
    std::shared_ptr<CollectionReusableView> supplementaryViewForElementKind(const std::string& kind,
                                                                            const IndexPath& path);
    void scrollToItemAtIndexPath(const IndexPath& path, CollectionViewScrollPosition position, bool animated);

    // ---- selection (programmatic changes do not call the delegate)
    std::vector<IndexPath> indexPathsForSelectedItems() const { return selected_; }
    // The path may be empty here, whereas deselectItemAtIndexPath() needs a real one.
    void selectItemAtIndexPath(const std::optional<IndexPath>& path, bool animated,
                               CollectionViewScrollPosition position);
    void deselectItemAtIndexPath(const IndexPath& path, bool animated);

    // During a batch update: an item's attributes as they were before it (for layouts).
    std::optional<CollectionViewLayoutAttributes> layoutAttributesBeforeUpdate(
        const IndexPath& oldPath) const;

    void layoutSubviews() override;
    void setBounds(const Rect& bounds) override;
    void touchesBegan(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;

protected:
    void contentOffsetDidChange() override;

private:
    // Lets the base layout reach private members such as invalidate(). Friendship is not
    // inherited, so concrete layouts must go through the base class's own methods.
    friend class CollectionViewLayout;
    using SupplementaryKey = std::pair<std::string, IndexPath>;
    // The work of one update: how old paths map to new ones, and the completions to run after the
    // animation. A list is needed because several calls may join one update.
    struct Pending {
        IndexPathMapping mapping;
        std::vector<Completion> completions;
    };
    void invalidate();
    void loadCounts();
    void prepareIfNeeded();
    void tile();
    void apply(View& view, const CollectionViewLayoutAttributes& attributes);
    void orderByZIndex(const std::vector<CollectionViewLayoutAttributes>& attributes);
    void enqueueCell(const std::shared_ptr<CollectionViewCell>& cell);
    void enqueueSupplementary(const std::string& kind, const std::shared_ptr<CollectionReusableView>& view);
    void record(const std::function<void(IndexPathMapping&)>& change);
    // Takes its work by value, so it does not depend on pending_, which callbacks may fill again
    // in the meantime.
    void applyUpdates(Pending pending);
    std::vector<CollectionViewUpdateItem> updateItems(const IndexPathMapping& m) const;
    std::shared_ptr<CollectionViewCell> cellContaining(const std::shared_ptr<View>& view) const;
    bool isSelected(const IndexPath& path) const;

    std::shared_ptr<CollectionViewLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> collectionDelegate_;
    std::shared_ptr<View> backgroundView_;
    std::map<std::string, CellFactory> cellFactories_;
    // Keyed by kind, then reuse identifier, as is the pool below.
    std::map<std::pair<std::string, std::string>, SupplementaryFactory> supplementaryFactories_;
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> cellPool_;
    std::map<std::pair<std::string, std::string>, std::vector<std::shared_ptr<CollectionReusableView>>>
        supplementaryPool_;
    // The map is sorted by path, so walking it yields cells in the index-path order that
    // visibleCells() promises.
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> cells_;
    // The kind is part of the key because a section's header and footer may share one index path.
    std::map<SupplementaryKey, std::shared_ptr<CollectionReusableView>> supplementary_;
    // The raw pointer is a lookup key and keeps no view alive. An entry that outlived its view
    // could match a later view created at the same address.
    std::map<const View*, std::string> supplementaryKinds_;
    std::vector<int> counts_;
    // These start false, so the first use has to load the counts and prepare the layout.
    bool countsLoaded_ = false, layoutValid_ = false, tiling_ = false;
    std::vector<IndexPath> selected_;
    // Optional because section 0, item 0 is a real item, so no ordinary path could stand for "no
    // touch".
    std::optional<IndexPath> touchedPath_;
    // A count, not a flag, so that a nested batch can end without closing the outer one: 0, 1, 2,
    // 1, 0.
    int updateDepth_ = 0;
    Pending pending_;
    std::map<IndexPath, CollectionViewLayoutAttributes> attributesBeforeUpdate_;
    // The attributes of the element the data source is being asked for.
    const CollectionViewLayoutAttributes* asking_ = nullptr;
};

}  // namespace plat
