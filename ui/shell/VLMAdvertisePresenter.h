#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/View.h"

// The splash advertisement over the whole window, standing in until the advertisement screens are
// built: it asks the operator's list for the first advertisement and, when that one has a picture
// address, shows its title full screen for five seconds (a tap closes it sooner). The outside ad
// networks, the picture and the tracking requests come with the real presenter. Main thread.
class VLMAdvertisePresenter : public std::enable_shared_from_this<VLMAdvertisePresenter> {
public:
    using Callback = std::function<void(bool shown)>;
    // The longest wait for the list, and how long an advertisement stays.
    static constexpr double kFetchTimeout = 10.0;
    static constexpr double kDisplayDuration = 5.0;

    static VLMAdvertisePresenter& sharedInstance();

    // Calls back exactly once, never before `delay` (a negative one counts as 0) has passed: YES once
    // an advertisement is on screen, NO when there is none to show.
    void presentAdWithDelay(double delay, Callback callback);
    // Takes the advertisement off the screen at once.
    void dismissAd();

    // The advertisement on screen; null when none shows.
    const std::shared_ptr<plat::View>& adView() const { return adView_; }
    // Requests whose list has not come yet (neither answer nor time-out).
    int fetchesInFlight() const { return inFlight_; }

    VLMAdvertisePresenter() = default;  // use sharedInstance()

private:
    struct Request;
    void fetch(const std::shared_ptr<Request>& request);
    void answer(const std::shared_ptr<Request>& request, std::optional<plat::Json> ad);
    void decide(const std::shared_ptr<Request>& request);
    bool showAd(const plat::Json& ad);

    std::shared_ptr<plat::View> adView_;
    plat::TimerHandle dismissTimer_;
    int inFlight_ = 0;
};
