/*
 * Keeps a stack of navigation items and shows the top one as a row of left views, title and right
 * view. Items hold only data and a link back to their bar; a setter on an item, like a change to
 * the stack, asks the bar for a new layout. The layout pass then rebuilds the row from scratch: it
 * takes down the previous views, places the sides first and gives the title what remains.
 * Background and shadow are painted separately in the draw pass. The trailing bool parameters are
 * ignored here, so changes are not animated by this code.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace plat {

// ---------------------------------------------------------------- item

void NavigationItem::changed() {
    // An item that no bar has adopted, or whose bar is gone, just keeps its new values.
    if (auto bar = bar_.lock()) bar->setNeedsLayout();
}

void NavigationItem::setTitle(const std::string& title) {
    title_ = title;
    changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    // The old view leaves the screen at once, without waiting for layout; setting the same view
    // again leaves it in place.
    if (titleView_ && titleView_ != view) titleView_->removeFromSuperview();
    titleView_ = std::move(view);
    changed();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
    // Replaces the whole list, so null empties it and lets the back button appear again.
    left_.clear();
    if (item) left_.push_back(std::move(item));
    changed();
}

void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    // Layout calls each item without a null check, and a list of nothing but nulls must count as
    // empty for the back button to show.
    std::erase(items, nullptr);
    left_ = std::move(items);
    changed();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
    right_ = std::move(item);
    changed();
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    back_ = std::move(item);
    changed();
}

void NavigationItem::setHidesBackButton(bool hides, bool) {
    hidesBackButton_ = hides;
    changed();
}

// ---------------------------------------------------------------- bar

NavigationBarAppearance& NavigationBar::appearance() {
    return sharedInstance<NavigationBarAppearance>();
}

NavigationBar::NavigationBar() : NavigationBar(Rect{0, 0, 320, kHeight}) {}

NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
    setup();
}

void NavigationBar::setup() {
    // The shared appearance is copied once, at construction; later changes to it do not reach this
    // bar. Colours and fonts left unset stay unset here and get their defaults at use.
    auto& look = appearance();
    backgroundImage_ = look.backgroundImage;
    barTintColor_ = look.barTintColor;
    tintColor = look.tintColor;
    titleColor = look.titleColor;
    titleFont = look.titleFont;
    shadowImage = look.shadowImage;
    backIndicatorImage = look.backIndicatorImage;
    backIndicatorTransitionMaskImage = look.backIndicatorTransitionMaskImage;
    translucent = look.translucent.value_or(true);
    barStyle = look.barStyle.value_or(BarStyle::Default);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setTextAlignment(TextAlignment::Center);
    backButton_ = Button::make();
    backButton_->setHidden(true);
    backButton_->addTarget(
        [this](Control&) {
            // A handler takes the place of the pop: with onBack set, the tap itself leaves the
            // stack alone.
            if (onBack)
                onBack();
            else
                popNavigationItem(true);
        },
        ControlEventTouchUpInside);
}

// Views cannot take subviews before a shared_ptr owns them: the title and back button join here.
void NavigationBar::willMoveToSuperview(View*) {
    if (!titleLabel_->superview()) addSubview(titleLabel_);
    if (!backButton_->superview()) addSubview(backButton_);
}

void NavigationBar::setBackgroundImage(ImagePtr image) {
    backgroundImage_ = std::move(image);
    setNeedsDisplay();
}

void NavigationBar::setBarTintColor(const std::optional<Color>& color) {
    barTintColor_ = color;
    setNeedsDisplay();
}

Color NavigationBar::barItemTint() const {
    return tintColor.value_or(barStyle == BarStyle::Black ? Color::whiteColor() : Color::rgb(0, 122, 255));
}

void NavigationBar::adopt(const std::shared_ptr<NavigationItem>& item) {
    // Without this link, later setter calls on the item would not refresh the bar.
    if (item) item->bar_ = sharedSelf(this);
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool) {
    items_ = std::move(items);
    for (auto& i : items_) adopt(i);
    setNeedsLayout();
}

void NavigationBar::pushNavigationItem(const std::shared_ptr<NavigationItem>& item, bool) {
    if (!item) return;
    adopt(item);
    items_.push_back(item);
    setNeedsLayout();
}

std::shared_ptr<NavigationItem> NavigationBar::popNavigationItem(bool) {
    // An empty stack gives null; the last remaining item can be popped too.
    if (items_.empty()) return nullptr;
    auto item = items_.back();
    items_.pop_back();
    setNeedsLayout();
    return item;
}

std::string NavigationBar::backButtonTitle() const {
    auto back = backItem();
    if (!back) return {};
    // A custom back item wins even when its title is empty, which allows a button with the
    // indicator alone. "Back" stands in only for an item without a title of its own.
    if (back->backBarButtonItem()) return back->backBarButtonItem()->title;
    return back->title().empty() ? std::string("Back") : back->title();
}

void NavigationBar::layoutSubviews() {
    // Repeated here because layout needs both views attached; the superview checks make extra
    // calls harmless.
    willMoveToSuperview(nullptr);
    Rect b = bounds();
    // Content sits at the bottom of the bar, so any height beyond kContentHeight stays free above
    // it.
    Rect row{0, b.height() - kContentHeight, b.width(), kContentHeight};
    // Clears views of items no longer on top. The title label and back button stay attached and
    // are hidden or shown instead.
    for (auto& v : shown_)
        if (v.get() != titleLabel_.get() && v.get() != backButton_.get()) v->removeFromSuperview();
    shown_.clear();
    auto top = topItem();
    Color tint = barItemTint();
    double leftEdge = 8, rightEdge = b.width() - 8;

    backButton_->setHidden(true);
    std::vector<std::shared_ptr<View>> lefts;
    // The item's own left buttons take precedence over the back button.
    if (top && !top->leftBarButtonItems().empty()) {
        for (const auto& item : top->leftBarButtonItems())
            if (auto v = item->view(tint)) lefts.push_back(v);
    } else if (top && backItem() && !top->hidesBackButton()) {
        ImagePtr indicator = backIndicatorImage;
        backButton_->setImage(indicator, ControlStateNormal);
        // The button lines up the indicator's alignment rectangle, not its pixels.
        const EdgeInsets a = indicator ? indicator->alignmentRectInsets() : EdgeInsets{};
        backButton_->setImageEdgeInsets({-a.top, -a.left, -a.bottom, -a.right});
        std::string title = backButtonTitle();
        // Without an indicator image, the text carries the arrow: "Home" becomes "‹ Home". With an
        // image and an empty title, no title is set at all.
        backButton_->setTitle(indicator && title.empty()
                                  ? std::nullopt
                                  : std::optional<std::string>(indicator ? title : "‹ " + title),
                              ControlStateNormal);
        backButton_->setTitleColor(tint, ControlStateNormal);
        const Point moved = BarButtonItem::appearance().backButtonTitlePositionAdjustment;
        // Opposite edges get opposite signs, so the title moves without changing size: an
        // adjustment of x 5, y -2 gives insets -2, 5, 2, -5, which is right 5 and up 2.
        backButton_->setTitleEdgeInsets({moved.y, moved.x, -moved.y, -moved.x});
        Size s = backButton_->sizeThatFits({0, 0});
        // The cap is applied last and wins over the minimum. In a bar 320 wide, a fitted width of
        // 10 gives 30, and 150 gives about 106.7.
        backButton_->setFrame({0, 0, std::min(std::max(s.width + 8, 30.0), b.width() / 3), kContentHeight});
        backButton_->setHidden(false);
        lefts.push_back(backButton_);
    }
    for (const auto& left : lefts) {
        Rect f = left->frame();
        // Views keep their own size and are centred vertically. From the edge at 8, a view 40 wide
        // ends at 48 and the next starts at 52.
        left->setFrame({leftEdge, row.y() + (row.height() - f.height()) / 2, f.width(), f.height()});
        if (left->superview().get() != this) addSubview(left);
        shown_.push_back(left);
        leftEdge = left->frame().maxX() + 4;
    }
    if (top && top->rightBarButtonItem()) {
        if (auto right = top->rightBarButtonItem()->view(tint)) {
            Rect f = right->frame();
            // Mirrors the left side: in a bar 320 wide, a view 50 wide starts at 262 and moves
            // rightEdge to 258.
            right->setFrame(
                {rightEdge - f.width(), row.y() + (row.height() - f.height()) / 2, f.width(), f.height()});
            if (right->superview().get() != this) addSubview(right);
            shown_.push_back(right);
            rightEdge = right->frame().minX() - 4;
        }
    }
    // The title keeps to the middle of the bar, narrowed so that it clears both sides.
    double inset = std::max(leftEdge, b.width() - rightEdge);
    Rect titleArea{inset, row.y(), std::max(0.0, b.width() - 2 * inset), row.height()};
    auto titleView = top ? top->titleView() : nullptr;
    titleLabel_->setHidden(static_cast<bool>(titleView) || !top);
    if (titleView) {
        Rect f = titleView->frame();
        // A width set by the application is kept, up to the bar's width; a view with none fills
        // the title area.
        double w = f.width() > 0 ? std::min(f.width(), b.width()) : titleArea.width();
        titleView->setFrame({(b.width() - w) / 2, row.y() + (row.height() - f.height()) / 2, w, f.height()});
        if (titleView->superview().get() != this) addSubview(titleView);
        shown_.push_back(titleView);
    } else if (top) {
        titleLabel_->setText(top->title());
        titleLabel_->setFont(titleFont.value_or(Font::boldSystemFont(17)));
        titleLabel_->setTextColor(
            titleColor.value_or(barStyle == BarStyle::Black ? Color::whiteColor() : Color::blackColor()));
        titleLabel_->setFrame(titleArea);
    }
}

void NavigationBar::draw(GraphicsContext& ctx, const Rect&) {
    Rect b = bounds();
    // An image replaces the tint and the translucency altogether.
    if (backgroundImage_) {
        ctx.drawImage(*backgroundImage_, b);
    } else {
        Color base =
            barTintColor_.value_or(barStyle == BarStyle::Black ? Color::white(0.1) : Color::white(0.97));
        // Translucency only lowers opacity: alpha 1 becomes 0.92, while 0.5 stays as it is.
        ctx.setFillColor(translucent ? base.withAlpha(std::min(base.alpha, 0.92)) : base);
        ctx.fillRect(b);
    }
    // Three cases: an image is drawn directly below the bar's bottom edge, a shadow set to null
    // draws nothing, and an unset one gives a half-point line inside the bar.
    if (shadowImage && *shadowImage) {
        ctx.drawImage(**shadowImage, {0, b.height(), b.width(), (*shadowImage)->size().height});
    } else if (!shadowImage) {
        ctx.setFillColor(Color::white(0, 0.3));
        ctx.fillRect({0, b.height() - 0.5, b.width(), 0.5});
    }
}

}  // namespace plat
