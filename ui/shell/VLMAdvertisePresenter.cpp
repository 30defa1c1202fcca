/*
 * Runs each advertisement request through fetch, answer, decide and showAd, then reports the
 * outcome to the caller. The server's reply and a timeout race to answer, and the first one wins.
 * The decision then waits for whatever is left of the caller's minimum delay. Requests keep their
 * own state, but share one view and one dismiss timer, so only one advertisement is up at a time.
 */
#include "ui/shell/VLMAdvertisePresenter.h"

#include <algorithm>
#include <chrono>

#include "captive/VLMCaptiveAuthenticator.h"
#include "module/statistics/TLDeviceInformation.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/SharedInstance.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "ui/shell/Palette.h"

// State of one request, kept alive by the closures that capture it, so overlapping requests do not
// disturb each other.
struct VLMAdvertisePresenter::Request {
    double delay = 0;
    plat::Nanos start{0};
    Callback callback;
    bool answered = false;
    std::optional<plat::Json> ad;
    plat::TimerHandle timeout;
};

namespace {

plat::Nanos now() {
    return plat::currentClock().steadyNow();
}

}  // namespace

VLMAdvertisePresenter& VLMAdvertisePresenter::sharedInstance() {
    return plat::sharedInstance<VLMAdvertisePresenter>();
}

void VLMAdvertisePresenter::presentAdWithDelay(double delay, Callback callback) {
    auto request = std::make_shared<Request>();
    request->delay = std::max(0.0, delay);
    request->start = now();
    request->callback = std::move(callback);
    ++inFlight_;
    // This needs the presenter to be owned by a shared_ptr; otherwise the weak pointer is empty
    // and the closures do nothing.
    std::weak_ptr<VLMAdvertisePresenter> weak = weak_from_this();
    // Set before the fetch starts, so that even an immediate answer finds a timer to cancel.
    request->timeout = plat::dispatchAfter(plat::Seconds(kFetchTimeout), [weak, request] {
        LOG_INFO("-[VLMAdvertisePresenter presentAdWithDelay:callback:] - get ad time up");
        if (auto self = weak.lock()) self->answer(request, std::nullopt);
    });
    fetch(request);
}

void VLMAdvertisePresenter::fetch(const std::shared_ptr<Request>& request) {
    const bool online = VLMCaptiveAuthenticator::sharedInstance().isOnCaptiveNetwork();
    const std::string spot = std::string(online ? "app_fullscreen_online_01" : "app_fullscreen_offline_01") +
                             "&client=" + TLDeviceInformation::getDeviceIDFA();
    std::weak_ptr<VLMAdvertisePresenter> weak = weak_from_this();
    VLMWebserviceManagerV2::sharedInstance().GET(
        "/ads/?spot=" + spot, VLMHttpType::TLS,
        [weak, request](const auto&, const plat::ResponseObject& object) {
            auto self = weak.lock();
            if (!self) return;
            const auto* list = std::get_if<plat::Json>(&object);
            // Only the first entry counts: if it is unusable, later ones are not tried. An empty
            // or malformed list is answered like a failed request.
            if (list && list->is_array() && !list->empty() && list->front().is_object())
                self->answer(request, list->front());
            else
                self->answer(request, std::nullopt);
        },
        [weak, request](const auto&, const auto&) {
            if (auto self = weak.lock()) self->answer(request, std::nullopt);
        });
}

void VLMAdvertisePresenter::answer(const std::shared_ptr<Request>& request, std::optional<plat::Json> ad) {
    // The loser of the race between reply and timeout stops here, which keeps the callback single
    // and the in-flight count balanced.
    if (request->answered) return;
    request->answered = true;
    --inFlight_;
    request->timeout.cancel();
    request->ad = std::move(ad);
    const double elapsed = std::chrono::duration<double>(now() - request->start).count();
    // With a delay of 3 s, a list that arrives after 1.2 s leaves 1.8 s to wait; one that arrives
    // after 4 s is decided at once.
    const double remaining = request->delay - elapsed;
    if (remaining <= 0) {
        decide(request);
        return;
    }
    std::weak_ptr<VLMAdvertisePresenter> weak = weak_from_this();
    plat::dispatchAfter(plat::Seconds(remaining), [weak, request] {
        if (auto self = weak.lock()) self->decide(request);
    });
}

void VLMAdvertisePresenter::decide(const std::shared_ptr<Request>& request) {
    // The callback reports that the advertisement went up, not that it has closed.
    const bool shown = request->ad && showAd(*request->ad);
    if (request->callback) request->callback(shown);
}

bool VLMAdvertisePresenter::showAd(const plat::Json& ad) {
    const auto url = ad.find("url");
    if (url == ad.end() || !url->is_string() || url->get<std::string>().empty()) return false;
    // While an advertisement is up, a second request gets false and leaves the first one
    // untouched.
    if (adView_) return false;
    auto window = plat::Application::sharedApplication().keyWindow();
    if (!window) return false;

    adView_ = std::make_shared<plat::View>(window->bounds());
    adView_->setBackgroundColor(paletteWhiteColor());
    auto title = std::make_shared<plat::Label>(
        plat::Rect{20, window->bounds().height() / 2 - 30, window->bounds().width() - 40, 60});
    const auto text = ad.find("title");
    title->setText(text != ad.end() && text->is_string() ? text->get<std::string>() : "");
    title->setFont(plat::Font::boldSystemFont(22));
    title->setTextColor(paletteDarkTextColor());
    title->setTextAlignment(plat::TextAlignment::Center);
    title->setNumberOfLines(2);
    adView_->addSubview(title);
    std::weak_ptr<VLMAdvertisePresenter> weak = weak_from_this();
    adView_->addGestureRecognizer(plat::TapGestureRecognizer::make([weak](plat::GestureRecognizer&) {
        if (auto self = weak.lock()) self->dismissAd();
    }));
    window->addSubview(adView_);
    // The handle is kept so that a tap can cancel the automatic dismissal.
    dismissTimer_ = plat::dispatchAfter(plat::Seconds(kDisplayDuration), [weak] {
        if (auto self = weak.lock()) self->dismissAd();
    });
    LOG_INFO("-[VLMAdvertisePresenter showAdUI] - advertisement shown");
    return true;
}

void VLMAdvertisePresenter::dismissAd() {
    // Without this, the timer of an advertisement closed early by a tap could cut short the next
    // one. Calling this with nothing on screen is harmless.
    dismissTimer_.cancel();
    if (adView_) adView_->removeFromSuperview();
    adView_.reset();
}
