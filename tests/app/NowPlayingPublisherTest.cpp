// The radio player's now-playing information as the desktop's media player shows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/VLMAppDelegate.h"
#include "app/VLMNowPlayingPublisher.h"
#include "module/fm/VLMFMPlayerManager.h"
#include "module/fm/VLMFmDataGetter.h"
#include "platform/media/ClockAudioPlayer.h"
#include "platform/system/MediaPlayerService.h"
#include "platform/ui/Application.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SimFixture.h"

namespace {

using namespace vtest;
using Status = plat::MediaPlaybackStatus;

// Plays episodes from the simulated web service on a clock-driven player and reads what the media
// player service shows. The player, data getter and service are shared instances, so media and
// publishing are reset around each test.
class NowPlayingPublisherTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // No session bus unless a test starts its own.
        env_.set("XDG_RUNTIME_DIR", home().string());
        // Without this variable D-Bus clients look for a socket in the runtime directory, which
        // now points into the test's home.
        env_.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        plat::ClockAudioPlayer::clearMedia();
    }
    void TearDown() override {
        // The service stops while its bus is still there; the environment is put back only after
        // both are down.
        plat::MediaPlayerService::shared().stop();
        bus_.stop();
        plat::ClockAudioPlayer::clearMedia();
        env_.restore();
        SimFixture::TearDown();
    }

    // The radio's episodes, with the radio known as its screen makes it known.
    std::vector<VLMFMItemInfo> episodes(const std::string& radioId) {
        VLMFMRadioInfo radio;
        radio.radioId = radioId;
        radio.name = "凯斯蒙特夜话 " + radioId;
        radio.userName = "凯斯蒙特之声";
        VLMFmDataGetter::sharedInstance().updateRadioDicWithRadioId(radioId, radio, [] {});
        bool done = false;
        // The list arrives asynchronously; the callback sets the flag that the loop waits for.
        VLMFmDataGetter::sharedInstance().updateItemWithRadioId(radioId, 0, 20, [&] { done = true; });
        EXPECT_TRUE(loop().runUntil([&] { return done; }, 10s));
        // Copies the list, so the caller's episodes do not change when the getter updates its own.
        auto items = *VLMFmDataGetter::sharedInstance().itemsForRadio(radioId);
        for (const auto& item : items) {
            plat::ClockMedia media;
            // Each episode gets three minutes of silent clock time and needs 0.5 s to load, so
            // running the loop for 1 s is enough to reach playback.
            media.duration = 180;
            media.loadTime = std::chrono::milliseconds(500);
            plat::ClockAudioPlayer::setMedia(*item.urlLow, media);
        }
        return items;
    }

    const plat::MediaPlayerService::State& shown() { return plat::MediaPlayerService::shared().state(); }

    PrivateSessionBus bus_;
    EnvGuard env_;
};

TEST_F(NowPlayingPublisherTest, FollowsTheEpisodeItsStateAndTime) {
    const auto items = episodes("r-102");
    auto& player = VLMFMPlayerManager::sharedInstance();
    VLMNowPlayingPublisher::sharedInstance().start();
    // Starting the publisher with nothing loaded must not invent an episode.
    EXPECT_FALSE(shown().metadata);
    EXPECT_EQ(shown().status, Status::Stopped);

    player.loadItemInfo(items[1]);
    loop().runFor(1s);
    ASSERT_TRUE(player.isplaying());
    ASSERT_TRUE(shown().metadata);
    EXPECT_EQ(shown().status, Status::Playing);
    EXPECT_EQ(shown().metadata->trackId, *items[1].itemId);
    EXPECT_EQ(shown().metadata->title, *items[1].name);
    EXPECT_EQ(shown().metadata->artist, *VLMFmDataGetter::sharedInstance().userName(items[1].radioId));
    EXPECT_EQ(shown().metadata->artUrl, *items[1].cover);
    // The album is the radio's name.
    EXPECT_EQ(shown().metadata->album, *VLMFmDataGetter::sharedInstance().albumName(items[1].radioId));
    EXPECT_FALSE(shown().metadata->album.empty());
    ASSERT_TRUE(shown().metadata->length);
    // The expected length comes from the episode's own duration text, converted to a number, and
    // not from the 180 s given to the clock player.
    EXPECT_EQ(shown().metadata->length->count(), std::atof(items[1].duration->c_str()));

    loop().runFor(3s);
    // Position and player time must match exactly; the next check keeps two zeros from passing.
    EXPECT_EQ(shown().position.count(), player.currentTime());
    EXPECT_GT(shown().position.count(), 0);

    // Paused, the episode stays shown.
    player.playOrPause();
    // Runs queued work without waiting, so the pause has to be published promptly.
    loop().runPending();
    EXPECT_EQ(shown().status, Status::Paused);
    EXPECT_EQ(shown().metadata->trackId, *items[1].itemId);

    // While the next one loads, its predecessor's information is not shown under the new id.
    player.moveToNextItem();
    loop().runPending();
    // The next episode still needs its 0.5 s to load, so the old id stays until the run of 1 s
    // below has passed.
    EXPECT_EQ(shown().metadata->trackId, *items[1].itemId);
    loop().runFor(1s);
    EXPECT_EQ(shown().status, Status::Playing);
    EXPECT_EQ(shown().metadata->trackId, *items[2].itemId);
    EXPECT_EQ(shown().metadata->title, *items[2].name);
}

// The desktop's controls reach the application delegate's remote-control handling and move the player.
TEST_F(NowPlayingPublisherTest, TheDesktopReadsTheEpisodeAndControlsThePlayer) {
    // The bus has to be up before the publisher starts; a fatal failure inside the helper ends the
    // test here.
    ASSERT_NO_FATAL_FAILURE(bus_.start());
    const auto items = episodes("r-102");
    auto& player = VLMFMPlayerManager::sharedInstance();
    // The desktop's commands arrive through the application's delegate, so one must be set before
    // the first call on the bus.
    plat::Application::sharedApplication().setDelegate(std::make_shared<VLMAppDelegate>());
    VLMNowPlayingPublisher::sharedInstance().start();
    // Getting onto the bus takes several turns of the loop, and properties can be read only after
    // that.
    ASSERT_TRUE(loop().runUntil([] { return plat::MediaPlayerService::shared().isPublished(); }, 10s));
    player.loadItemInfo(items[0]);
    loop().runFor(1s);
    ASSERT_TRUE(player.isplaying());

    const auto name = plat::MediaPlayerService::busName();
    constexpr const char* kPath = "/org/mpris/MediaPlayer2";
    constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
    auto metadata = bus_.property(name, kPath, kPlayer, "Metadata");
    ASSERT_TRUE(metadata);
    const gchar* title = nullptr;
    // The "&s" format lends the string without copying it: it is not freed here and stays valid
    // only as long as the metadata variant.
    ASSERT_TRUE(g_variant_lookup(metadata.get(), "xesam:title", "&s", &title));
    EXPECT_EQ(std::string(title), *items[0].name);
    const gchar* album = nullptr;
    ASSERT_TRUE(g_variant_lookup(metadata.get(), "xesam:album", "&s", &album));
    EXPECT_EQ(std::string(album), *VLMFmDataGetter::sharedInstance().albumName(items[0].radioId));
    auto status = [&] {
        auto value = bus_.property(name, kPath, kPlayer, "PlaybackStatus");
        // A failed read gives an empty string, which fails the comparison instead of passing a
        // null variant on.
        return value ? std::string(g_variant_get_string(value.get(), nullptr)) : std::string();
    };
    EXPECT_EQ(status(), "Playing");

    ASSERT_TRUE(bus_.call(name, kPath, kPlayer, "Pause"));
    // Waits for the player and for the published state, since the status read over the bus next
    // depends on the latter.
    ASSERT_TRUE(
        loop().runUntil([&] { return !player.isplaying() && shown().status == Status::Paused; }, 10s));
    EXPECT_EQ(status(), "Paused");
    ASSERT_TRUE(bus_.call(name, kPath, kPlayer, "PlayPause"));
    ASSERT_TRUE(
        loop().runUntil([&] { return player.isplaying() && shown().status == Status::Playing; }, 10s));
    EXPECT_EQ(status(), "Playing");
    ASSERT_TRUE(bus_.call(name, kPath, kPlayer, "Next"));
    ASSERT_TRUE(loop().runUntil([&] { return player.currentItem()->itemId == items[1].itemId; }, 10s));
    // Starts from the second episode, where Next has just led, so the way back has to end at the
    // first.
    ASSERT_TRUE(bus_.call(name, kPath, kPlayer, "Previous"));
    ASSERT_TRUE(loop().runUntil([&] { return player.currentItem()->itemId == items[0].itemId; }, 10s));
}

}  // namespace
