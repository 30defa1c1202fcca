/*
 * Shows a brief message centred over a view, fades it in and out, and removes it when its time is
 * up. The show method builds, attaches and sizes the toast, then sets one timer for the fade and
 * one for dismiss. The registry and both timers hold weak references, so none of them keeps a
 * toast alive.
 */
#include "platform/ui/Toast.h"

#include <algorithm>

#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace plat {

namespace {
constexpr double kPadding = 12, kImageGap = 8;
struct ToastRegistry {
    std::vector<std::weak_ptr<Toast>> shown;
};
ToastRegistry& registry() {
    return sharedInstance<ToastRegistry>();
}
}  // namespace

Toast::Toast(const std::string& message, ImagePtr image) : message_(message) {
    setBackgroundColor(Color::white(0, 0.75));
    layer()->cornerRadius = 8;
    userInteractionEnabled = false;
    label_ = std::make_shared<Label>();
    label_->setText(message);
    label_->setFont(Font::systemFont(15));
    label_->setTextColor(Color::whiteColor());
    label_->setTextAlignment(TextAlignment::Center);
    label_->setNumberOfLines(0);
    if (image) imageView_ = std::make_shared<ImageView>(image);
}

// Text 100 by 18 with a 40 by 40 image gives 124 by 90: the wider of the two plus padding, and
// both heights plus the gap and padding. Rounding up keeps a fractional text size from being cut.
// layoutSubviews stacks the parts with the same constants, so change them together.
Size Toast::sizeThatFits(Size) const {
    Size text = label_->sizeThatFits({kMaxWidth - 2 * kPadding, 0});
    double w = text.width, h = text.height;
    if (imageView_ && imageView_->image()) {
        Size i = imageView_->image()->size();
        w = std::max(w, i.width);
        h += i.height + kImageGap;
    }
    return {std::ceil(w + 2 * kPadding), std::ceil(h + 2 * kPadding)};
}

void Toast::layoutSubviews() {
    Rect b = bounds();
    double y = kPadding;
    if (imageView_ && imageView_->image()) {
        Size i = imageView_->image()->size();
        imageView_->setFrame({(b.width() - i.width) / 2, y, i.width, i.height});
        y += i.height + kImageGap;
    }
    label_->setFrame({kPadding, y, b.width() - 2 * kPadding, b.height() - y - kPadding});
}

std::shared_ptr<Toast> Toast::show(const std::string& message, const std::shared_ptr<View>& inView,
                                   Seconds duration, ImagePtr image) {
    if (!inView) return nullptr;
    auto toast = std::make_shared<Toast>(message, std::move(image));
    // Done here and not in the constructor, because a view can take subviews only once a
    // shared_ptr owns it.
    toast->addSubview(toast->label_);
    if (toast->imageView_) toast->addSubview(toast->imageView_);
    Size s = toast->sizeThatFits({});
    Rect b = inView->bounds();
    // If the caller is inside an animation, the toast must still start in place and transparent.
    View::performWithoutAnimation([&] {
        toast->setFrame({b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height});
        toast->setAlpha(0);
    });
    toast->autoresizingMask =
        FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin;
    inView->addSubview(toast);
    View::animate(Seconds(kFadeDuration), [&] { toast->setAlpha(1); });
    registry().shown.push_back(toast);
    std::weak_ptr<Toast> weak = toast;
    double total = std::max(0.0, duration.count());
    // The fade ends when the toast is removed. A duration shorter than kFadeDuration gives 0 here,
    // and the fade then lasts for the whole duration; a negative duration counts as zero.
    double fadeAt = std::max(0.0, total - kFadeDuration);
    toast->fadeTimer_ = RunLoop::main().dispatchAfter(Seconds(fadeAt), [weak, total, fadeAt] {
        if (auto t = weak.lock())
            View::animate(Seconds(std::min(kFadeDuration, total - fadeAt)), [&] { t->setAlpha(0); });
    });
    toast->endTimer_ = RunLoop::main().dispatchAfter(Seconds(total), bindWeak(weak, &Toast::dismiss));
    return toast;
}

void Toast::dismiss() {
    // Also called before time is up, so pending timers are cancelled.
    fadeTimer_.cancel();
    endTimer_.cancel();
    // Removal may drop the last owner while this method still runs.
    auto self = shared_from_this();
    removeFromSuperview();
    auto& shown = registry().shown;
    // Entries for toasts that have already been destroyed are swept out along with this one.
    shown.erase(std::remove_if(shown.begin(), shown.end(),
                               [&](auto& w) {
                                   auto t = w.lock();
                                   return !t || t.get() == this;
                               }),
                shown.end());
}

// Lists toasts in the order they were shown, skipping those destroyed or taken out of their
// superview without dismiss.
std::vector<std::shared_ptr<Toast>> Toast::visibleToasts() {
    std::vector<std::shared_ptr<Toast>> out;
    for (auto& w : registry().shown)
        if (auto t = w.lock(); t && t->superview()) out.push_back(t);
    return out;
}

}  // namespace plat
