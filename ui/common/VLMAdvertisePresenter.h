#pragma once

#include <functional>
#include <memory>

#include "module/advertising/VLMAdvertiseManager.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "ui/common/VLMAdDetailViewController.h"
#include "ui/common/VLMAdvertisementView.h"

// Shows the splash advertisement over the whole window for five seconds, with a ring that lets the
// person skip it after two; a tap on the picture opens its address outside the application. Main
// thread only.
class VLMAdvertisePresenter : public std::enable_shared_from_this<VLMAdvertisePresenter> {
public:
    using Callback = std::function<void(bool shown)>;
    // One countdown step: a single-precision 0.05, widened.
    static constexpr double kTick = static_cast<double>(0.05f);
    static constexpr double kSkipAfter = 2.0;
    static constexpr double kDisplayDuration = 5.0;
    static constexpr double kSlideDuration = 0.4;

    static VLMAdvertisePresenter& sharedInstance();
    VLMAdvertisePresenter();  // use sharedInstance()

    // Calls back exactly once, on the main loop and never before `delay` (a negative one counts as 0)
    // has passed: YES once an advertisement is on screen, NO when none with a picture could be shown.
    void presentAdWithDelay(double delay, Callback callback);
    // Puts adEntity on screen; false when one is already there or the view cannot be made.
    bool showAdUI();
    void updateProgress();
    void timeup();
    void skip();
    void dismissAdUI();
    void onAdPressed();
    void dismissDetail();

    // The advertisement on screen; null when none shows.
    const std::shared_ptr<VLMAdvertisementView>& adView() const { return adView_; }
    const VLMAdvertiseEntityPtr& adEntity() const { return adEntity_; }
    double currentTick() const { return currentTick_; }
    // Fetches that have not answered yet.
    int fetchesInFlight() const { return inFlight_; }

    // Not opened by any flow; slid out by dismissDetail.
    std::shared_ptr<VLMAdDetailViewController> adDetailVC;

private:
    void decide(VLMAdvertiseEntityPtr entity, const Callback& callback);

    plat::TimerHandle timer_;
    double currentTick_ = 0;
    std::shared_ptr<VLMAdvertisementView> adView_;
    VLMAdvertiseEntityPtr adEntity_;
    int inFlight_ = 0;
};
