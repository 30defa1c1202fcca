#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/media/AudioPlayer.h"

namespace plat {

// How the clock-driven player treats one address.
struct ClockMedia {
    double duration = 180;
    Seconds readyAfter{0.5};
    // Time to load the whole item; the loaded range grows evenly meanwhile.
    Seconds loadTime{10};
    bool fails = false;              // fails instead of becoming ready
    std::optional<double> stallsAt;  // playing position at which data run out
    bool breaksAtStall = false;      // there the item fails rather than stalls
};

// The audio player on the main loop's clock, for tests of the screens and the player service: items
// become ready, load and play as timers of the run loop, so `runFor` moves them without sleeping.
class ClockAudioPlayer final : public AudioPlayer {
public:
    ClockAudioPlayer();
    ~ClockAudioPlayer() override;

    // What an address plays like; unknown addresses take the defaults of ClockMedia. Process-wide.
    static void setMedia(const std::string& url, ClockMedia media);
    static void clearMedia();

    void replaceCurrentItem(const std::string& url) override;
    void play() override;
    void pause() override;
    double rate() const override { return rate_; }
    void seek(double seconds) override;
    AudioItemStatus status() const override { return status_; }
    std::optional<Error> error() const override { return error_; }
    std::optional<double> duration() const override;
    double currentTime() const override;
    std::vector<TimeRange> loadedTimeRanges() const override;
    Subscription addPeriodicTimeObserver(Seconds interval,
                                         std::function<void(double seconds)> observer) override;
    std::size_t periodicTimeObserverCount() const override { return observers_->size(); }

    // The address of the current item; empty before the first.
    const std::string& url() const { return url_; }
    // How many items were loaded.
    int itemCount() const { return items_; }

private:
    double now() const;
    void stopTimers();
    void schedulePlayback();

    std::string url_;
    ClockMedia media_;
    AudioItemStatus status_ = AudioItemStatus::Unknown;
    std::optional<Error> error_;
    double rate_ = 0;
    double position_ = 0;       // at playStartedAt_ while playing
    double playStartedAt_ = 0;  // clock seconds
    double loadStartedAt_ = 0;
    int items_ = 0;
    TimerHandle readyTimer_, loadTimer_, endTimer_;
    struct Observer {
        Seconds interval;
        std::function<void(double)> call;
        TimerHandle timer;
    };
    std::shared_ptr<std::map<int, Observer>> observers_ = std::make_shared<std::map<int, Observer>>();
    int nextObserver_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace plat
