// The GStreamer player against the simulator's generated streams, in real time, into a fake sink that
// keeps real-time pacing. Streams are a few seconds long; the tests wait on what the player reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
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
    long count(AudioPlayerEvent event) const { return std::count(events.begin(), events.end(), event); }
    // The events without the loaded ranges' growth, whose number depends on the download's pace.
    std::vector<AudioPlayerEvent> milestones() const {
        std::vector<AudioPlayerEvent> kept;
        std::copy_if(events.begin(), events.end(), std::back_inserter(kept),
                     [](AudioPlayerEvent e) { return e != AudioPlayerEvent::LoadedRangesChanged; });
        return kept;
    }
    // Until the position stands still: two readings a turn of the loop apart agree, which a playing
    // pipeline's clock never gives.
    bool waitUntilStill() {
        double last = -1;
        return waitFor([&] {
            const double now = player->currentTime();
            return std::exchange(last, now) == now;
        });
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
    // Ready first, the end last, and no stall on the way.
    EXPECT_EQ(milestones(), (std::vector{AudioPlayerEvent::StatusChanged, AudioPlayerEvent::PlayedToEnd}));
}

TEST_F(GstAudioPlayerTest, PausesSeeksAndStopsReportingWhenTheObserverEnds) {
    player->replaceCurrentItem(stream("tone-6.wav"));
    ASSERT_TRUE(waitFor([&] { return player->status() == AudioItemStatus::ReadyToPlay; }));
    int ticks = 0;
    double lastTick = 0;
    auto observation = player->addPeriodicTimeObserver(200ms, [&](double t) {
        ++ticks;
        lastTick = t;
    });
    EXPECT_EQ(player->periodicTimeObserverCount(), 1u);
    player->play();
    ASSERT_TRUE(waitFor([&] { return ticks >= 2 && lastTick > 0; }));
    const double playedBeforePause = lastTick;
    player->pause();
    ASSERT_TRUE(waitUntilStill());
    const double pausedAt = player->currentTime();
    const int ticksWhenPaused = ticks;
    // Still where it was paused: past what was played, not back at the start nor at the end of its six
    // seconds. How far past depends on how soon the pause took, which a loaded machine stretches.
    EXPECT_GE(pausedAt, playedBeforePause - 0.01);
    EXPECT_LT(pausedAt, 3.0);

    // A seek while paused moves the position and stays paused there.
    player->seek(4.0);
    ASSERT_TRUE(waitFor([&] { return player->currentTime() >= 3.9; }, 5s));
    ASSERT_TRUE(waitUntilStill());
    EXPECT_NEAR(player->currentTime(), 4.0, 0.1);
    EXPECT_EQ(ticks, ticksWhenPaused);
    observation.reset();
    EXPECT_EQ(player->periodicTimeObserverCount(), 0u);
    player->play();
    ASSERT_TRUE(waitFor([&] { return saw(AudioPlayerEvent::PlayedToEnd); }));
    EXPECT_EQ(ticks, ticksWhenPaused);
    EXPECT_FALSE(saw(AudioPlayerEvent::Stalled));
}

struct FaultCase {
    const char* name;
    const char* file;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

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
    EXPECT_EQ(milestones(), (std::vector{AudioPlayerEvent::StatusChanged, AudioPlayerEvent::PlayedToEnd}));
}

// The first third of four seconds arrives, the rest waits for the test. Playback runs out of data,
// stops and says so once; with the data in, it goes on from where it stopped, in real time, to the end.
TEST_F(GstAudioPlayerTest, AStreamThatRunsOutOfDataStallsOnceAndPlaysOnWhenStartedAgain) {
    std::vector<double> times;
    auto observation = player->addPeriodicTimeObserver(250ms, [&](double t) { times.push_back(t); });
    player->replaceCurrentItem(stream("held-4.wav"));
    player->play();
    ASSERT_TRUE(waitFor([&] { return saw(AudioPlayerEvent::Stalled); }));
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(player->status(), AudioItemStatus::ReadyToPlay);
    const double stalledAt = player->currentTime();
    EXPECT_NEAR(stalledAt, 4.0 / 3, 0.25);
    ASSERT_GE(times.size(), 3u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));

    // Stopped: neither times nor a second report until it is started again.
    const std::size_t timesAtStall = times.size();
    sim().releaseWaits();
    ASSERT_TRUE(waitFor([&] {
        const auto ranges = player->loadedTimeRanges();
        return !ranges.empty() && ranges.front().start + ranges.front().duration > 3.9;
    }));
    EXPECT_EQ(times.size(), timesAtStall);
    EXPECT_EQ(count(AudioPlayerEvent::Stalled), 1);
    player->play();
    ASSERT_TRUE(waitFor([&] { return saw(AudioPlayerEvent::PlayedToEnd); }));
    // Played on from the stall, not jumped to the end as if the time waited for had been played.
    const auto after = std::count_if(times.begin() + static_cast<long>(timesAtStall), times.end(),
                                     [&](double t) { return t > stalledAt + 0.1 && t < 3.9; });
    EXPECT_GE(after, 4);
    EXPECT_EQ(milestones(), (std::vector{AudioPlayerEvent::StatusChanged, AudioPlayerEvent::Stalled,
                                         AudioPlayerEvent::PlayedToEnd}));
}

TEST_F(GstAudioPlayerTest, AReplacedItemIsHeardNoMore) {
    player->replaceCurrentItem(stream("broken.wav"));
    player->replaceCurrentItem(stream("tone-2.wav"));
    ASSERT_TRUE(waitFor([&] { return player->status() != AudioItemStatus::Unknown; }));
    EXPECT_EQ(player->status(), AudioItemStatus::ReadyToPlay);
    // Played through, the new item hears nothing of the old one's failure.
    player->play();
    ASSERT_TRUE(waitFor([&] { return saw(AudioPlayerEvent::PlayedToEnd); }));
    EXPECT_EQ(player->status(), AudioItemStatus::ReadyToPlay);
    EXPECT_FALSE(player->error());
    EXPECT_EQ(milestones(), (std::vector{AudioPlayerEvent::StatusChanged, AudioPlayerEvent::PlayedToEnd}));
}

}  // namespace
