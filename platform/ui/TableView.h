#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace plat {

class TableView;
class SwipeGestureRecognizer;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(TableView&, int /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooterInSection(TableView&, int /*section*/) {
        return std::nullopt;
    }
    virtual bool canEditRowAtIndexPath(TableView&, const IndexPath&) { return true; }
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) {}
};

// Heights default to the table's rowHeight, sectionHeaderHeight and sectionFooterHeight.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath);
    virtual double heightForHeaderInSection(TableView& tableView, int section);
    virtual double heightForFooterInSection(TableView& tableView, int section);
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int /*section*/) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int /*section*/) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
    // None by default: a row offers swipe-to-delete only when the delegate answers Delete.
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&) {
        return TableViewCellEditingStyle::None;
    }
    virtual std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, const IndexPath&) {
        return "Delete";
    }
};

// Rows in sections, with cells made by the data source and reused as they scroll out of view.
// Section headers of a plain table stay pinned to the top while their section is on screen.
class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;
    using Completion = std::function<void(bool finished)>;
    static constexpr double kAutomaticDimension = -1;
    static constexpr double kUpdateAnimationDuration = 0.3;

    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }
    std::weak_ptr<TableViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::weak_ptr<TableViewDelegate> delegate() const { return tableDelegate_; }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    double rowHeight = 44;
    double sectionHeaderHeight = kAutomaticDimension;
    double sectionFooterHeight = kAutomaticDimension;
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    std::optional<Color> separatorColor;
    std::optional<EdgeInsets> separatorInset;
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;

    std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(const std::shared_ptr<View>& view);
    std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(const std::shared_ptr<View>& view);

    // ---- cells
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    template <class T>
    void registerClass(const std::string& reuseIdentifier) {
        registerCell(reuseIdentifier, [](const std::string& id) {
            return std::make_shared<T>(TableViewCellStyle::Default, id);
        });
    }
    // A cell from the reuse pool, else a new one from the registered factory; null when neither.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    // The same, but never null: without a factory the cell is a plain one of the default style.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                       const IndexPath& indexPath);

    // ---- data
    void reloadData();
    int numberOfSections();
    int numberOfRowsInSection(int section);

    // ---- geometry (content coordinates)
    Rect rectForSection(int section);
    Rect rectForRowAtIndexPath(const IndexPath& indexPath);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::vector<IndexPath> indexPathsForRowsInRect(const Rect& rect);
    // Visible cells in index-path order, laid out for the current bounds.
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    // The visible cell at the index path, else null.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
    std::shared_ptr<View> headerViewForSection(int section);
    std::shared_ptr<View> footerViewForSection(int section);
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // ---- selection (programmatic changes do not call the delegate)
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const { return selected_; }
    void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                              TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

    // ---- updates: the data source changes first, then the table is told. Rows move to their new
    // places at once; leaving rows fade out and the completion runs when the animation ends.
    // Counts that do not match the updates are logged and the table reloads instead.
    void beginUpdates();
    void endUpdates();
    void performBatchUpdates(const std::function<void()>& updates, Completion completion = {});
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation,
                                Completion completion = {});
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation,
                                Completion completion = {});
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation,
                                Completion completion = {});
    void moveRowAtIndexPath(const IndexPath& from, const IndexPath& to);
    void insertSections(const std::vector<int>& sections, TableViewRowAnimation animation,
                        Completion completion = {});
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation,
                        Completion completion = {});
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation,
                        Completion completion = {});

    void layoutSubviews() override;
    void touchesBegan(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;

protected:
    void contentOffsetDidChange() override;

private:
    struct SectionGeometry {
        double top = 0, headerHeight = 0, footerHeight = 0;
        std::vector<double> rowTops, rowHeights;
        double rowsBottom() const {
            return rowTops.empty() ? top + headerHeight : rowTops.back() + rowHeights.back();
        }
        double bottom() const { return rowsBottom() + footerHeight; }
    };
    struct PendingUpdate {
        IndexPathMapping mapping;
        TableViewRowAnimation animation = TableViewRowAnimation::None;
        std::vector<Completion> completions;
        bool any = false;
    };

    void ensureLoaded();
    void queryGeometry();
    void positionGeometry();
    double resolvedHeaderHeight(int section);
    double resolvedFooterHeight(int section);
    void tile();
    void placeSectionViews(const Rect& visible);
    std::shared_ptr<View> makeSectionView(int section, bool header);
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    void configureCell(TableViewCell& cell, const IndexPath& path);
    bool isSelected(const IndexPath& path) const;
    std::shared_ptr<TableViewCell> cellContaining(const std::shared_ptr<View>& view) const;
    void handleSwipe();
    void hideDeleteConfirmation();
    void record(TableViewRowAnimation animation, Completion completion,
                const std::function<void(IndexPathMapping&)>& change);
    void applyUpdates(PendingUpdate update);
    void finishUpdates(std::vector<Completion> completions, bool finished, bool animated);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    std::shared_ptr<View> tableHeaderView_, tableFooterView_;
    std::map<std::string, CellFactory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<int, std::shared_ptr<View>> headers_, footers_;
    std::vector<SectionGeometry> sections_;
    double contentHeight_ = 0;
    bool loaded_ = false;
    bool tiling_ = false;
    std::vector<IndexPath> selected_;
    std::optional<IndexPath> touchedPath_;
    bool touchDismissedConfirmation_ = false;
    std::shared_ptr<SwipeGestureRecognizer> swipe_;
    std::weak_ptr<TableViewCell> confirming_;
    int updateDepth_ = 0;
    PendingUpdate pending_;
    std::vector<std::shared_ptr<TableViewCell>> leaving_;
};

}  // namespace plat
