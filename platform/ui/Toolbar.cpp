/*
 * Lays bar items out in a row and paints the bar behind them. setItems just stores the items and
 * asks for layout; layoutSubviews then fetches each item's view in the current tint, adds up the
 * fixed widths, splits the rest among the flexible spaces and places the views. Style and tint
 * colour changes recompute the background at once.
 */
#include "platform/ui/Toolbar.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Layer.h"

namespace plat {

Toolbar::Toolbar() : Toolbar(Rect{0, 0, 320, kHeight}) {}

Toolbar::Toolbar(const Rect& frame) : View(frame) {
    updateBackground();
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    for (auto& v : itemViews_) v->removeFromSuperview();
    itemViews_.clear();
    items_ = std::move(items);
    setNeedsLayout();
}

void Toolbar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    updateBackground();
}

void Toolbar::setBarTintColor(const std::optional<Color>& color) {
    barTintColor_ = color;
    updateBackground();
}

void Toolbar::updateBackground() {
    Color base =
        barTintColor_.value_or(barStyle_ == BarStyle::Black ? Color::white(0.1) : Color::white(0.97));
    // When translucent, alpha is capped at 0.85, so an opaque 1 becomes 0.85 and a colour already
    // at 0.5 stays there.
    setBackgroundColor(translucent ? base.withAlpha(std::min(base.alpha, 0.85)) : base);
    layer()->backdropBlurRadius = translucent ? kBackdropBlurRadius : 0;
}

void Toolbar::layoutSubviews() {
    Rect b = bounds();
    Color tint =
        tintColor.value_or(barStyle_ == BarStyle::Black ? Color::whiteColor() : Color::rgb(0, 122, 255));
    std::vector<std::shared_ptr<View>> views;
    double fixed = 0;
    int flexible = 0;
    for (auto& item : items_) {
        auto v = item->view(tint);
        views.push_back(v);
        if (item->systemItem == BarButtonSystemItem::FlexibleSpace)
            ++flexible;
        else if (item->systemItem == BarButtonSystemItem::FixedSpace)
            fixed += item->width;
        else if (v)
            fixed += v->frame().width();
    }
    // Views that an item returns again stay in the tree; the ones no longer in use are taken out.
    for (auto& v : itemViews_)
        if (std::find(views.begin(), views.end(), v) == views.end()) v->removeFromSuperview();
    double margin = 8;
    double gaps = items_.size() > 1 ? 8.0 * static_cast<double>(items_.size() - 1) : 0;
    // On a 320 wide bar with two 40 wide buttons around one flexible space, 320 - 16 - 80 - 16
    // leaves 208 for the space.
    double spare = std::max(0.0, b.width() - 2 * margin - fixed - gaps);
    double flex = flexible > 0 ? spare / flexible : 0;
    double x = margin;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto& item = items_[i];
        if (item->systemItem == BarButtonSystemItem::FlexibleSpace)
            x += flex;
        else if (item->systemItem == BarButtonSystemItem::FixedSpace)
            x += item->width;
        if (auto& v = views[i]) {
            Rect f = v->frame();
            v->setFrame({x, (b.height() - f.height()) / 2, f.width(), f.height()});
            // Adding a view that is already here would move it in front of its siblings.
            if (v->superview().get() != this) addSubview(v);
            x += f.width();
        }
        x += 8;
    }
    itemViews_.clear();
    for (auto& v : views)
        if (v) itemViews_.push_back(v);
}

void Toolbar::draw(GraphicsContext& ctx, const Rect&) {
    ctx.setFillColor(Color::white(0, 0.2));
    ctx.fillRect({0, 0, bounds().width(), 0.5});
}

}  // namespace plat
