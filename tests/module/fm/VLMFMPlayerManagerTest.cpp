// The player service's queue and current-episode rules on the clock-driven player, with the episodes
// of the simulator's catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "module/fm/VLMFMPlayerManager.h"
#include "module/fm/VLMFmDataGetter.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/ClockAudioPlayer.h"
#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"

namespace {

using namespace vtest;

// The defaults describe a stream that plays through without trouble. loadTime is how long the
// whole stream takes to load, so after a quarter of it a quarter of the duration can be reached.
plat::ClockMedia media(double duration, std::optional<double> stallsAt = std::nullopt, bool fails = false,
                       plat::Seconds loadTime = std::chrono::seconds(10)) {
    plat::ClockMedia media;
    media.duration = duration;
    media.stallsAt = stallsAt;
    media.fails = fails;
    media.loadTime = loadTime;
    return media;
}

// The tests share one manager, and its player moves on only while the loop runs. A check straight
// after a call sees what the call did at once; a check after runFor sees what the clock brought.
class FMPlayerManagerTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // The media table is static and outlives a test, so it is emptied before and after each
        // one; otherwise a stall or failure set up for one episode would carry over to the next
        // test.
        plat::ClockAudioPlayer::clearMedia();
        playingChanges = plat::NotificationCenter::defaultCenter().addObserver(
            kVLMFMPlayerIsplayingDidChangeNotification,
            [this](const plat::Notification& note) { heard.push_back(note.userInfo["new"].get<bool>()); });
    }
    void TearDown() override {
        plat::ClockAudioPlayer::clearMedia();
        SimFixture::TearDown();
    }

    VLMFMPlayerManager& manager() { return VLMFMPlayerManager::sharedInstance(); }
    // Only valid after the first load: until then the manager has no player, and the cast result
    // is dereferenced unchecked.
    plat::ClockAudioPlayer& stream() { return *dynamic_cast<plat::ClockAudioPlayer*>(manager().player()); }

    // The episodes of a radio as the catalogue holds them, each `duration` seconds long.
    std::vector<VLMFMItemInfo> episodes(const std::string& radioId, double duration = 180) {
        // The catalogue answers asynchronously, so the loop runs until the callback sets the flag.
        // The list is then copied, and every stream gets its media before a test can load it.
        bool done = false;
        VLMFmDataGetter::sharedInstance().updateItemWithRadioId(radioId, 0, 20, [&] { done = true; });
        EXPECT_TRUE(loop().runUntil([&] { return done; }, 10s));
        auto items = *VLMFmDataGetter::sharedInstance().itemsForRadio(radioId);
        for (const auto& item : items) plat::ClockAudioPlayer::setMedia(*item.urlLow, media(duration));
        return items;
    }
    // Loads the episode and lets it become ready and start.
    void playToStart(const VLMFMItemInfo& item) {
        manager().loadItemInfo(item);
        loop().runFor(1s);
    }
    // Empty when there is no current item or it has no id. Being const, it goes to the shared
    // instance directly instead of through manager().
    std::string current() const {
        const auto& item = VLMFMPlayerManager::sharedInstance().currentItem();
        return item && item->itemId ? *item->itemId : "";
    }

    plat::Subscription playingChanges;
    // The new values of the playing state in the order they were announced; tests clear it to look
    // at the changes of one step alone.
    std::vector<bool> heard;
};

TEST_F(FMPlayerManagerTest, ALoadedEpisodeStartsByItselfAndTimeFollowsThePlayer) {
    const auto items = episodes("r-101");
    EXPECT_FALSE(manager().player());
    manager().loadItemInfo(items[2]);
    // Ids count from one and the vector from zero, so items[2] is r-101-3. The item is current at
    // once, while readiness has to wait for the loop.
    EXPECT_EQ(current(), "r-101-3");
    EXPECT_EQ(manager().currentItemsArr()->size(), 6u);
    EXPECT_FALSE(manager().readyToPlay());
    EXPECT_FALSE(manager().isplaying());
    loop().runFor(1s);
    EXPECT_TRUE(manager().readyToPlay());
    EXPECT_TRUE(manager().isplaying());
    EXPECT_EQ(manager().totalTime(), 180);
    loop().runFor(3s);
    EXPECT_EQ(manager().currentTime(), 3);
    EXPECT_GT(manager().cacheProgress(), 0);

    // Paused, the next choice starts by itself all the same.
    manager().playOrPause();
    EXPECT_FALSE(manager().isplaying());
    loop().runFor(2s);
    EXPECT_EQ(manager().currentTime(), 3);
    playToStart(items[4]);
    EXPECT_TRUE(manager().isplaying());
    EXPECT_EQ(current(), "r-101-5");
}

TEST_F(FMPlayerManagerTest, TheCurrentEpisodeAgainChangesNothing) {
    const auto items = episodes("r-101");
    playToStart(items[0]);
    loop().runFor(5s);
    // itemCount tells a reload from a no-op: were the item replaced, the count would grow and the
    // time would fall back from 5.
    const int loads = stream().itemCount();
    manager().loadItemInfo(items[0]);
    EXPECT_EQ(stream().itemCount(), loads);
    EXPECT_EQ(manager().currentTime(), 5);
    EXPECT_TRUE(manager().isplaying());
}

struct MoveCase {
    const char* name;
    // from and to are zero-based places in the playlist.
    int from;
    int step;  // +1 next, -1 previous
    int to;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class FMPlayerMoveTest : public FMPlayerManagerTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(FMPlayerMoveTest, MovesThroughThePlaylistWithWrapAround) {
    const auto items = episodes("r-108");  // three episodes
    playToStart(items[static_cast<std::size_t>(GetParam().from)]);
    // Only the sign of step matters. moveToLastItem goes to the previous episode, not to the end
    // of the list: from place 1 it lands on 0, not on 2.
    if (GetParam().step > 0)
        manager().moveToNextItem();
    else
        manager().moveToLastItem();
    EXPECT_EQ(current(), *items[static_cast<std::size_t>(GetParam().to)].itemId);
    loop().runFor(1s);
    EXPECT_TRUE(manager().isplaying());
}

INSTANTIATE_TEST_SUITE_P(Moves, FMPlayerMoveTest,
                         ::testing::Values(MoveCase{"next from first", 0, 1, 1},
                                           MoveCase{"next from last", 2, 1, 0},
                                           MoveCase{"previous from first", 0, -1, 2},
                                           MoveCase{"previous from middle", 1, -1, 0}),
                         CaseName());

TEST_F(FMPlayerManagerTest, TheEndOfAnEpisodePlaysTheNextAndTheLastWrapsToTheFirst) {
    const auto items = episodes("r-108", 5);
    playToStart(items[1]);
    // Five seconds take the five-second second episode to its end, where the third becomes
    // current. The next second lets that one start, and five more wrap round to the first.
    loop().runFor(5s);
    EXPECT_EQ(current(), "r-108-3");
    loop().runFor(1s);
    EXPECT_TRUE(manager().isplaying());
    loop().runFor(5s);
    EXPECT_EQ(current(), "r-108-1");
    loop().runFor(1s);
    EXPECT_TRUE(manager().isplaying());
}

TEST_F(FMPlayerManagerTest, TheEndOfAOneEpisodePlaylistStops) {
    VLMFMItemInfo lone;
    lone.itemId = "solo";
    lone.radioId = "none";  // no playlist in the catalogue
    lone.urlLow = "http://127.0.0.1:1/solo.wav";
    plat::ClockAudioPlayer::setMedia(*lone.urlLow, media(4));
    playToStart(lone);
    EXPECT_TRUE(manager().isplaying());
    // One second longer than the episode, so its end has certainly passed.
    loop().runFor(5s);
    EXPECT_FALSE(manager().isplaying());
    EXPECT_FALSE(manager().readyToPlay());
    // After the end the player is no longer ready, so playOrPause neither resumes nor loads the
    // item again; the unchanged count shows the latter.
    const int loads = stream().itemCount();
    manager().playOrPause();
    loop().runFor(2s);
    EXPECT_FALSE(manager().isplaying());
    EXPECT_EQ(stream().itemCount(), loads);
    // Next and previous find no playlist.
    manager().moveToNextItem();
    EXPECT_EQ(current(), "solo");
}

TEST_F(FMPlayerManagerTest, AnEpisodeWithoutAStreamBecomesCurrentAndStopsThePreviousOne) {
    auto items = episodes("r-101");
    playToStart(items[0]);
    ASSERT_TRUE(manager().isplaying());
    VLMFMItemInfo silent = items[1];
    silent.urlLow.reset();
    // Drops the announcement of the first episode's start, so that exactly one change to false
    // remains to be heard.
    heard.clear();
    manager().loadItemInfo(silent);
    EXPECT_EQ(current(), "r-101-2");
    EXPECT_FALSE(manager().isplaying());
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_EQ(stream().rate(), 0);
    // The time is compared with itself, not with zero: what matters is that the stopped stream no
    // longer moves it.
    const double at = manager().currentTime();
    loop().runFor(3s);
    EXPECT_EQ(manager().currentTime(), at);
}

// A stall goes unnoticed; a failure after the start is noticed (silence is not shown as playing).
TEST_F(FMPlayerManagerTest, AStallIsNotNoticedButAFailureAfterTheStartIs) {
    struct Case {
        const char* name;
        bool breaks;
        bool playingAfter;
    };
    auto items = episodes("r-108");
    for (const Case c : {Case{"stall", false, true}, Case{"failure", true, false}}) {
        SCOPED_TRACE(c.name);
        // Each case takes its own episode, because loading the one that is already current changes
        // nothing and the new media would not be used.
        const auto& item = items[c.breaks ? 1 : 0];
        auto stalling = media(60, 3.0);
        stalling.breaksAtStall = c.breaks;
        plat::ClockAudioPlayer::setMedia(*item.urlLow, stalling);
        playToStart(item);
        heard.clear();
        // Four seconds run past the stall at three. A plain stall leaves the manager playing with
        // nothing announced; a break there announces a single false.
        loop().runFor(4s);
        EXPECT_EQ(manager().isplaying(), c.playingAfter);
        EXPECT_EQ(manager().readyToPlay(), c.playingAfter);
        EXPECT_EQ(heard, c.playingAfter ? std::vector<bool>{} : std::vector<bool>{false});
        EXPECT_EQ(current(), *item.itemId);
    }

    // One that fails before it is ready only leaves the player loading.
    plat::ClockAudioPlayer::setMedia(*items[2].urlLow, media(180, std::nullopt, true));
    playToStart(items[2]);
    EXPECT_FALSE(manager().isplaying());
    EXPECT_FALSE(manager().readyToPlay());
}

TEST_F(FMPlayerManagerTest, SeeksOnlyWithinTheLoadedPart) {
    auto items = episodes("r-101");
    // Replaces the media set by episodes(), and must come before the load. With 300 seconds
    // loading over 100, the 40 seconds run below load about 0.4, or 120 seconds of sound.
    plat::ClockAudioPlayer::setMedia(*items[0].urlLow,
                                     media(300, std::nullopt, false, std::chrono::seconds(100)));
    manager().loadItemInfo(items[0]);
    loop().runFor(40s);
    ASSERT_NEAR(manager().cacheProgress(), 0.4, 0.011);
    // Asks for second 270, which is not loaded yet, so the seek ends at the edge of the loaded
    // part, rounded down to a whole second. The later 0.1 lies inside it and gives exactly 30.
    manager().moveTo(0.9);
    EXPECT_EQ(manager().currentTime(), std::floor(manager().cacheProgress() * 300));
    EXPECT_NEAR(stream().currentTime(), manager().currentTime(), 1e-9);
    manager().moveTo(0.1);
    EXPECT_EQ(manager().currentTime(), 30);
}

TEST_F(FMPlayerManagerTest, TwentyEpisodesLeaveOneTimeObserver) {
    const auto items = episodes("r-109");
    // From the second turn on, playToStart names the episode that moveToNextItem has just made
    // current, so it only gives it time to start. An observer left behind by any replaced item
    // would raise the final count above one.
    for (int i = 0; i < 20; ++i) {
        playToStart(items[static_cast<std::size_t>(i) % items.size()]);
        manager().moveToNextItem();
    }
    loop().runFor(1s);
    EXPECT_EQ(stream().periodicTimeObserverCount(), 1u);
}

TEST_F(FMPlayerManagerTest, KeepsTheNowPlayingInformationWhilePlaying) {
    const auto items = episodes("r-102");
    VLMFMRadioInfo radio;
    radio.name = "凯斯蒙特早茶时间";
    radio.userName = "茶楼陈叔";
    // Stored before the episode is loaded, since the artist and album title expected below come
    // from the radio's userName and name, not from the episode.
    VLMFmDataGetter::sharedInstance().updateRadioDicWithRadioId("r-102", radio, {});
    manager().loadItemInfo(items[0]);
    EXPECT_FALSE(manager().nowPlayingInfo());  // nothing while not playing
    loop().runFor(1s);
    ASSERT_TRUE(manager().nowPlayingInfo());
    auto info = *manager().nowPlayingInfo();
    EXPECT_EQ(info.title, "一盅两件");
    EXPECT_EQ(info.artist, "茶楼陈叔");
    EXPECT_EQ(info.albumTitle, "凯斯蒙特早茶时间");
    // Checked against the catalogue's duration, which is text, and not against the 180 seconds
    // given to the clock player.
    EXPECT_EQ(info.playbackDuration, std::atof(items[0].duration->c_str()));
    EXPECT_EQ(info.rating, 1.0);
    // The cover replaces the default artwork once downloaded.
    ASSERT_TRUE(loop().runUntil(
        [&] {
            // The width tells the downloaded cover from the default artwork. The information is
            // fetched anew on every turn, as the earlier copy would never change.
            const auto& art = manager().nowPlayingInfo()->artwork;
            return art && art->size().width == 240;
        },
        10s));

    // Pausing leaves the information as it was.
    loop().runFor(3s);
    manager().playOrPause();
    // Still zero after more than three seconds of play: the elapsed time is not refreshed by
    // playing or pausing, nor by the seek to 1% that follows.
    EXPECT_EQ(manager().nowPlayingInfo()->elapsedPlaybackTime, 0);
    manager().moveTo(0.01);
    EXPECT_EQ(manager().nowPlayingInfo()->elapsedPlaybackTime, 0);
}

TEST(FMPlayerConvertTime, FormatsMinutesAndSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Fractions are cut, not rounded, so 59.9 stays at 59 seconds. Minutes have at least two
    // digits and never turn into hours: 6000 seconds give 100 minutes.
    for (const Case& c :
         {Case{125.7, "02' 05\""}, Case{6000, "100' 00\""}, Case{59.9, "00' 59\""}, Case{0, "00' 00\""}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(VLMFMPlayerManager::convertTime(c.seconds), c.text);
    }
}

}  // namespace
