#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace plat {

class Label;
class ImageView;
class Button;

enum class TableViewCellStyle { Default, Value1, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, Checkmark };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellSeparatorStyle { None, SingleLine };

// A row of a table: a content view (where the labels and the image live), an accessory at the right
// end, a background and a selected background, and a separator line along its bottom.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                           std::string reuseIdentifier = {});

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    std::shared_ptr<View> contentView() const { return contentView_; }
    // Created with the cell; Default has no detail label.
    std::shared_ptr<Label> textLabel() const { return textLabel_; }
    std::shared_ptr<Label> detailTextLabel() const { return detailTextLabel_; }
    std::shared_ptr<ImageView> imageView() const { return imageView_; }

    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(const std::shared_ptr<View>& view);
    TableViewCellSelectionStyle selectionStyle = TableViewCellSelectionStyle::Default;
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(const std::shared_ptr<View>& view);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(const std::shared_ptr<View>& view);
    EdgeInsets separatorInset{0, 15, 0, 0};

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    // Called before the table hands the cell out again; the table resets what it set itself.
    virtual void prepareForReuse() {}

    // The delete button shown after a swipe to the left.
    bool showingDeleteConfirmation() const { return static_cast<bool>(deleteButton_); }
    std::shared_ptr<Button> deleteConfirmationButton() const { return deleteButton_; }

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void willMoveToSuperview(View* newSuperview) override;

    static constexpr double kAccessoryWidth = 38, kDeleteButtonWidth = 82;

private:
    friend class TableView;
    void showDeleteConfirmation(const std::string& title, std::function<void()> onPress);
    void hideDeleteConfirmation();
    void resetForReuse();
    void updateLabelsHighlight();
    // Views cannot take subviews before a shared_ptr owns them: the built-in ones join later.
    void attachSubviews();
    bool attached_ = false;

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_, detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    std::shared_ptr<View> accessoryView_, backgroundView_, selectedBackgroundView_;
    std::shared_ptr<Button> deleteButton_;
    bool selected_ = false, highlighted_ = false;
    bool showsSeparator_ = false;
    std::optional<Color> separatorColor_;
};

// The view above or below a section: a text label on a plain band.
class TableViewHeaderFooterView : public View {
public:
    explicit TableViewHeaderFooterView(bool grouped = false, bool footer = false);
    std::shared_ptr<Label> textLabel() const { return textLabel_; }
    void layoutSubviews() override;
    void willMoveToSuperview(View* newSuperview) override;

private:
    std::shared_ptr<Label> textLabel_;
    bool grouped_, footer_;
};

}  // namespace plat
