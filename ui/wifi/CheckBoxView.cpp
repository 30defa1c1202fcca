/*
 * Turns taps on a row of fixed height into a checked state, a matching image and a call to the
 * owner. make constructs the view and then runs build, which creates the label and the image view;
 * the accessors use both without a check, so they need a box that came from make. setChecked and a
 * tap both refresh the image through updateCheckBoxImage, but only a tap notifies the owner. A
 * touch dims an enabled box, and the place where it lifts decides whether it counts.
 */
#include "ui/wifi/CheckBoxView.h"

#include <cmath>

#include "platform/core/WeakSelf.h"
#include "platform/ui/Touch.h"
#include "ui/common/Palette.h"

namespace {

// Lifts this far left of and above the box still count, for fingers that cover its corner.
constexpr double kSlopLeft = 5, kSlopTop = 10;

// The first part of the image name; null for an unknown style makes checkBoxImageForStyle return
// no image.
const char* stylePrefix(int style) {
    switch (style) {
        case 0:
            return "cb_box_";
        case 1:
            return "cb_dark_";
        case 2:
            return "cb_glossy_";
        case 3:
            return "cb_green_";
        case 4:
            return "cb_mono_";
        default:
            return nullptr;
    }
}

}  // namespace

std::shared_ptr<CheckBoxView> CheckBoxView::make(const plat::Rect& frame, int style, bool checked) {
    auto box = std::make_shared<CheckBoxView>(frame, style, checked);
    box->build();
    return box;
}

CheckBoxView::CheckBoxView(const plat::Rect& frame, int style, bool checked)
    : plat::View(plat::Rect{frame.x(), frame.y(), frame.width(), kHeight}), style_(style), checked_(checked) {
    setBackgroundColor(paletteClearColor());
}

void CheckBoxView::build() {
    // The text starts at 32, to the right of the image at 5, and takes the rest of the width: a
    // box 200 wide gets a label of 168.
    textLabel = std::make_shared<plat::Label>(plat::Rect{32, 6, bounds().width() - 32, 20});
    textLabel->setBackgroundColor(paletteClearColor());
    textLabel->setTextAlignment(plat::TextAlignment::Left);
    textLabel->setFont(plat::Font::named("Helvetica", 13));
    textLabel->adjustsFontSizeToFitWidth = true;
    textLabel->setTextColor(paletteGrayTextColor());
    textLabel->autoresizingMask = plat::FlexibleWidth;
    addSubview(textLabel);
    checkBoxImageView = std::make_shared<plat::ImageView>();
    addSubview(checkBoxImageView);
    updateCheckBoxImage();
}

plat::Font CheckBoxView::textFont() const {
    return textLabel->font();
}

void CheckBoxView::setTextFont(const plat::Font& font) {
    textLabel->setFont(font);
}

plat::Color CheckBoxView::textColor() const {
    return textLabel->textColor();
}

void CheckBoxView::setTextColor(const plat::Color& color) {
    textLabel->setTextColor(color);
}

void CheckBoxView::setEnabled(bool enabled) {
    // The disabled look goes on the label and the image only. The alpha of the whole box belongs
    // to the touch handlers, which leave it alone while the box is disabled.
    textLabel->enabled = enabled;
    textLabel->setNeedsDisplay();
    enabled_ = enabled;
    checkBoxImageView->setAlpha(enabled ? 1.0 : 0.5);
}

std::string CheckBoxView::text() const {
    return textLabel->text();
}

void CheckBoxView::setText(const std::string& text) {
    textLabel->setText(text);
}

void CheckBoxView::setChecked(bool checked) {
    checked_ = checked;
    updateCheckBoxImage();
}

plat::ImagePtr CheckBoxView::checkBoxImageForStyle(int style, bool checked) {
    const char* prefix = stylePrefix(style);
    if (!prefix) return nullptr;
    // Style 1 gives "cb_dark_on" when checked and "cb_dark_off" when not.
    return plat::Image::named(std::string(prefix) + (checked ? "on" : "off"));
}

plat::Rect CheckBoxView::imageViewFrameForCheckBoxImage(const plat::ImagePtr& image) {
    const plat::Size size = image ? image->size() : plat::Size{0, 0};
    // Centres the image in the 32 points of height, rounded down to a whole point: a height of 21
    // gives 5.5 and so a top of 5. Without an image the frame is empty, at 5, 16.
    const float top = std::floor(static_cast<float>((kHeight - size.height) / 2));
    return {5, top, size.width, size.height};
}

void CheckBoxView::updateCheckBoxImage() {
    auto image = checkBoxImageForStyle(style_, checked_);
    checkBoxImageView->setImage(image);
    // Framed anew with each image, since the on and off images may differ in size.
    checkBoxImageView->setFrame(imageViewFrameForCheckBoxImage(image));
}

void CheckBoxView::addStateChangedTarget(std::weak_ptr<const void> target, StateChanged selector) {
    // Held weakly, so an owner that holds the box forms no cycle through this field; a selector
    // that captures its owner strongly still would.
    delegate = std::move(target);
    stateChangedSelector = std::move(selector);
}

void CheckBoxView::touchesBegan(const plat::TouchList& touches) {
    if (enabled_) setAlpha(0.8);
    plat::View::touchesBegan(touches);
}

void CheckBoxView::touchesCancelled(const plat::TouchList& touches) {
    if (enabled_) setAlpha(1.0);
    plat::View::touchesCancelled(touches);
}

void CheckBoxView::touchesEnded(const plat::TouchList& touches) {
    if (enabled_) {
        setAlpha(1.0);
        auto parent = superview();
        if (parent && !touches.empty()) {
            // Taken in the parent's coordinates because frame() is expressed in them too. Only the
            // first touch of the list is looked at.
            const plat::Point lift = touches.front()->locationInView(parent.get());
            const plat::Rect f = frame();
            // Grows to the left and upwards only, as the size gains just what the origin loses:
            // {100, 50, 200, 32} becomes {95, 40, 205, 42}, which still ends at 300 and 82.
            const plat::Rect area{f.x() - kSlopLeft, f.y() - kSlopTop, f.width() + kSlopLeft,
                                  f.height() + kSlopTop};
            if (area.contains(lift)) {
                // State and image change before the owner is told, so its callback already reads
                // the new value from checked().
                checked_ = !checked_;
                updateCheckBoxImage();
                notifyOwner();
            }
        }
    }
    plat::View::touchesEnded(touches);
}

void CheckBoxView::notifyOwner() {
    // Kept alive while the owner is told: it may take the box out of the tree.
    auto self = plat::sharedSelf(this);
    // A live target with a selector shuts the block out. Once the target is gone, or when no
    // selector was given, the block is called instead.
    if (!delegate.expired() && stateChangedSelector) {
        if (auto target = delegate.lock()) stateChangedSelector(*self);
        return;
    }
    if (stateChangedBlock) stateChangedBlock(*self);
}
