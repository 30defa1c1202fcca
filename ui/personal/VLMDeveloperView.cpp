/*
 * Stacks a background picture, a vertically scrolling picture and a bar with a close button, in
 * that order, so that the bar lies on top. make builds all of it with the bar hidden; showTopView
 * reveals the bar, and the close button with it. Closing animates the view downwards and then
 * takes it out of its parent.
 */
#include "ui/personal/VLMDeveloperView.h"

#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"

std::shared_ptr<VLMDeveloperView> VLMDeveloperView::make(const plat::Rect& frame) {
    auto view = std::make_shared<VLMDeveloperView>(frame);
    const plat::Rect bounds = view->bounds();
    // The background picture stands behind everything, as a pattern would.
    auto background = std::make_shared<plat::ImageView>(plat::Image::named("bg_background"));
    background->setFrame(bounds);
    background->contentMode = plat::ContentMode::ScaleAspectFill;
    view->addSubview(background);

    view->scrollView = std::make_shared<plat::ScrollView>(bounds);
    view->scrollView->alwaysBounceVertical = true;
    // The inset starts the picture 64 points down, below the bar, yet lets it scroll beneath.
    view->scrollView->setContentInset({kTopHeight, 0, 0, 0});
    view->imageView = std::make_shared<plat::ImageView>(plat::Image::named("img_developer"));
    view->imageView->contentMode = plat::ContentMode::ScaleAspectFill;
    const plat::Size picture = view->imageView->image() ? view->imageView->image()->size() : plat::Size{1, 1};
    const double height =
        picture.width > 0 ? bounds.width() * picture.height / picture.width : bounds.height();
    view->imageView->setFrame({0, 0, bounds.width(), height});
    view->scrollView->addSubview(view->imageView);
    view->scrollView->setContentSize(view->imageView->frame().size);
    view->addSubview(view->scrollView);

    view->topView = std::make_shared<plat::View>(plat::Rect{0, 0, bounds.width(), kTopHeight});
    view->topView->setBackgroundColor(paletteClearColor());
    view->topView->setHidden(true);
    view->closeButton = plat::Button::make(plat::ButtonType::System);
    view->closeButton->setTitle(plat::localized("close"), plat::ControlStateNormal);
    view->closeButton->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
    // Here y is (64 - 44) / 2 + 10 = 20, so the button ends at the bar's bottom edge.
    view->closeButton->setFrame({0, (kTopHeight - 44) / 2 + 10, 40, 44});
    // The view owns the button, so a strong pointer in its action would form a cycle.
    std::weak_ptr<VLMDeveloperView> weak = view;
    view->closeButton->addTarget(plat::bindWeak(weak, &VLMDeveloperView::handleCloseButtonPressed),
                                 plat::ControlEventTouchUpInside, weak);
    view->topView->addSubview(view->closeButton);
    view->addSubview(view->topView);
    return view;
}

void VLMDeveloperView::handleCloseButtonPressed() {
    // Both closures hold this pointer, which keeps the view alive until the animation has ended
    // and it is removed.
    auto self = plat::sharedSelf(this);
    plat::View::animateWithSpring(
        plat::Seconds(kCloseDuration), plat::Seconds(0), 1.0, 0, 0,
        [self] {
            plat::Rect f = self->frame();
            self->setFrame({f.minX(), f.height(), f.width(), f.height()});
        },
        [self](bool) { self->removeFromSuperview(); });
}

void VLMDeveloperView::showTopView() {
    topView->setHidden(false);
    topView->setBackgroundColor(paletteBlackColor());
}
