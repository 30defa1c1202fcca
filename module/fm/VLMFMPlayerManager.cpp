/*
 * Drives one audio player through a load, ready, play, end cycle and announces each change of its
 * state. loadItemInfo picks the episode and its playlist, and startStream clears the old state and
 * hands over the address. The ready event then starts play through playOrPause, and the end event
 * moves on through moveBy, which comes back to loadItemInfo. Two flags carry the state:
 * readyToPlay_ says that the stream can be started or paused, isplaying_ that it was started.
 * Callbacks given to the player and the image loader hold a weak reference to alive_ and do
 * nothing once it has expired.
 */
#include "module/fm/VLMFMPlayerManager.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "module/fm/VLMFmDataGetter.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/ImageLoader.h"
#include "platform/net/Url.h"
#include "platform/text/AsciiText.h"

namespace {

void post(const char* name, const plat::Json& value) {
    plat::NotificationCenter::defaultCenter().post(name, plat::Json{{"new", value}});
}

// Two missing ids do not match, so an episode without an id never counts as the current one and
// cannot be found in a playlist.
bool sameItem(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a && b && *a == *b;
}

}  // namespace

VLMFMPlayerManager& VLMFMPlayerManager::sharedInstance() {
    return plat::sharedInstance<VLMFMPlayerManager>();
}

void VLMFMPlayerManager::setIsplaying(bool isplaying) {
    ASSERT_MAIN_THREAD();
    // Stored before the post, so an observer that reads isplaying() instead of the payload finds
    // the new value.
    isplaying_ = isplaying;
    post(kVLMFMPlayerIsplayingDidChangeNotification, isplaying);
}

void VLMFMPlayerManager::setCurrentTime(double seconds) {
    currentTime_ = seconds;
    post(kVLMFMPlayerCurrentTimeDidChangeNotification, seconds);
}

void VLMFMPlayerManager::setCacheProgress(double progress) {
    cacheProgress_ = progress;
    // JSON has no NaN: an unknown share travels as null.
    post(kVLMFMPlayerCacheProgressDidChangeNotification,
         std::isnan(progress) ? plat::Json() : plat::Json(progress));
}

// Without an episode this streams the current one again, or does nothing when there is none. With
// one, the playlist is replaced too, by whatever the catalogue holds for its radio at this moment.
void VLMFMPlayerManager::loadItemInfo(const std::optional<VLMFMItemInfo>& itemInfo) {
    ASSERT_MAIN_THREAD();
    if (!itemInfo) {
        if (!currentItem_) return;
    } else {
        if (currentItem_ && sameItem(itemInfo->itemId, currentItem_->itemId)) return;
        currentItem_ = itemInfo;
        const auto* items = VLMFmDataGetter::sharedInstance().itemsForRadio(itemInfo->radioId);
        // A copy, so a later catalogue reply does not change the list being moved through. Without
        // a stored list, next and previous find nothing and leave the episode as it is.
        currentItemsArr_ = items ? std::optional(*items) : std::nullopt;
    }
    const auto& address = currentItem_->urlLow;
    if (!address || address->empty()) {
        // Nothing to stream: what played before must not go on under another episode's name.
        if (player_ && itemInfo) {
            // Observer and handler go before the flags are cleared, so no late event of the old
            // stream can set the time or start play again.
            player_->pause();
            timeObserver_.reset();
            player_->setEventHandler(nullptr);
            readyToPlay_ = false;
            setIsplaying(false);
        }
        return;
    }
    startStream(*address);
}

void VLMFMPlayerManager::startStream(const std::string& address) {
    // The flag must be down before the new item reports: itemStatusChanged starts play only on the
    // change from not ready to ready.
    readyToPlay_ = false;
    setIsplaying(false);
    setCurrentTime(0);
    totalTime_ = 0;
    setCacheProgress(0);
    timeObserver_.reset();
    if (!player_) player_ = plat::makeAudioPlayer();
    // alive_ is the last member declared and so the first destroyed: a callback arriving while the
    // player is being torn down already finds it expired.
    std::weak_ptr<bool> alive = alive_;
    player_->setEventHandler([this, alive](plat::AudioPlayerEvent event) {
        if (!alive.lock()) return;
        switch (event) {
            case plat::AudioPlayerEvent::StatusChanged:
                itemStatusChanged();
                break;
            case plat::AudioPlayerEvent::LoadedRangesChanged:
                loadedRangesChanged();
                break;
            case plat::AudioPlayerEvent::PlayedToEnd:
                playedToEnd();
                break;
            case plat::AudioPlayerEvent::Stalled:
                // Not noticed: the flags stay until the person acts or the end of play arrives.
                break;
        }
    });
    player_->pause();
    player_->replaceCurrentItem(address);
    refreshNowPlayingInfo();
}

void VLMFMPlayerManager::itemStatusChanged() {
    const auto status = player_->status();
    if (status == plat::AudioItemStatus::Failed) {
        // A failure before the stream was ready needs no action, as startStream has already
        // cleared both flags.
        if (readyToPlay_) streamBroke();
        return;
    }
    if (status != plat::AudioItemStatus::ReadyToPlay) return;
    if (!readyToPlay_) {
        readyToPlay_ = true;
        // The toggle acts as a start here: readyToPlay_ has just been set and startStream left
        // isplaying_ false. A repeated ready event skips this, or it would pause the episode.
        playOrPause();
    }
    const auto duration = player_->duration();
    totalTime_ = duration ? std::trunc(*duration) : 0;
    std::weak_ptr<bool> alive = alive_;
    // Assigning the subscription replaces the one before, so a repeated ready event does not leave
    // two observers reporting the time.
    timeObserver_ = player_->addPeriodicTimeObserver(std::chrono::seconds(1), [this, alive](double seconds) {
        if (alive.lock()) setCurrentTime(std::trunc(seconds));
    });
}

void VLMFMPlayerManager::loadedRangesChanged() {
    const auto ranges = player_->loadedTimeRanges();
    const auto duration = player_->duration();
    // With nothing loaded yet the last progress stays as it was.
    if (ranges.empty()) return;
    // Only the first range counts: one starting at 0 with 30 seconds loaded, in an episode of 120,
    // gives 0.25.
    const double loaded = ranges.front().start + ranges.front().duration;
    setCacheProgress(duration && *duration > 0 ? loaded / *duration
                                               : std::numeric_limits<double>::quiet_NaN());
}

void VLMFMPlayerManager::playedToEnd() {
    // Both flags fall before the move, so the episode shows as stopped even when no other follows.
    // In a playlist of one, the next episode is the same one, which loadItemInfo ignores.
    setIsplaying(false);
    readyToPlay_ = false;
    moveToNextItem();
}

// A stream that fails after it started stops, and says so: silence is never shown as playing.
void VLMFMPlayerManager::streamBroke() {
    LOG_WARN("-[VLMFMPlayerManager streamBroke] the stream stopped");
    player_->pause();
    readyToPlay_ = false;
    setIsplaying(false);
}

void VLMFMPlayerManager::playOrPause() {
    ASSERT_MAIN_THREAD();
    if (readyToPlay_ && isplaying_) {
        player_->pause();
        setIsplaying(false);
    } else if (readyToPlay_) {
        player_->play();
        setIsplaying(true);
    } else {
        // Being current, an episode with an id is ignored; one without is loaded again.
        if (currentItem_) loadItemInfo(std::optional(*currentItem_));
    }
    refreshNowPlayingInfo();
}

void VLMFMPlayerManager::moveToNextItem() {
    ASSERT_MAIN_THREAD();
    moveBy(1);
}

void VLMFMPlayerManager::moveToLastItem() {
    ASSERT_MAIN_THREAD();
    moveBy(-1);
}

// Only the sign of `step` matters: the move is one place either way. The current episode is looked
// up by id each time, no position is stored.
void VLMFMPlayerManager::moveBy(int step) {
    if (!currentItem_) return;
    std::optional<std::size_t> index;
    if (currentItemsArr_ && currentItem_->itemId) {
        for (std::size_t i = 0; i < currentItemsArr_->size(); ++i)
            if (sameItem((*currentItemsArr_)[i].itemId, currentItem_->itemId)) {
                index = i;
                break;
            }
    }
    if (!index) {
        LOG_INFO("Not Found In CurrentItemArr");
        return;
    }
    const std::size_t count = currentItemsArr_->size();
    // The count is added before 1 is taken off because the index is unsigned: in a list of 3,
    // going back from 0 gives (0 + 3 - 1) % 3 = 2, and going on from 2 gives 0.
    const std::size_t next = step > 0 ? (*index + 1) % count : (*index + count - 1) % count;
    // A copy: loading replaces the playlist the episode came from.
    const VLMFMItemInfo item = (*currentItemsArr_)[next];
    loadItemInfo(item);
}

void VLMFMPlayerManager::moveTo(double fraction) {
    ASSERT_MAIN_THREAD();
    // With half of a 301-second episode loaded, a request for 0.8 becomes 0.5, and the target is
    // floor(150.5) = 150.
    if (cacheProgress_ < fraction) fraction = cacheProgress_;
    const double target = std::floor(fraction * totalTime_);
    setCurrentTime(target);
    if (player_) player_->seek(target);
    refreshNowPlayingInfo();
}

std::string VLMFMPlayerManager::convertTime(double seconds) {
    // The fraction is cut off, not rounded, and hours run on as minutes: 3725 gives 62' 05".
    const auto whole = static_cast<long long>(seconds);
    return fmt::format("{:02d}' {:02d}\"", whole / 60, whole % 60);
}

void VLMFMPlayerManager::refreshNowPlayingInfo() {
    // While paused the information published last is left untouched, elapsed time included.
    if (!isplaying_ || !currentItem_) return;
    const auto& getter = VLMFmDataGetter::sharedInstance();
    VLMNowPlayingInfo info;
    info.title = currentItem_->name;
    // Both names come from the radios recorded with updateRadioDicWithRadioId; for a radio that
    // was not recorded they stay empty.
    info.artist = getter.userName(currentItem_->radioId);
    info.albumTitle = getter.albumName(currentItem_->radioId);
    info.artwork = plat::Image::namedIfPresent("img_kessic_default");
    // The duration arrives as text; atof gives 0 for text that does not start with a number.
    info.playbackDuration = currentItem_->duration ? std::atof(currentItem_->duration->c_str()) : 0;
    info.elapsedPlaybackTime = currentTime_;
    info.rating = 1.0;
    // Published with the default picture first, so the texts do not wait for the cover; the
    // loader's answer changes only the artwork.
    nowPlayingInfo_ = info;
    const unsigned refresh = ++nowPlayingRefresh_;
    // Only web addresses are fetched; the loader answers on the main loop, where a refresh made
    // since then wins.
    const auto url = currentItem_->cover ? plat::Url::parse(*currentItem_->cover) : std::nullopt;
    if (!url ||
        (plat::asciiLowercase(url->scheme()) != "http" && plat::asciiLowercase(url->scheme()) != "https"))
        return;
    std::weak_ptr<bool> alive = alive_;
    plat::ImageLoader::shared().loadImage(
        *url, plat::ImageLoader::kNone, [this, alive, refresh](plat::ImagePtr image, const auto&, auto) {
            if (!alive.lock() || !image || refresh != nowPlayingRefresh_ || !nowPlayingInfo_) return;
            nowPlayingInfo_->artwork = std::move(image);
        });
}
