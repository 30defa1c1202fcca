#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/Time.h"

// The player as the desktop knows it: an MPRIS media player on the session bus, named
// org.mpris.MediaPlayer2.<program name>. It shows what is playing and turns the desktop's controls and
// media keys into remote-control events for the application's delegate, on the main loop.
// Without a session bus it logs once and does nothing. The bus is served on a thread of its own, so a
// slow desktop never holds the main loop up. Main thread only.
namespace plat {

enum class MediaPlaybackStatus { Stopped, Playing, Paused };

struct MediaMetadata {
    // Any text: it becomes a valid object path.
    std::string trackId;
    std::string title;
    std::string artist;
    std::string album;
    std::string artUrl;
    std::optional<Seconds> length;
    bool operator==(const MediaMetadata&) const = default;
};

class MediaPlayerService {
public:
    static MediaPlayerService& shared();
    MediaPlayerService();  // use shared()
    ~MediaPlayerService();
    MediaPlayerService(const MediaPlayerService&) = delete;
    MediaPlayerService& operator=(const MediaPlayerService&) = delete;

    // Connects to the session bus and asks for the name; again while started does nothing.
    void start();
    // Releases the name and closes the connection.
    void stop();
    // The name is owned on the bus.
    bool isPublished() const;
    // The address of the session bus, empty when there is none: $DBUS_SESSION_BUS_ADDRESS, else the
    // usual socket in $XDG_RUNTIME_DIR. Nothing is ever launched to find one.
    static std::string sessionBusAddress();
    // org.mpris.MediaPlayer2.<program name>, the name made valid for the bus.
    static std::string busName();

    // Nothing clears the metadata. Only changes are announced.
    void setMetadata(std::optional<MediaMetadata> metadata);
    void setPlaybackStatus(MediaPlaybackStatus status);
    // Where playback is; read by the desktop when it asks, so changing it sends nothing.
    void setPosition(Seconds position);

    struct State {
        std::optional<MediaMetadata> metadata;
        MediaPlaybackStatus status = MediaPlaybackStatus::Stopped;
        Seconds position{0};
    };
    // What is shown, published or not.
    const State& state() const { return state_; }
    struct Bus;

private:
    void emitChanged(std::initializer_list<const char*> properties);

    State state_;
    std::shared_ptr<Bus> bus_;
    std::thread thread_;
};

}  // namespace plat
