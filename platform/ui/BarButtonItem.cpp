/*
 * Describes the items of a bar and turns each into a view that the bar can place. The factories
 * only fill in fields; view() makes a button on first use and sets its look from the fields on
 * every call. A changed title, image, tint or width therefore shows after the next view(), while
 * setEnabled reaches an existing button at once. A tap comes back through a weak link to press(),
 * which runs the action. Items must be owned by a shared_ptr, as both ends of that link depend on
 * it.
 */
#include "platform/ui/BarButtonItem.h"

#include <numbers>

#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace plat {

namespace {

// An open circle ending in an arrowhead, in the bar's tint.
ImagePtr refreshPicture(const Color& tint) {
    constexpr double kSide = 22, kRadius = 8;
    constexpr double pi = std::numbers::pi;
    GraphicsContext ctx({kSide, kSide}, 2.0);
    const Point centre{kSide / 2, kSide / 2 + 1};
    // The two angles lie 0.9 radians (about 52 degrees) apart, which leaves the gap beside the top
    // of the circle for the arrowhead.
    BezierPath arc = BezierPath::arc(centre, kRadius, -pi / 2 + 0.9, -pi / 2, true);
    arc.lineWidth = 2;
    ctx.setStrokeColor(tint);
    ctx.strokePath(arc);
    BezierPath head;
    // The centre is (11, 12), so the tip lies at (15, 4), level with the circle's top and pointing
    // into the gap. The base behind it is 9 points tall.
    head.moveTo({centre.x + 4, centre.y - kRadius});
    head.addLineTo({centre.x - 1.5, centre.y - kRadius - 4.5});
    head.addLineTo({centre.x - 1.5, centre.y - kRadius + 4.5});
    head.closePath();
    ctx.setFillColor(tint);
    ctx.fillPath(head);
    return ctx.makeImage();
}

}  // namespace

BarButtonItemAppearance& BarButtonItem::appearance() {
    return sharedInstance<BarButtonItemAppearance>();
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(const std::string& title, BarButtonItemStyle style,
                                                        Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title = title;
    item->style = style;
    item->action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(ImagePtr image, BarButtonItemStyle style,
                                                        Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image = std::move(image);
    item->style = style;
    item->action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem system, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->systemItem = system;
    item->action = std::move(action);
    return item;
}

void BarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Before the first view() there is no button; view() applies the stored flag later. A custom
    // view is not told.
    if (button_) button_->setEnabled(enabled);
}

void BarButtonItem::setCustomView(std::shared_ptr<View> view) {
    customView_ = std::move(view);
    // Drops the old button, so that setting a null view later makes view() build a new one.
    button_.reset();
}

std::shared_ptr<View> BarButtonItem::view(const Color& barTint) {
    // A custom view wins over every other field and is returned as it is, without tint, size or
    // enabled state applied.
    if (customView_) return customView_;
    // Spaces have no view, so callers must expect null.
    if (isSpace()) return nullptr;
    if (!button_) {
        button_ = Button::make();
        // The item owns the button, so a strong reference in the button's target would keep both
        // alive for good.
        std::weak_ptr<BarButtonItem> weak = weak_from_this();
        button_->addTarget(bindWeak(weak, &BarButtonItem::press), ControlEventTouchUpInside);
    }
    Color tint = tintColor.value_or(barTint);
    button_->setTitle(title.empty() ? std::nullopt : std::optional<std::string>(title), ControlStateNormal);
    button_->setTitleColor(tint, ControlStateNormal);
    button_->setTitleColor(tint.withAlpha(0.3), ControlStateDisabled);
    ImagePtr picture = image;
    // An image set on the item wins over the system picture, which is drawn again on each call to
    // follow the current tint.
    if (!picture && systemItem == BarButtonSystemItem::Refresh) picture = refreshPicture(tint);
    button_->setImage(picture, ControlStateNormal);
    button_->titleLabel()->setFont(style == BarButtonItemStyle::Done ? Font::boldSystemFont(17)
                                                                     : Font::systemFont(17));
    button_->setEnabled(enabled_);
    // Measured only after title, image and font are set, since they decide the size. A measured
    // width of 18 gives 26 and is raised to 30, while 40 gives 48; a width set on the item is used
    // unchanged, even below 30.
    Size s = button_->sizeThatFits({0, 0});
    double w = width > 0 ? width : std::max(s.width + 8, 30.0);
    button_->setFrame({0, 0, w, 44});
    return button_;
}

void BarButtonItem::press() {
    if (!enabled_ || !action) return;
    // The action may drop the last outside reference to this item, which also holds the running
    // function, so the item is kept until the call returns.
    auto keep = shared_from_this();
    action(*this);
}

}  // namespace plat
