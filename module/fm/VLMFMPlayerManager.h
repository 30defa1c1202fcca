#pragma once

#include <optional>
#include <string>
#include <vector>

// Posted on the default centre each time `isplaying` is set, with {"new": the value}: the key-value
// observation of the player's playing flag.
inline constexpr const char* kVLMFMPlayerIsplayingDidChangeNotification = "VLMFMPlayerManager.isplaying";

// The application-wide audio player of the radio, reduced to what the shell uses until the radio's
// own player takes its place: a playlist of episode addresses, the current one, and the playing flag
// that screens observe. No sound is played. Main thread.
class VLMFMPlayerManager {
public:
    // The streaming player: play and pause act on it directly.
    class Player {
    public:
        void play() { playing_ = true; }
        void pause() { playing_ = false; }
        bool isPlaying() const { return playing_; }
        bool ready = false;

    private:
        bool playing_ = false;
    };

    static VLMFMPlayerManager& sharedInstance();

    bool isplaying() const { return isplaying_; }
    void setIsplaying(bool isplaying);
    // The current episode; nothing before the first choice.
    const std::optional<std::string>& currentItem() const { return currentItem_; }
    Player& player() { return player_; }

    // Makes `items` the playlist and its item at `index` the current episode, loaded and ready.
    void playItems(std::vector<std::string> items, std::size_t index);
    // Pauses a playing episode, plays a paused one; reloads the episode when the player is not ready.
    void playOrPause();
    // The next and the previous episode, wrapping around; nothing without a current episode.
    void moveToNextItem();
    void moveToLastItem();
    // How often the current episode was (re)loaded.
    int loads() const { return loads_; }

    VLMFMPlayerManager() = default;  // use sharedInstance()

private:
    void moveBy(int step);
    void load();

    bool isplaying_ = false;
    std::optional<std::string> currentItem_;
    std::vector<std::string> items_;
    std::size_t index_ = 0;
    Player player_;
    int loads_ = 0;
};
