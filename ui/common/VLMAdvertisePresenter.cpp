/*
 * Runs a splash advertisement from fetch to removal. presentAdWithDelay fetches an entity, waits
 * out what is left of the delay and hands it to decide, which stores it, has showAdUI put the view
 * in the key window and reports the outcome to the caller. A repeating timer then drives
 * updateProgress until time runs out, unless a tap on the ring calls skip first; both end in
 * dismissAdUI. adView_ stays set until the slide out has finished, and while it is set no second
 * advertisement can start.
 */
#include "ui/common/VLMAdvertisePresenter.h"

#include <algorithm>
#include <chrono>

#include "captive/VLMCaptiveAuthenticator.h"
#include "module/advertising/VLMAdvertise.h"
#include "module/advertising/VLMAdvertiseDataGetter.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"
#include "platform/system/Application.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

namespace {

plat::Nanos now() {
    return plat::currentClock().steadyNow();
}

}  // namespace

VLMAdvertisePresenter& VLMAdvertisePresenter::sharedInstance() {
    return plat::sharedInstance<VLMAdvertisePresenter>();
}

VLMAdvertisePresenter::VLMAdvertisePresenter() {
    VLMAdvertiseDataGetter::setCaptiveNetworkCheck(
        [] { return VLMCaptiveAuthenticator::sharedInstance().isOnCaptiveNetwork(); });
}

void VLMAdvertisePresenter::presentAdWithDelay(double delay, Callback callback) {
    ASSERT_MAIN_THREAD();
    delay = std::max(0.0, delay);
    const plat::Nanos start = now();
    ++inFlight_;
    std::weak_ptr<VLMAdvertisePresenter> weak = weak_from_this();
    // The manager keeps this callback until the fetch answers, so the callback must not keep the
    // manager: a fetch cut short (a reset loop, a shut-down network) would never free either.
    VLMAdvertiseManager::create()->getAd([weak, delay, start, callback](VLMAdvertiseEntityPtr entity) {
        auto self = weak.lock();
        if (!self) return;
        --self->inFlight_;
        // The fetch's own time counts toward the delay: with a delay of 3 s, an answer after 1.2 s
        // waits 1.8 s more, while one after 4 s gives -1 and is decided at once.
        const double remaining = delay - std::chrono::duration<double>(now() - start).count();
        if (remaining <= 0) {
            self->decide(entity, callback);
            return;
        }
        plat::dispatchAfter(plat::Seconds(remaining), [weak, entity, callback] {
            if (auto self = weak.lock()) self->decide(entity, callback);
        });
    });
}

// An entity without a picture, or one arriving while an advertisement is up, is dropped and
// reported as false. adEntity_ then keeps its earlier value, so a tap on the visible picture still
// opens its own address.
void VLMAdvertisePresenter::decide(VLMAdvertiseEntityPtr entity, const Callback& callback) {
    bool shown = false;
    if (entity && entity->image && !adView_) {
        adEntity_ = entity;
        shown = showAdUI();
        // Tracking needs no state of the fetch that found the advertisement.
        if (shown) VLMAdvertiseManager::create()->showAd(*entity);
    }
    if (callback) callback(shown);
}

// The checks that can fail come before the first change of state, so a false return leaves the
// status bar, the timer and adView_ as they were.
bool VLMAdvertisePresenter::showAdUI() {
    if (adView_ || !adEntity_) return false;
    auto window = plat::Application::sharedApplication().keyWindow();
    if (!window) return false;
    auto view = VLMAdvertisementView::loadFromNib();
    if (!view) return false;
    adView_ = view;
    plat::Application::sharedApplication().setStatusBarHidden(true);
    // The presenter owns the view, so the view's way back is weak; a strong one would keep both
    // alive.
    view->presenter = weak_from_this();
    std::weak_ptr<VLMAdvertisePresenter> weak = weak_from_this();
    if (auto image = view->imageView.lock()) {
        image->userInteractionEnabled = true;
        image->addGestureRecognizer(
            plat::TapGestureRecognizer::make(plat::bindWeak(weak, &VLMAdvertisePresenter::onAdPressed)));
        image->setImage(adEntity_->image);
    }
    const plat::Rect bounds = window->bounds();
    view->setFrame(bounds.offsetBy(0, bounds.height()));
    window->addSubview(view);
    plat::View::animate(plat::Seconds(kSlideDuration), [view, bounds] { view->setFrame(bounds); });

    timer_.cancel();
    currentTick_ = 0;
    timer_ = plat::RunLoop::main().scheduleRepeating(
        plat::Seconds(kTick), plat::bindWeak(weak, &VLMAdvertisePresenter::updateProgress));
    LOG_INFO("-[VLMAdvertisePresenter showAdUI] - advertisement shown");
    return true;
}

void VLMAdvertisePresenter::updateProgress() {
    // Time is counted in ticks, not read from the clock. kTick lies slightly above 0.05, so 40
    // ticks just pass 2.0 and 100 just pass 5.0.
    currentTick_ += kTick;
    if (!adView_) return;
    if (currentTick_ >= kSkipAfter) adView_->showSkip();
    // Maps 2 s to 0 and 5 s to 1: at 3.5 s it is 1.5 / 3 = 0.5. Earlier values are negative, but
    // the ring is still hidden then.
    adView_->updateProgess((currentTick_ - kSkipAfter) / (kDisplayDuration - kSkipAfter));
    if (currentTick_ >= kDisplayDuration) timeup();
}

void VLMAdvertisePresenter::timeup() {
    timer_.cancel();
    timer_ = {};
    dismissAdUI();
}

void VLMAdvertisePresenter::skip() {
    timer_.cancel();
    timer_ = {};
    dismissAdUI();
}

void VLMAdvertisePresenter::dismissAdUI() {
    auto view = adView_;
    if (!view) return;
    const plat::Rect frame = view->frame();
    std::weak_ptr<VLMAdvertisePresenter> weak = weak_from_this();
    plat::View::animate(
        plat::Seconds(kSlideDuration), [view, frame] { view->setFrame(frame.offsetBy(0, frame.height())); },
        [weak, view](bool) {
            view->removeFromSuperview();
            auto self = weak.lock();
            // A skip tap during the slide starts a second one; the later completion finds adView_
            // cleared, or holding a newer view whose hidden status bar must stay hidden.
            if (!self || self->adView_ != view) return;
            self->adView_.reset();
            plat::Application::sharedApplication().setStatusBarHidden(false);
        });
}

void VLMAdvertisePresenter::onAdPressed() {
    if (!adEntity_ || !adEntity_->clickUrl || adEntity_->clickUrl->empty()) return;
    VLMAdvertiseManager::create()->clickAd(*adEntity_);
    // The platform's opener decides what this device can open: web addresses go to the desktop's
    // browser, anything else is told that it cannot be opened.
    plat::ApplicationCore::shared().openURL(*adEntity_->clickUrl);
}

void VLMAdvertisePresenter::dismissDetail() {
    auto detail = adDetailVC;
    if (!detail) return;
    auto view = detail->view();
    const plat::Rect frame = view->frame();
    std::weak_ptr<VLMAdvertisePresenter> weak = weak_from_this();
    plat::View::animate(
        plat::Seconds(kSlideDuration), [view, frame] { view->setFrame(frame.offsetBy(frame.width(), 0)); },
        [weak, view](bool) {
            view->removeFromSuperview();
            if (auto self = weak.lock()) self->adDetailVC.reset();
        });
}
