/*
 * Chooses the AudioPlayer implementation at the moment of creation: an installed factory wins,
 * then the main loop's clock decides. The slot is process-wide and guarded by one mutex.
 */
#include "platform/media/AudioPlayer.h"

#include <mutex>

#include "platform/core/BuildInfo.h"
#include "platform/core/RunLoop.h"
#include "platform/media/ClockAudioPlayer.h"
#include "platform/media/GstAudioPlayer.h"

namespace plat {

namespace {

std::mutex factoryMutex;
AudioPlayerFactory& factorySlot() {
    static AudioPlayerFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<AudioPlayer> makeAudioPlayer() {
    // Copied out so the lock is released before the call; a factory that calls
    // setAudioPlayerFactory would otherwise block on this mutex.
    AudioPlayerFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = factorySlot();
    }
    if (factory) return factory();
    // GStreamer keeps real time; a manual clock would never see it move.
    if (RunLoop::main().manualClock()) return std::make_unique<ClockAudioPlayer>();
    std::string sink = buildinfo::environment("AUDIO_SINK");
    return std::make_unique<GstAudioPlayer>(sink.empty() ? "autoaudiosink" : sink);
}

void setAudioPlayerFactory(AudioPlayerFactory factory) {
    std::lock_guard lock(factoryMutex);
    factorySlot() = std::move(factory);
}

}  // namespace plat
