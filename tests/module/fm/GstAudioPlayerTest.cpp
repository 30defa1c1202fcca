// The GStreamer player against the simulator's generated streams, in real time, into a fake sink that
// keeps real-time pacing. Streams are a few seconds long; the tests wait on what the player reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/media/GstAudioPlayer.h"
#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"

namespace {

using namespace vtest;
using plat::AudioItemStatus;
using plat::AudioPlayerEvent;

class GstAudioPlayerTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        if (!plat::GstAudioPlayer::available()) GTEST_SKIP() << "GStreamer's playbin is not installed";
        player = std::make_unique<plat::GstAudioPlayer>("fakesink sync=true");
        player->setEventHandler([this](AudioPlayerEvent event) { events.push_back(event); });
    }
    void TearDown() override {
        player.reset();
        SimFixture::TearDown();
    }

    std::string stream(const std::string& name) {
        return "http://127.0.0.1:" + std::to_string(sim().httpPort()) + "/fm/audio/" + name;
    }
    bool waitFor(const std::function<bool()>& predicate, plat::Seconds guard = 15s) {
        return loop().runUntil(predicate, guard);
    }
    bool saw(AudioPlayerEvent event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    std::unique_ptr<plat::GstAudioPlayer> player;
    std::vector<AudioPlayerEvent> events;
};

TEST_F(GstAudioPlayerTest, PlaysAStreamToItsEndWithTimesAndLoadedRanges) {
    player->replaceCurrentItem(stream("tone-3.wav"));
    EXPECT_EQ(player->status(), AudioItemStatus::Unknown);
    ASSERT_TRUE(waitFor([&] { return player->status() != AudioItemStatus::Unknown; }));
    ASSERT_EQ(player->status(), AudioItemStatus::ReadyToPlay) << player->error()->localizedFailureReason;
    ASSERT_TRUE(player->duration());
    EXPECT_NEAR(*player->duration(), 3.0, 0.05);

    std::vector<double> times;
    auto observation = player->addPeriodicTimeObserver(500ms, [&](double t) { times.push_back(t); });
    player->play();
    ASSERT_TRUE(waitFor([&] { return saw(AudioPlayerEvent::PlayedToEnd); }));
    // Times advance in real time while playing, in order.
    ASSERT_GE(times.size(), 3u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_GT(times.back(), 1.5);
    EXPECT_EQ(player->rate(), 0);
    // The whole file was loaded by the end.
    const auto ranges = player->loadedTimeRanges();
    ASSERT_FALSE(ranges.empty());
    EXPECT_NEAR(ranges.front().start + ranges.front().duration, 3.0, 0.1);
    // Ready first, the end last.
    EXPECT_EQ(events.front(), AudioPlayerEvent::StatusChanged);
    EXPECT_EQ(events.back(), AudioPlayerEvent::PlayedToEnd);
}

TEST_F(GstAudioPlayerTest, PausesSeeksAndStopsReportingWhenTheObserverEnds) {
    player->replaceCurrentItem(stream("tone-6.wav"));
    ASSERT_TRUE(waitFor([&] { return player->status() == AudioItemStatus::ReadyToPlay; }));
    int ticks = 0;
    auto observation = player->addPeriodicTimeObserver(200ms, [&](double) { ++ticks; });
    EXPECT_EQ(player->periodicTimeObserverCount(), 1u);
    player->play();
    ASSERT_TRUE(waitFor([&] { return ticks >= 2; }));
    player->pause();
    loop().runUntil([] { return false; }, 300ms);
    const double pausedAt = player->currentTime();
    const int ticksWhenPaused = ticks;
    loop().runUntil([] { return false; }, 500ms);
    EXPECT_EQ(ticks, ticksWhenPaused);
    EXPECT_NEAR(player->currentTime(), pausedAt, 0.05);

    player->seek(4.0);
    ASSERT_TRUE(waitFor([&] { return player->currentTime() >= 3.9; }, 5s));
    EXPECT_LT(player->currentTime(), 4.5);
    observation.reset();
    EXPECT_EQ(player->periodicTimeObserverCount(), 0u);
    player->play();
    ASSERT_TRUE(waitFor([&] { return saw(AudioPlayerEvent::PlayedToEnd); }));
    EXPECT_EQ(ticks, ticksWhenPaused);
}

struct FaultCase {
    const char* name;
    const char* file;
};

class GstAudioPlayerFaultTest : public GstAudioPlayerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(GstAudioPlayerFaultTest, AFaultyStreamFailsWithAReason) {
    player->replaceCurrentItem(stream(GetParam().file));
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->status() == AudioItemStatus::Failed; }));
    ASSERT_TRUE(player->error());
    EXPECT_FALSE(player->error()->localizedFailureReason.empty());
    EXPECT_EQ(player->rate(), 0);
    EXPECT_FALSE(saw(AudioPlayerEvent::PlayedToEnd));
    EXPECT_EQ(events, std::vector<AudioPlayerEvent>{AudioPlayerEvent::StatusChanged});
}

INSTANTIATE_TEST_SUITE_P(Faults, GstAudioPlayerFaultTest,
                         ::testing::Values(FaultCase{"not audio", "broken.wav"},
                                           FaultCase{"missing", "missing.wav"}),
                         vtest::CaseName());

// The connection closes after a quarter of the announced eight seconds; the whole answer arrives before
// playback starts, so the item is as long as its data and ends there.
TEST_F(GstAudioPlayerTest, AStreamCutOffMidwayEndsWhereItsDataEnd) {
    player->replaceCurrentItem(stream("cut-8.wav"));
    player->play();
    ASSERT_TRUE(waitFor([&] { return saw(AudioPlayerEvent::PlayedToEnd); }));
    EXPECT_NEAR(player->currentTime(), 2.0, 0.1);
    EXPECT_EQ(events.front(), AudioPlayerEvent::StatusChanged);
    EXPECT_EQ(events.back(), AudioPlayerEvent::PlayedToEnd);
}

TEST_F(GstAudioPlayerTest, AReplacedItemIsHeardNoMore) {
    player->replaceCurrentItem(stream("broken.wav"));
    player->replaceCurrentItem(stream("tone-2.wav"));
    ASSERT_TRUE(waitFor([&] { return player->status() != AudioItemStatus::Unknown; }));
    EXPECT_EQ(player->status(), AudioItemStatus::ReadyToPlay);
    loop().runUntil([] { return false; }, 300ms);
    EXPECT_EQ(player->status(), AudioItemStatus::ReadyToPlay);
    EXPECT_FALSE(player->error());
}

}  // namespace
