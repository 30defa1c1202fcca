#pragma once

#include <memory>
#include <string>

#include "platform/media/AudioPlayer.h"

namespace plat {

// The audio player on GStreamer's playbin: HTTP through souphttpsrc (downloaded to a temporary file so
// that the loaded part is known), decoders of the installed plugins, and the sink given as a
// launch-line description ("autoaudiosink", or "fakesink sync=true" to keep real-time pacing without
// a sound device). Bus messages and periodic times reach the main loop through dispatchMain. Playing
// whose position stands still for two seconds while data are still to come is a stall: the player
// pauses, reports it once, and play() goes on from there when the data have come.
class GstAudioPlayer final : public AudioPlayer {
public:
    explicit GstAudioPlayer(const std::string& sinkDescription = "autoaudiosink");
    ~GstAudioPlayer() override;

    // False when GStreamer or its playbin element is missing; such a player fails every item.
    static bool available();

    void replaceCurrentItem(const std::string& url) override;
    void play() override;
    void pause() override;
    double rate() const override;
    void seek(double seconds) override;
    AudioItemStatus status() const override;
    std::optional<Error> error() const override;
    std::optional<double> duration() const override;
    double currentTime() const override;
    std::vector<TimeRange> loadedTimeRanges() const override;
    Subscription addPeriodicTimeObserver(Seconds interval,
                                         std::function<void(double seconds)> observer) override;
    std::size_t periodicTimeObserverCount() const override;

    static constexpr const char* kErrorDomain = "plat.audioplayer";

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace plat
