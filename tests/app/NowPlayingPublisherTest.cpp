// The radio player's now-playing information as the desktop's media player shows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/VLMNowPlayingPublisher.h"
#include "module/fm/VLMFMPlayerManager.h"
#include "module/fm/VLMFmDataGetter.h"
#include "platform/media/ClockAudioPlayer.h"
#include "platform/system/MediaPlayerService.h"
#include "tests/support/SimFixture.h"

namespace {

using namespace vtest;
using Status = plat::MediaPlaybackStatus;

class NowPlayingPublisherTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // No session bus: what would be published is read back from the service.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) savedRuntime_ = runtime;
        if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) savedBus_ = bus;
        setenv("XDG_RUNTIME_DIR", home().c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        plat::ClockAudioPlayer::clearMedia();
    }
    void TearDown() override {
        plat::ClockAudioPlayer::clearMedia();
        if (savedRuntime_)
            setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        if (savedBus_) setenv("DBUS_SESSION_BUS_ADDRESS", savedBus_->c_str(), 1);
        SimFixture::TearDown();
    }

    std::vector<VLMFMItemInfo> episodes(const std::string& radioId) {
        bool done = false;
        VLMFmDataGetter::sharedInstance().updateItemWithRadioId(radioId, 0, 20, [&] { done = true; });
        EXPECT_TRUE(loop().runUntil([&] { return done; }, 10s));
        auto items = *VLMFmDataGetter::sharedInstance().itemsForRadio(radioId);
        for (const auto& item : items) {
            plat::ClockMedia media;
            media.duration = 180;
            media.loadTime = std::chrono::milliseconds(500);
            plat::ClockAudioPlayer::setMedia(*item.urlLow, media);
        }
        return items;
    }

    const plat::MediaPlayerService::State& shown() { return plat::MediaPlayerService::shared().state(); }

    std::optional<std::string> savedRuntime_, savedBus_;
};

TEST_F(NowPlayingPublisherTest, FollowsTheEpisodeItsStateAndTime) {
    const auto items = episodes("r-102");
    auto& player = VLMFMPlayerManager::sharedInstance();
    VLMNowPlayingPublisher::sharedInstance().start();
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
    ASSERT_TRUE(shown().metadata->length);
    EXPECT_EQ(shown().metadata->length->count(), std::atof(items[1].duration->c_str()));

    loop().runFor(3s);
    EXPECT_EQ(shown().position.count(), player.currentTime());
    EXPECT_GT(shown().position.count(), 0);

    // Paused, the episode stays shown.
    player.playOrPause();
    loop().runPending();
    EXPECT_EQ(shown().status, Status::Paused);
    EXPECT_EQ(shown().metadata->trackId, *items[1].itemId);

    // While the next one loads, its predecessor's information is not shown under the new id.
    player.moveToNextItem();
    loop().runPending();
    EXPECT_EQ(shown().metadata->trackId, *items[1].itemId);
    loop().runFor(1s);
    EXPECT_EQ(shown().status, Status::Playing);
    EXPECT_EQ(shown().metadata->trackId, *items[2].itemId);
    EXPECT_EQ(shown().metadata->title, *items[2].name);
}

}  // namespace
