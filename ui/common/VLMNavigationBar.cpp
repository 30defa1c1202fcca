/*
 * Builds a fixed-height bar and positions its contents by hand. make() constructs the object and
 * then runs setUp(), which creates the container, label and back button that the other methods use
 * without a null check. The setters swap content, while layoutSubviews() works out the frames from
 * the current width and from the sizes the buttons and title view already have.
 */
#include "ui/common/VLMNavigationBar.h"

#include <algorithm>

#include "platform/graphics/Image.h"
#include "ui/common/Palette.h"

std::shared_ptr<VLMNavigationBar> VLMNavigationBar::make() {
    auto bar = std::make_shared<VLMNavigationBar>();
    bar->setUp();
    return bar;
}

VLMNavigationBar::VLMNavigationBar() : plat::View(plat::Rect{0, 0, 0, kHeight}) {}

void VLMNavigationBar::setUp() {
    setBackgroundColor(paletteThemeRedColor());
    container = std::make_shared<plat::View>(plat::Rect{0, kStatusBarHeight, 0, kRowHeight});
    titleLabel = std::make_shared<plat::Label>();
    titleLabel->setTextAlignment(plat::TextAlignment::Center);
    titleLabel->setTextColor(paletteWhiteColor());
    leftButton = std::make_shared<plat::Button>(plat::Rect{0, 0, 30, 40}, plat::ButtonType::Custom);
    leftButton->setImage(plat::Image::named("icon_nav_back"), plat::ControlStateNormal);
    addSubview(container);
    container->addSubview(titleLabel);
    container->addSubview(leftButton);
}

void VLMNavigationBar::setTitle(const std::string& title) {
    title_ = title;
    titleLabel->setText(title);
    setNeedsLayout();
}

// The old button leaves the row before the new one is stored, so two right buttons do not overlap.
// Null just removes the current one.
void VLMNavigationBar::setRightButton(const std::shared_ptr<plat::Button>& button) {
    if (rightButton_) rightButton_->removeFromSuperview();
    rightButton_ = button;
    if (rightButton_) {
        container->addSubview(rightButton_);
        setNeedsLayout();
    }
}

void VLMNavigationBar::setTitleView(const std::shared_ptr<plat::View>& view) {
    if (titleView_) titleView_->removeFromSuperview();
    titleView_ = view;
    if (titleView_) {
        titleLabel->setHidden(true);
        container->addSubview(titleView_);
    } else {
        titleLabel->setHidden(false);
    }
    setNeedsLayout();
}

void VLMNavigationBar::layoutSubviews() {
    plat::View::layoutSubviews();
    const double width = bounds().width();
    // setUp() gave the container no width because the bar's own width was unknown then; it is
    // filled in here.
    container->setFrame({0, kStatusBarHeight, width, kRowHeight});
    const double rowHeight = container->frame().height();

    const plat::Rect back = leftButton->frame();
    // The button keeps its size and is centred in the row: at 30 by 40 in a 44-point row it sits
    // at (2, 2) and ends at x = 32.
    leftButton->setFrame({kButtonMargin, (rowHeight - back.height()) / 2, back.width(), back.height()});

    double rightWidth = 0;
    if (rightButton_) {
        const plat::Rect right = rightButton_->frame();
        rightButton_->setFrame({width - right.width() - kButtonMargin, (rowHeight - right.height()) / 2,
                                right.width(), right.height()});
        rightWidth = right.width();
    }

    // The title starts after the back button; the inset mirrors the wider of the two sides.
    const double titleX = leftButton->frame().maxX() + kTitleGap;
    const double inset = std::max(titleX, rightWidth);
    // With a 320-point bar and no right button, the inset is 32 + 4 = 36 and the title gets 320 -
    // 72 = 248 points.
    const double titleWidth = width - 2 * inset;
    titleLabel->setFrame({titleX, (rowHeight - kTitleHeight) / 2, titleWidth, kTitleHeight});

    if (titleView_) {
        const plat::Rect tv = titleView_->frame();
        // A title view that has a width keeps it and is centred in the bar; one without a width
        // takes the title's slot. Its height is kept in both cases, so the caller has to set one.
        if (tv.width() > 0) {
            titleView_->setFrame(
                {(width - tv.width()) / 2, (rowHeight - tv.height()) / 2, tv.width(), tv.height()});
        } else {
            titleView_->setFrame({titleX, (rowHeight - tv.height()) / 2, titleWidth, tv.height()});
        }
    }
}
