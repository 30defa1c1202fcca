/*
 * Slides a white card with one picture up from the bottom edge over a dimmed background, and down
 * again. viewDidLoad() builds the card and parks it below the view, and both
 * showContentWithTarget() and dismissWithCompletion() move it through slideCard(). Taking the
 * screen itself away is left to the caller's action or completion.
 */
#include "ui/personal/VLMInstructionViewController.h"

#include "platform/core/WeakSelf.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"

void VLMInstructionViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto root = view();
    const plat::Rect bounds = root->bounds();
    touchableView = std::make_shared<plat::View>(bounds);
    touchableView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    // Added before the card and so lies beneath it: the tap attached here later answers around the
    // card, not on it.
    root->addSubview(touchableView);
    containerView = std::make_shared<plat::View>(plat::Rect{0, 0, bounds.width(), kCardHeight});
    containerView->setBackgroundColor(paletteWhiteColor());
    scrollView = std::make_shared<plat::ScrollView>(containerView->bounds());
    imageView = std::make_shared<plat::ImageView>(plat::Image::named("img_developer"));
    // Without an image a size of 1 by 1 stands in, which gives a square as wide as the card.
    const plat::Size picture = imageView->image() ? imageView->image()->size() : plat::Size{1, 1};
    const double width = containerView->bounds().width();
    // The height follows the picture's proportions: 300 by 600 shown 320 wide becomes 640 high,
    // and the scroll view takes what the card cannot show. The width test avoids a division by
    // zero.
    imageView->setFrame(
        {0, 0, width, picture.width > 0 ? width * picture.height / picture.width : kCardHeight});
    scrollView->addSubview(imageView);
    containerView->addSubview(scrollView);
    root->addSubview(containerView);

    scrollView->setContentSize(imageView->bounds().size);
    containerView->layer()->cornerRadius = 4;
    containerView->setClipsToBounds(true);
    const plat::Rect card = containerView->frame();
    containerView->setFrame({0, bounds.height(), card.width(), card.height()});
}

void VLMInstructionViewController::slideCard(bool up, std::function<void(bool finished)> completion) {
    auto weak = plat::weakSelf(this);
    plat::View::animateWithSpring(
        plat::Seconds(kSlideDuration), plat::Seconds(0), 1.0, 0, 0,
        [weak, up] {
            auto self = weak.lock();
            if (!self) return;
            const plat::Rect f = self->containerView->frame();
            const double height = self->view()->bounds().height();
            // In a view 800 high, a card of 300 ends at 500 when it goes up and at 800, just out
            // of sight, when it goes down.
            self->containerView->setFrame(
                {up ? f.minX() : 0, up ? height - f.height() : height, f.width(), f.height()});
            self->view()->setBackgroundColor(up ? paletteBlackColor().withAlpha(kDimAlpha)
                                                : paletteClearColor());
        },
        std::move(completion));
}

void VLMInstructionViewController::showContentWithTarget(std::function<void()> action) {
    auto root = view();
    const plat::Rect card = containerView->frame();
    // Parks the card below the edge again, so a repeated call replays the slide from the start.
    containerView->setFrame({card.minX(), root->bounds().height(), card.width(), card.height()});
    root->setBackgroundColor(paletteClearColor());
    auto weak = plat::weakSelf(this);
    slideCard(true, [weak, action = std::move(action)](bool) {
        auto self = weak.lock();
        if (!self) return;
        // The tap is attached only after the slide, so a touch during it does not run the action.
        // The earlier recognizer goes first, or a second call would leave two and run both
        // actions.
        if (self->tap_) self->touchableView->removeGestureRecognizer(self->tap_);
        self->tap_ = plat::TapGestureRecognizer::make(
            [action](plat::GestureRecognizer&) {
                if (action) action();
            },
            weak);
        self->touchableView->addGestureRecognizer(self->tap_);
    });
}

void VLMInstructionViewController::dismissWithCompletion(std::function<void(bool finished)> completion) {
    // The wrapper allows an empty completion, which would throw if it were called.
    slideCard(false, [completion = std::move(completion)](bool finished) {
        if (completion) completion(finished);
    });
}
