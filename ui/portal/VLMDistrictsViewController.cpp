/*
 * Lays a fold-out selector panel over the district's home screen and slides it in and out below a
 * fixed strip. Loading the view first builds the strip, content area and panel, then embeds the
 * home screen under the panel and folds the panel away. The toggle button, a tap on the label and
 * the district button all end in onToggleButtonPressed(), which picks the direction from the
 * button's selected state. The position methods record the result in unfolded_, from which each
 * later layout pass puts the panel back in place.
 */
#include "ui/portal/VLMDistrictsViewController.h"

#include "platform/core/WeakSelf.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/text/Localization.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewController.h"
#include "ui/portal/VLMDrovankViewController.h"

// The container is held weakly and handed to the home screen in viewDidLoad(), so it has to be set
// before the view loads.
std::shared_ptr<VLMDistrictsViewController> VLMDistrictsViewController::initWithContainerViewController(
    const std::shared_ptr<VLMViewController>& container) {
    auto page = std::make_shared<VLMDistrictsViewController>();
    page->containerViewController_ = container;
    return page;
}

void VLMDistrictsViewController::buildViews() {
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    const double width = root->bounds().width();

    auto strip = std::make_shared<plat::View>(plat::Rect{0, kStripTop, width, kStripHeight});
    strip->setBackgroundColor(paletteWhiteColor());
    strip->autoresizingMask = plat::FlexibleWidth;
    // The label ends at 15 + (width - 70), that is width - 55, which leaves 5 points before the
    // toggle button at width - 50.
    selectLabel = std::make_shared<plat::Label>(plat::Rect{15, 0, width - 70, kStripHeight});
    selectLabel->setFont(plat::Font::systemFont(15));
    selectLabel->setTextColor(paletteDarkTextColor());
    selectLabel->setText(plat::localized("districts_current") + plat::localized("drovank"));
    strip->addSubview(selectLabel);
    toggleButton = plat::Button::make();
    toggleButton->setFrame({width - 50, 0, 50, kStripHeight});
    toggleButton->autoresizingMask = plat::FlexibleLeftMargin;
    toggleButton->setImage(plat::Image::named("icon_district_unfold"), plat::ControlStateNormal);
    toggleButton->setImage(plat::Image::named("icon_district_fold"), plat::ControlStateSelected);
    strip->addSubview(toggleButton);
    auto line = std::make_shared<plat::View>(plat::Rect{0, kStripHeight - 0.5, width, 0.5});
    line->setBackgroundColor(paletteLightGrayColor());
    line->autoresizingMask = plat::FlexibleWidth | plat::FlexibleTopMargin;
    strip->addSubview(line);

    // The content takes what is left below the strip: 64 + 40 = 104, so a root 568 points high
    // gives it 464.
    const double top = kStripTop + kStripHeight;
    contentView = std::make_shared<plat::View>(plat::Rect{0, top, width, root->bounds().height() - top});
    contentView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    // The folded panel waits above the content, out of sight.
    contentView->setClipsToBounds(true);
    root->addSubview(contentView);
    // Added after the content, so the strip lies in front of it.
    root->addSubview(strip);

    // Made without a frame; setFoldedPosition() gives it one at the end of viewDidLoad().
    selectionView = std::make_shared<plat::View>();
    selectionView->setBackgroundColor(paletteWhiteColor());
    drovankButton = plat::Button::make();
    drovankButton->setFrame({15, 12, 100, 36});
    drovankButton->setTitle(plat::localized("drovank"), plat::ControlStateNormal);
    drovankButton->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
    drovankButton->titleLabel()->setFont(plat::Font::systemFont(15));
    drovankButton->setBackgroundColor(paletteThemeRedColor());
    selectionView->addSubview(drovankButton);
    contentView->addSubview(selectionView);

    std::weak_ptr<VLMDistrictsViewController> weak = plat::weakSelf(this);
    toggleButton->addTarget(
        [weak](plat::Control& sender) {
            if (auto self = weak.lock()) self->onToggleButtonPressed(&sender);
        },
        plat::ControlEventTouchUpInside, weak);
}

void VLMDistrictsViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    // Has to come first: the steps below use the views it creates.
    buildViews();
    drovankButton->layer()->cornerRadius = 3;

    drovankViewController =
        VLMDrovankViewController::initWithContainerViewController(containerViewController());
    // The child is announced before its view goes in and told of its new parent afterwards, the
    // usual order for embedding a view controller.
    addChildViewController(drovankViewController);
    drovankViewController->view()->setFrame(contentView->bounds());
    drovankViewController->view()->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    // Goes below the panel, so that the unfolded panel covers the home screen.
    contentView->insertSubviewBelow(drovankViewController->view(), selectionView);
    drovankViewController->didMoveToParentViewController(this);

    setFoldedPosition();

    std::weak_ptr<VLMDistrictsViewController> weak = plat::weakSelf(this);
    drovankButton->addTarget(plat::bindWeak(weak, &VLMDistrictsViewController::onDrovankButtonPressed),
                             plat::ControlEventTouchUpInside, weak);
    // The label has to accept touches for the tap recognizer to get them.
    selectLabel->userInteractionEnabled = true;
    selectLabel->addGestureRecognizer(plat::TapGestureRecognizer::make(
        [weak](plat::GestureRecognizer& tap) {
            auto self = weak.lock();
            // Acts once the tap has ended, so that its other states do not toggle the panel as
            // well. The handler ignores its sender, hence the null.
            if (self && tap.state() == plat::GestureState::Ended) self->onToggleButtonPressed(nullptr);
        },
        weak));
}

// The panel has no autoresizing mask, so its frame is worked out again from the content's current
// size, in the state it was last put in.
void VLMDistrictsViewController::viewDidLayoutSubviews() {
    if (unfolded_) {
        setUnfoldedPosition();
    } else {
        setFoldedPosition();
    }
}

void VLMDistrictsViewController::onToggleButtonPressed(plat::Control*) {
    // The selected state decides the direction and also picks the fold or unfold icon.
    // showSelectionView() and dismissSelectionView() do not touch it, so a caller that uses them
    // directly has to change it too.
    if (toggleButton->isSelected()) {
        dismissSelectionView();
        toggleButton->setSelected(false);
    } else {
        showSelectionView();
        toggleButton->setSelected(true);
    }
}

void VLMDistrictsViewController::onDrovankButtonPressed(plat::Control&) {
    // Drovank is the only district: the press only folds the panel.
    onToggleButtonPressed(nullptr);
}

// The panel is as large as the content: folded it lies just above it, unfolded it covers it.
void VLMDistrictsViewController::setFoldedPosition() {
    unfolded_ = false;
    const plat::Rect bounds = contentView->bounds();
    // With a content area 464 points high the panel spans -464 to 0, fully outside the clipped
    // bounds; moving it to 0 unfolds it.
    selectionView->setFrame({bounds.x(), bounds.y() - bounds.height(), bounds.width(), bounds.height()});
}

void VLMDistrictsViewController::setUnfoldedPosition() {
    unfolded_ = true;
    selectionView->setFrame(contentView->bounds());
}

void VLMDistrictsViewController::showSelectionView() {
    // The frame changes inside the animation block, which is what makes the panel slide instead of
    // jump.
    plat::View::animate(plat::Seconds(kFoldDuration), [this] { setUnfoldedPosition(); });
}

void VLMDistrictsViewController::dismissSelectionView() {
    plat::View::animate(plat::Seconds(kFoldDuration), [this] { setFoldedPosition(); });
}
