#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Observation.h"
#include "platform/core/Time.h"

namespace plat {

enum class AudioItemStatus { Unknown, ReadyToPlay, Failed };

// A span of the current item that is loaded, in seconds from its start.
struct TimeRange {
    double start = 0;
    double duration = 0;
    bool operator==(const TimeRange&) const = default;
};

enum class AudioPlayerEvent {
    StatusChanged,        // status() moved to ready or failed
    LoadedRangesChanged,  // loadedTimeRanges() grew
    PlayedToEnd,          // the item played to its end
    Stalled,              // playback ran out of data and stopped
};

// A streaming audio player of one item at a time, addressed by URL. Main loop only: events and periodic
// times arrive on the main loop, and never those of an item that has been replaced.
class AudioPlayer {
public:
    using EventHandler = std::function<void(AudioPlayerEvent event)>;

    virtual ~AudioPlayer() = default;

    // A new item for `url` (status unknown, nothing loaded) takes the place of the current one; the
    // player keeps its rate: a playing player plays the new item once it is ready.
    virtual void replaceCurrentItem(const std::string& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // 1 after play(), 0 after pause(), a stall or the end of the item.
    virtual double rate() const = 0;
    virtual void seek(double seconds) = 0;

    virtual AudioItemStatus status() const = 0;
    // Why the item failed.
    virtual std::optional<Error> error() const = 0;
    // Nothing while unknown (or for a stream without end).
    virtual std::optional<double> duration() const = 0;
    virtual double currentTime() const = 0;
    virtual std::vector<TimeRange> loadedTimeRanges() const = 0;

    // Calls `observer` with the position every `interval` while the player plays, until the
    // subscription ends.
    virtual Subscription addPeriodicTimeObserver(Seconds interval,
                                                 std::function<void(double seconds)> observer) = 0;
    virtual std::size_t periodicTimeObserverCount() const = 0;

    void setEventHandler(EventHandler handler) { eventHandler_ = std::move(handler); }
    bool hasEventHandler() const { return static_cast<bool>(eventHandler_); }

protected:
    void emit(AudioPlayerEvent event) {
        if (auto handler = eventHandler_) handler(event);
    }

private:
    EventHandler eventHandler_;
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

// A new player: from the factory when one is set; otherwise the clock-driven player while the main
// loop runs on a manual clock (tests), else the GStreamer player with the sink of the environment's
// AUDIO_SINK ("autoaudiosink" when unset).
std::unique_ptr<AudioPlayer> makeAudioPlayer();
// Null restores the default choice.
void setAudioPlayerFactory(AudioPlayerFactory factory);

}  // namespace plat
