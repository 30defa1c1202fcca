/*
 * Simulates playback by arithmetic on clock readings, with no audio decoded or output. Replacing
 * the item copies its settings from a process-wide table and starts the ready timer; when that
 * fires, loading events begin and playback starts if the rate is already 1. While playing, the
 * position is derived from a stored position and a start time, so changes to either must keep the
 * pair consistent before schedulePlayback rebuilds the end and observer timers.
 */
#include "platform/media/ClockAudioPlayer.h"

#include <algorithm>
#include <mutex>

#include "platform/core/MainThread.h"

namespace plat {

namespace {

std::mutex mediaMutex;
std::map<std::string, ClockMedia>& mediaTable() {
    static std::map<std::string, ClockMedia> table;
    return table;
}

}  // namespace

ClockAudioPlayer::ClockAudioPlayer() = default;

ClockAudioPlayer::~ClockAudioPlayer() {
    *alive_ = false;
    stopTimers();
    for (auto& [id, observer] : *observers_) observer.timer.cancel();
}

void ClockAudioPlayer::setMedia(const std::string& url, ClockMedia media) {
    std::lock_guard lock(mediaMutex);
    mediaTable()[url] = media;
}

void ClockAudioPlayer::clearMedia() {
    std::lock_guard lock(mediaMutex);
    mediaTable().clear();
}

double ClockAudioPlayer::now() const {
    return std::chrono::duration<double>(RunLoop::main().clock().steadyNow()).count();
}

void ClockAudioPlayer::stopTimers() {
    readyTimer_.cancel();
    loadTimer_.cancel();
    endTimer_.cancel();
}

// Leaves rate_ alone, so the ready callback can resume playback. The settings are copied, so a
// later setMedia affects only items set after it.
void ClockAudioPlayer::replaceCurrentItem(const std::string& url) {
    ASSERT_MAIN_THREAD();
    stopTimers();
    for (auto& [id, observer] : *observers_) observer.timer.cancel();
    url_ = url;
    ++items_;
    {
        std::lock_guard lock(mediaMutex);
        auto it = mediaTable().find(url);
        media_ = it == mediaTable().end() ? ClockMedia{} : it->second;
    }
    status_ = AudioItemStatus::Unknown;
    error_.reset();
    position_ = 0;
    // Loading counts from here, not from readiness: with the defaults, 0.5 s of the 10 s has
    // passed when the item becomes ready.
    loadStartedAt_ = now();
    std::weak_ptr<bool> alive = alive_;
    readyTimer_ = RunLoop::main().dispatchAfter(media_.readyAfter, [this, alive] {
        if (!alive.lock()) return;
        if (media_.fails) {
            rate_ = 0;
            status_ = AudioItemStatus::Failed;
            error_ = Error{"plat.audioplayer", 1, "the item cannot be played"};
            emit(AudioPlayerEvent::StatusChanged);
            return;
        }
        status_ = AudioItemStatus::ReadyToPlay;
        loadTimer_ = RunLoop::main().scheduleRepeating(std::chrono::seconds(1), [this, alive] {
            if (!alive.lock()) return;
            // The tick that reaches loadTime cancels the timer but still emits, so listeners hear
            // of the full range.
            if (now() - loadStartedAt_ >= std::chrono::duration<double>(media_.loadTime).count())
                loadTimer_.cancel();
            emit(AudioPlayerEvent::LoadedRangesChanged);
        });
        // Time spent waiting for readiness must not count as played, so the start time is reset
        // before scheduling.
        playStartedAt_ = now();
        schedulePlayback();
        emit(AudioPlayerEvent::StatusChanged);
    });
}

// Before the item is ready this only records the rate; the ready callback then starts the timers.
void ClockAudioPlayer::play() {
    ASSERT_MAIN_THREAD();
    if (rate_ > 0) return;
    rate_ = 1;
    if (status_ != AudioItemStatus::ReadyToPlay) return;
    playStartedAt_ = now();
    schedulePlayback();
}

// Cancels before rescheduling, so repeated calls never leave two sets of timers. Callers set
// position_ and playStartedAt_ first.
void ClockAudioPlayer::schedulePlayback() {
    endTimer_.cancel();
    for (auto& [id, observer] : *observers_) observer.timer.cancel();
    if (rate_ == 0 || status_ != AudioItemStatus::ReadyToPlay) return;
    std::weak_ptr<bool> alive = alive_;
    // With duration 180, stallsAt 60 and position 45, the timer fires after 15 s and reports a
    // stall. A stallsAt of 180 or more counts as playing to the end.
    const double end = media_.stallsAt ? std::min(*media_.stallsAt, media_.duration) : media_.duration;
    const bool stalls = media_.stallsAt && *media_.stallsAt < media_.duration;
    endTimer_ =
        RunLoop::main().dispatchAfter(Seconds(std::max(0.0, end - position_)), [this, alive, end, stalls] {
            if (!alive.lock()) return;
            position_ = end;
            rate_ = 0;
            for (auto& [id, observer] : *observers_) observer.timer.cancel();
            if (stalls && media_.breaksAtStall) {
                status_ = AudioItemStatus::Failed;
                error_ = Error{"plat.audioplayer", 2, "the stream broke off"};
                emit(AudioPlayerEvent::StatusChanged);
                return;
            }
            emit(stalls ? AudioPlayerEvent::Stalled : AudioPlayerEvent::PlayedToEnd);
        });
    for (auto& [id, observer] : *observers_) {
        auto call = observer.call;
        observer.timer = RunLoop::main().scheduleRepeating(observer.interval, [this, alive, call] {
            if (alive.lock()) call(currentTime());
        });
    }
}

void ClockAudioPlayer::pause() {
    ASSERT_MAIN_THREAD();
    if (rate_ == 0) return;
    // Must precede clearing rate_, because currentTime() adds elapsed time only while the rate is
    // above 0.
    position_ = currentTime();
    rate_ = 0;
    endTimer_.cancel();
    for (auto& [id, observer] : *observers_) observer.timer.cancel();
}

// Ignored until the item is ready. While playing, the end timer is rebuilt: a seek to 170 of 180
// leaves 10 s.
void ClockAudioPlayer::seek(double seconds) {
    ASSERT_MAIN_THREAD();
    if (status_ != AudioItemStatus::ReadyToPlay) return;
    position_ = std::clamp(seconds, 0.0, media_.duration);
    playStartedAt_ = now();
    if (rate_ > 0) schedulePlayback();
}

std::optional<double> ClockAudioPlayer::duration() const {
    if (status_ != AudioItemStatus::ReadyToPlay) return std::nullopt;
    return media_.duration;
}

// A position of 30 stored at clock second 100 reads as 42 at second 112. The cap holds if the end
// timer runs late.
double ClockAudioPlayer::currentTime() const {
    if (rate_ > 0 && status_ == AudioItemStatus::ReadyToPlay)
        return std::min(media_.duration, position_ + now() - playStartedAt_);
    return position_;
}

std::vector<TimeRange> ClockAudioPlayer::loadedTimeRanges() const {
    if (status_ != AudioItemStatus::ReadyToPlay) return {};
    const double loadTime = std::chrono::duration<double>(media_.loadTime).count();
    // Four seconds into a loadTime of 10, a 180 s item reports 72 s loaded. A loadTime of zero
    // counts as fully loaded and avoids the division.
    const double share = loadTime <= 0 ? 1.0 : std::min(1.0, (now() - loadStartedAt_) / loadTime);
    return {TimeRange{0, media_.duration * share}};
}

Subscription ClockAudioPlayer::addPeriodicTimeObserver(Seconds interval,
                                                       std::function<void(double)> observer) {
    ASSERT_MAIN_THREAD();
    const int id = nextObserver_++;
    (*observers_)[id] = Observer{interval, std::move(observer), {}};
    // When not playing, no timer is made here; schedulePlayback starts it later.
    if (rate_ > 0 && status_ == AudioItemStatus::ReadyToPlay) {
        std::weak_ptr<bool> alive = alive_;
        auto call = (*observers_)[id].call;
        (*observers_)[id].timer = RunLoop::main().scheduleRepeating(interval, [this, alive, call] {
            if (alive.lock()) call(currentTime());
        });
    }
    // Held weakly, so a subscription that outlives the player finds no map and does nothing.
    std::weak_ptr<std::map<int, Observer>> weak = observers_;
    return Subscription([weak, id] {
        if (auto observers = weak.lock()) {
            auto it = observers->find(id);
            if (it == observers->end()) return;
            it->second.timer.cancel();
            observers->erase(it);
        }
    });
}

}  // namespace plat
