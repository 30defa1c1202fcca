/*
 * Puts one spinner in the middle of a given view and takes it away again, on stop() or when the
 * limit of a start runs out.
 */
#include "ui/personal/VLMWaitingIndicator.h"

#include "platform/ui/View.h"

void VLMWaitingIndicator::show(const std::shared_ptr<plat::View>& inView,
                               plat::ActivityIndicatorView::Style style, std::shared_ptr<void> keepAlive) {
    // Returns before the timer is set, so a repeated call does not extend the running limit.
    if (isAnimating()) return;
    view = std::make_shared<plat::ActivityIndicatorView>(style);
    const plat::Rect frame = inView->frame();
    view->setCenter({frame.width() / 2, frame.height() / 2});
    inView->addSubview(view);
    view->startAnimating();
    // Each limit runs out whatever happened meanwhile, and may stop a later spinner.
    plat::dispatchAfter(plat::Seconds(kLimit), [this, keepAlive = std::move(keepAlive)] { stop(); });
}

void VLMWaitingIndicator::stop() {
    // Lets the limit run out after the screen has already stopped the spinner.
    if (!view) return;
    view->stopAnimating();
    view->removeFromSuperview();
    view.reset();
}
