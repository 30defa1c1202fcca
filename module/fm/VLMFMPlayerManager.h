#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/fm/VLMFmModels.h"
#include "platform/core/Observation.h"
#include "platform/graphics/Image.h"
#include "platform/media/AudioPlayer.h"

// Each set of an observed property posts one of these on the default centre, with {"new": the value}
// (also when the value does not change): the key-value observation of the player.
inline constexpr const char* kVLMFMPlayerIsplayingDidChangeNotification = "VLMFMPlayerManager.isplaying";
inline constexpr const char* kVLMFMPlayerCurrentTimeDidChangeNotification = "VLMFMPlayerManager.currentTime";
inline constexpr const char* kVLMFMPlayerCacheProgressDidChangeNotification =
    "VLMFMPlayerManager.cacheProgress";

// What the desktop would show of the episode playing. There is no lock screen here: the player keeps it
// as data for whoever presents it.
struct VLMNowPlayingInfo {
    std::optional<std::string> title, artist, albumTitle;
    plat::ImagePtr artwork;
    double playbackDuration = 0;
    double elapsedPlaybackTime = 0;
    double rating = 1.0;
};

// The application's one audio player: streams one episode at a time, keeps the playlist of the current
// episode's radio, moves through it with wrap-around, starts every loaded episode by itself and seeks
// only within the loaded part. Lives for the process; main loop only.
class VLMFMPlayerManager {
public:
    static VLMFMPlayerManager& sharedInstance();

    // Makes the episode current and streams it; the current episode again is ignored, nothing reloads
    // the current one from its start.
    void loadItemInfo(const std::optional<VLMFMItemInfo>& itemInfo);
    void playOrPause();
    void moveToNextItem();
    void moveToLastItem();
    // Seeks to a share of the episode, never beyond the loaded part.
    void moveTo(double fraction);
    // 125.7 -> 02' 05"; minutes are not limited to two digits.
    static std::string convertTime(double seconds);

    bool isplaying() const { return isplaying_; }
    void setIsplaying(bool isplaying);
    // The streaming player; null until the first episode is streamed.
    plat::AudioPlayer* player() const { return player_.get(); }
    const std::optional<VLMFMItemInfo>& currentItem() const { return currentItem_; }
    const std::optional<std::vector<VLMFMItemInfo>>& currentItemsArr() const { return currentItemsArr_; }
    bool readyToPlay() const { return readyToPlay_; }
    double totalTime() const { return totalTime_; }
    double currentTime() const { return currentTime_; }
    // Not a number while the duration is unknown.
    double cacheProgress() const { return cacheProgress_; }
    // The last published now-playing information; nothing before the first refresh while playing.
    const std::optional<VLMNowPlayingInfo>& nowPlayingInfo() const { return nowPlayingInfo_; }

    VLMFMPlayerManager() = default;  // use sharedInstance()

private:
    void startStream(const std::string& address);
    void itemStatusChanged();
    void loadedRangesChanged();
    void playedToEnd();
    void streamBroke();
    void moveBy(int step);
    void setCurrentTime(double seconds);
    void setCacheProgress(double progress);
    void refreshNowPlayingInfo();

    std::unique_ptr<plat::AudioPlayer> player_;
    plat::Subscription timeObserver_;
    bool readyToPlay_ = false;
    bool isplaying_ = false;
    std::optional<VLMFMItemInfo> currentItem_;
    std::optional<std::vector<VLMFMItemInfo>> currentItemsArr_;
    double totalTime_ = 0;
    double currentTime_ = 0;
    double cacheProgress_ = 0;
    std::optional<VLMNowPlayingInfo> nowPlayingInfo_;
    unsigned nowPlayingRefresh_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
