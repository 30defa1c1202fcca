#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace plat {

namespace {
const Color kSelectedGray = Color::rgb(217, 217, 217);
const Color kSeparatorGray = Color::rgb(200, 199, 204);
const Color kChevronGray = Color::rgb(199, 199, 204);
const Color kCheckBlue = Color::rgb(0, 122, 255);
constexpr double kMargin = 15;
}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::whiteColor());
    contentView_ = std::make_shared<View>(bounds());
    imageView_ = std::make_shared<ImageView>();
    contentView_->addSubview(imageView_);
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(Font::systemFont(style == TableViewCellStyle::Subtitle ? 16 : 17));
    contentView_->addSubview(textLabel_);
    if (style != TableViewCellStyle::Default) {
        detailTextLabel_ = std::make_shared<Label>();
        if (style == TableViewCellStyle::Value1) {
            detailTextLabel_->setFont(Font::systemFont(17));
            detailTextLabel_->setTextColor(Color::rgb(142, 142, 147));
            detailTextLabel_->setTextAlignment(TextAlignment::Right);
        } else {
            detailTextLabel_->setFont(Font::systemFont(12));
            detailTextLabel_->setTextColor(Color::white(0.3));
        }
        contentView_->addSubview(detailTextLabel_);
    }
}

void TableViewCell::attachSubviews() {
    if (attached_) return;
    attached_ = true;
    std::size_t index = 0;
    for (auto& v : {backgroundView_, selectedBackgroundView_})
        if (v) ++index;
    insertSubview(contentView_, index);
}

void TableViewCell::willMoveToSuperview(View*) {
    attachSubviews();
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    accessoryType_ = type;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setAccessoryView(const std::shared_ptr<View>& view) {
    if (accessoryView_ == view) return;
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = view;
    if (view) addSubview(view);
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(const std::shared_ptr<View>& view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    if (view) insertSubview(view, 0);
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(const std::shared_ptr<View>& view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = view;
    if (view) insertSubview(view, backgroundView_ ? 1 : 0);
    // Shown only while the cell is selected or highlighted, from the start.
    updateLabelsHighlight();
    setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    updateLabelsHighlight();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    updateLabelsHighlight();
}

void TableViewCell::updateLabelsHighlight() {
    bool on = (selected_ || highlighted_) && selectionStyle != TableViewCellSelectionStyle::None;
    for (auto& label : {textLabel_, detailTextLabel_})
        if (label) label->highlighted = on;
    if (imageView_) imageView_->highlighted = on;
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!on);
    setNeedsDisplay();
}

void TableViewCell::resetForReuse() {
    hideDeleteConfirmation();
    selected_ = highlighted_ = false;
    updateLabelsHighlight();
    setAlpha(1);
    setTransform(AffineTransform::identity());
    setHidden(false);
    prepareForReuse();
}

void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> onPress) {
    hideDeleteConfirmation();
    deleteButton_ = Button::make();
    deleteButton_->setTitle(title, ControlStateNormal);
    deleteButton_->setTitleColor(Color::whiteColor(), ControlStateNormal);
    deleteButton_->setBackgroundColor(Color::rgb(255, 59, 48));
    deleteButton_->addTarget(
        [onPress = std::move(onPress)](Control&) {
            if (onPress) onPress();
        },
        ControlEventTouchUpInside);
    addSubview(deleteButton_);
    setNeedsLayout();
    layoutIfNeeded();
}

void TableViewCell::hideDeleteConfirmation() {
    if (!deleteButton_) return;
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
    setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
    attachSubviews();
    Rect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
    double accessoryWidth = 0;
    if (accessoryView_) {
        Rect a = accessoryView_->frame();
        accessoryWidth = a.width() + kMargin;
        accessoryView_->setFrame(
            {b.width() - kMargin - a.width(), (b.height() - a.height()) / 2, a.width(), a.height()});
    } else if (accessoryType_ != TableViewCellAccessoryType::None) {
        accessoryWidth = kAccessoryWidth - kMargin;
    }
    double shift = deleteButton_ ? kDeleteButtonWidth : 0;
    contentView_->setFrame({-shift, 0, b.width() - accessoryWidth, b.height()});
    if (deleteButton_)
        deleteButton_->setFrame({b.width() - kDeleteButtonWidth, 0, kDeleteButtonWidth, b.height()});

    Rect c = contentView_->bounds();
    double x = kMargin;
    if (auto image = imageView_->image()) {
        Size s = image->size();
        double h = std::min(s.height, c.height());
        double w = s.height > 0 ? s.width * h / s.height : s.width;
        imageView_->setFrame({kMargin, (c.height() - h) / 2, w, h});
        x = kMargin + w + kMargin;
    } else {
        imageView_->setFrame({0, 0, 0, 0});
    }
    double right = c.width() - kMargin;
    switch (style_) {
        case TableViewCellStyle::Default:
            textLabel_->setFrame({x, 0, std::max(0.0, right - x), c.height()});
            break;
        case TableViewCellStyle::Value1: {
            Size d = detailTextLabel_->sizeThatFits({right - x, c.height()});
            double dw = std::min(d.width, std::max(0.0, right - x));
            detailTextLabel_->setFrame({right - dw, 0, dw, c.height()});
            textLabel_->setFrame({x, 0, std::max(0.0, right - dw - 8 - x), c.height()});
            break;
        }
        case TableViewCellStyle::Subtitle: {
            bool hasDetail = !detailTextLabel_->text().empty();
            double th = 20, dh = hasDetail ? 16 : 0;
            double top = (c.height() - th - dh) / 2;
            textLabel_->setFrame({x, top, std::max(0.0, right - x), th});
            detailTextLabel_->setFrame({x, top + th, std::max(0.0, right - x), dh});
            break;
        }
    }
}

void TableViewCell::draw(GraphicsContext& ctx, const Rect&) {
    Rect b = bounds();
    bool on = (selected_ || highlighted_) && selectionStyle != TableViewCellSelectionStyle::None;
    if (on && !selectedBackgroundView_) {
        ctx.setFillColor(kSelectedGray);
        ctx.fillRect(b);
    }
    if (!accessoryView_ && accessoryType_ != TableViewCellAccessoryType::None) {
        double cx = b.width() - kMargin - 4, cy = b.height() / 2;
        ctx.setLineWidth(2);
        ctx.setLineCap(LineCap::Round);
        if (accessoryType_ == TableViewCellAccessoryType::DisclosureIndicator) {
            ctx.setStrokeColor(kChevronGray);
            ctx.strokeLine({cx - 4, cy - 7}, {cx + 3, cy});
            ctx.strokeLine({cx + 3, cy}, {cx - 4, cy + 7});
        } else {
            ctx.setStrokeColor(tintColor.value_or(kCheckBlue));
            ctx.strokeLine({cx - 10, cy}, {cx - 5, cy + 5});
            ctx.strokeLine({cx - 5, cy + 5}, {cx + 4, cy - 6});
        }
    }
    if (showsSeparator_) {
        ctx.setFillColor(separatorColor_.value_or(kSeparatorGray));
        ctx.fillRect({separatorInset.left, b.height() - 0.5,
                      b.width() - separatorInset.left - separatorInset.right, 0.5});
    }
}

// ---------------------------------------------------------------- header and footer

TableViewHeaderFooterView::TableViewHeaderFooterView(bool grouped, bool footer)
    : grouped_(grouped), footer_(footer) {
    if (!grouped) setBackgroundColor(Color::rgb(247, 247, 247));
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(grouped ? Font::systemFont(13) : Font::boldSystemFont(14));
    textLabel_->setTextColor(grouped ? Color::rgb(109, 109, 114) : Color::white(0.2));
    textLabel_->setNumberOfLines(grouped && footer ? 0 : 1);
}

void TableViewHeaderFooterView::willMoveToSuperview(View*) {
    if (!textLabel_->superview()) addSubview(textLabel_);
}

void TableViewHeaderFooterView::layoutSubviews() {
    if (!textLabel_->superview()) addSubview(textLabel_);
    Rect b = bounds();
    if (!grouped_) {
        textLabel_->setFrame({15, 0, b.width() - 30, b.height()});
    } else if (footer_) {
        textLabel_->setFrame({15, 4, b.width() - 30, std::max(0.0, b.height() - 8)});
    } else {
        // Grouped headers sit on the bottom of their band, just above the first row.
        textLabel_->setFrame({15, std::max(0.0, b.height() - 26), b.width() - 30, 20});
    }
}

}  // namespace plat
