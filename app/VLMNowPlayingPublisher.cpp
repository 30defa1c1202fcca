/*
 * Mirrors the player's state into the desktop's media-player service. A change of playing state or
 * of current time leads to scheduleRefresh, which queues a single refresh on the main loop;
 * refresh then reads the player afresh and sets metadata, status and position together. The
 * notifications' own contents are ignored, so several of them can share one update.
 */
#include "app/VLMNowPlayingPublisher.h"

#include <memory>

#include "module/fm/VLMFMPlayerManager.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"
#include "platform/net/Url.h"
#include "platform/system/MediaPlayerService.h"
#include "platform/text/AsciiText.h"

namespace {

// The desktop fetches the cover itself: only web addresses are handed to it.
std::optional<std::string> webAddress(const std::optional<std::string>& address) {
    const auto url = address ? plat::Url::parse(*address) : std::nullopt;
    if (!url) return std::nullopt;
    const auto scheme = plat::asciiLowercase(url->scheme());
    if (scheme != "http" && scheme != "https") return std::nullopt;
    return address;
}

}  // namespace

VLMNowPlayingPublisher& VLMNowPlayingPublisher::sharedInstance() {
    return plat::sharedInstance<VLMNowPlayingPublisher>();
}

void VLMNowPlayingPublisher::start() {
    ASSERT_MAIN_THREAD();
    plat::MediaPlayerService::shared().start();
    auto& center = plat::NotificationCenter::defaultCenter();
    playingChanges_ = center.addObserver(kVLMFMPlayerIsplayingDidChangeNotification,
                                         [this](const plat::Notification&) { scheduleRefresh(); });
    timeChanges_ = center.addObserver(kVLMFMPlayerCurrentTimeDidChangeNotification,
                                      [this](const plat::Notification&) { scheduleRefresh(); });
    // Publishes the present state at once instead of waiting for the player's next change.
    refresh();
}

// The player posts before it refreshes its now-playing information: read it once the change is done.
void VLMNowPlayingPublisher::scheduleRefresh() {
    // The flag stays set until refresh runs, so five changes before that queue one call.
    if (refreshPending_) return;
    refreshPending_ = true;
    std::weak_ptr<VLMNowPlayingPublisher> weak = plat::sharedInstancePtr<VLMNowPlayingPublisher>();
    plat::dispatchMain(plat::bindWeak(weak, &VLMNowPlayingPublisher::refresh));
}

void VLMNowPlayingPublisher::refresh() {
    // Cleared before the player is read, so that a later change can queue the next refresh.
    refreshPending_ = false;
    const auto& player = VLMFMPlayerManager::sharedInstance();
    auto& service = plat::MediaPlayerService::shared();
    const auto& info = player.nowPlayingInfo();
    // The information is refreshed only while playing, so then it describes the current episode.
    if (player.isplaying() && player.currentItem()) {
        trackId_ = player.currentItem()->itemId;
        cover_ = webAddress(player.currentItem()->cover);
    }
    if (info) {
        plat::MediaMetadata metadata;
        metadata.trackId = trackId_.value_or("");
        metadata.title = info->title.value_or("");
        metadata.artist = info->artist.value_or("");
        metadata.album = info->albumTitle.value_or("");
        metadata.artUrl = cover_.value_or("");
        if (info->playbackDuration > 0) metadata.length = plat::Seconds(info->playbackDuration);
        service.setMetadata(std::move(metadata));
    } else {
        service.setMetadata(std::nullopt);
    }
    // Playing wins whether or not there is information; without playing, information means paused
    // and its absence stopped.
    service.setPlaybackStatus(player.isplaying() ? plat::MediaPlaybackStatus::Playing
                              : info             ? plat::MediaPlaybackStatus::Paused
                                                 : plat::MediaPlaybackStatus::Stopped);
    service.setPosition(plat::Seconds(player.currentTime()));
}
