/*
 * Plays one audio address at a time through a playbin element and turns what GStreamer's threads
 * report into state changes and events on the main loop. Bus messages and clock ticks arrive on
 * foreign threads, are handed over with dispatchMain, and reach the player's state only through
 * weak references. An item starts paused and becomes ready with its first ASYNC_DONE; a play()
 * made earlier is remembered in the rate and acted on then. Each replacement raises a generation
 * number that makes late messages of the previous item harmless. While playing, a second clock
 * timer compares positions to find stalls.
 */
#include "platform/media/GstAudioPlayer.h"

#include <gst/gst.h>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "platform/core/LazyLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/RunLoop.h"
#include "platform/core/WeakSelf.h"

namespace plat {

namespace {

// playbin's flags: audio, software volume, and download to a file so the loaded part is known.
constexpr unsigned kPlayFlags = 0x2 | 0x10 | 0x80;

// While playing, the position is looked at this often; standing still this long with data still to
// come is a stall.
constexpr GstClockTime kWatchStep = 250 * GST_MSECOND;
// Counted from the last tick that saw the position move, so at 250 ms a step a stall is reported
// after about eight ticks without movement.
constexpr GstClockTime kStallAfter = 2 * GST_SECOND;

// GStreamer, opened when the first player is made rather than linked: it and what it pulls in were
// loaded at every launch for a player that most launches never make.
struct Gst final : LazySymbols {
    Gst() : LazySymbols("libgstreamer-1.0.so.0") {}
    // The header is used only for the type, through decltype; the symbol is looked up by name. A
    // further GStreamer function needs its own entry here, since calling it directly would make
    // the program link the library again.
    Function<decltype(&gst_bus_set_sync_handler)> bus_set_sync_handler{this, "gst_bus_set_sync_handler"};
    Function<decltype(&gst_clock_get_time)> clock_get_time{this, "gst_clock_get_time"};
    Function<decltype(&gst_clock_id_unref)> clock_id_unref{this, "gst_clock_id_unref"};
    Function<decltype(&gst_clock_id_unschedule)> clock_id_unschedule{this, "gst_clock_id_unschedule"};
    Function<decltype(&gst_clock_id_wait_async)> clock_id_wait_async{this, "gst_clock_id_wait_async"};
    Function<decltype(&gst_clock_new_periodic_id)> clock_new_periodic_id{this, "gst_clock_new_periodic_id"};
    Function<decltype(&gst_element_factory_find)> element_factory_find{this, "gst_element_factory_find"};
    Function<decltype(&gst_element_factory_make)> element_factory_make{this, "gst_element_factory_make"};
    Function<decltype(&gst_element_get_bus)> element_get_bus{this, "gst_element_get_bus"};
    Function<decltype(&gst_element_query)> element_query{this, "gst_element_query"};
    Function<decltype(&gst_element_query_duration)> element_query_duration{this,
                                                                           "gst_element_query_duration"};
    Function<decltype(&gst_element_query_position)> element_query_position{this,
                                                                           "gst_element_query_position"};
    Function<decltype(&gst_element_seek_simple)> element_seek_simple{this, "gst_element_seek_simple"};
    Function<decltype(&gst_element_set_state)> element_set_state{this, "gst_element_set_state"};
    Function<decltype(&gst_message_parse_error)> message_parse_error{this, "gst_message_parse_error"};
    Function<decltype(&gst_object_ref_sink)> object_ref_sink{this, "gst_object_ref_sink"};
    Function<decltype(&gst_object_unref)> object_unref{this, "gst_object_unref"};
    Function<decltype(&gst_parse_bin_from_description)> parse_bin_from_description{
        this, "gst_parse_bin_from_description"};
    Function<decltype(&gst_query_get_n_buffering_ranges)> query_get_n_buffering_ranges{
        this, "gst_query_get_n_buffering_ranges"};
    Function<decltype(&gst_query_new_buffering)> query_new_buffering{this, "gst_query_new_buffering"};
    Function<decltype(&gst_query_parse_nth_buffering_range)> query_parse_nth_buffering_range{
        this, "gst_query_parse_nth_buffering_range"};
    Function<decltype(&gst_system_clock_obtain)> system_clock_obtain{this, "gst_system_clock_obtain"};
    Function<decltype(&gst_mini_object_ref)> mini_object_ref{this, "gst_mini_object_ref"};
    Function<decltype(&gst_mini_object_unref)> mini_object_unref{this, "gst_mini_object_unref"};
    Function<decltype(&gst_init_check)> init_check{this, "gst_init_check"};

private:
    // gst_init_check reports a failure through its result and the error, where gst_init would end
    // the process.
    bool ready() override {
        GError* error = nullptr;
        const bool started = init_check(nullptr, nullptr, &error);
        if (error) {
            LOG_ERROR("GStreamer: {}", error->message);
            // GLib's own functions are called directly here and below; only GStreamer's go through
            // the table.
            g_error_free(error);
        }
        return started;
    }
};

// Null when GStreamer cannot be opened or started (logged once).
const Gst* gst() {
    static Gst library;
    return library.load() ? &library : nullptr;
}

// Only reached through a player whose GStreamer objects exist, so GStreamer is there.
const Gst& lib() {
    return *gst();
}

// GStreamer counts time in nanoseconds: 1500000000 becomes 1.5.
double seconds(gint64 nanos) {
    return static_cast<double>(nanos) / GST_SECOND;
}

using MessagePtr = std::shared_ptr<GstMessage>;

}  // namespace

// What the GStreamer threads may reach: the player's state through a weak reference, and the number
// of the current item, so that messages of a replaced item are dropped.
struct Bridge {
    std::weak_ptr<GstAudioPlayer::Impl> impl;
    // Atomic because the posting threads read it while the main thread raises it.
    std::atomic<unsigned> generation{0};
};

// Held by a shared_ptr so that queued main-loop work can take weak references to it and find out
// whether the player still exists.
struct GstAudioPlayer::Impl {
    // Set to null when the player is destroyed; a task that still holds this state then has nobody
    // to emit to.
    GstAudioPlayer* owner = nullptr;
    GstElement* playbin = nullptr;
    std::shared_ptr<Bridge> bridge = std::make_shared<Bridge>();
    AudioItemStatus status = AudioItemStatus::Unknown;
    std::optional<Error> error;
    std::optional<double> duration;
    // Kept apart from `duration`, which later duration messages overwrite: the end-of-stream check
    // needs the length that was first promised.
    std::optional<double> announced;  // the duration when the item became ready
    std::vector<TimeRange> ranges;
    // The rate asked for, 0 or 1, not what the pipeline is doing: it may be 1 while an item is
    // still loading.
    double rate = 0;
    struct Periodic {
        GstClockID id = nullptr;
        std::function<void(double)> call;
    };
    std::map<int, Periodic> periodic;
    int nextPeriodic = 0;
    GstClock* clock = nullptr;
    GstClockID watch = nullptr;
    // In seconds; -1 means that no position has been seen since the watch started.
    double watchedPosition = -1;
    GstClockTime movedAt = 0;
    // Where the last stall happened, until a seek or a new item clears it; play() goes back to it.
    std::optional<double> stalledAt;

    ~Impl() {
        stopWatch();
        for (auto& [key, entry] : periodic) {
            lib().clock_id_unschedule(entry.id);
            lib().clock_id_unref(entry.id);
        }
        if (playbin) {
            // An element must be in the NULL state before its last reference goes. This also ends
            // the streaming threads, so they post nothing while the handler is being removed.
            lib().element_set_state(playbin, GST_STATE_NULL);
            GstBus* bus = lib().element_get_bus(playbin);
            // Removing the handler makes the bus run deleteBridge, which frees the reference given
            // to it in the constructor.
            lib().bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            lib().object_unref(bus);
            lib().object_unref(playbin);
        }
        if (clock) lib().object_unref(clock);
    }

    void startWatch();

    // May be called with no watch running. A check that is already queued on the main loop still
    // arrives afterwards, and checkProgress ignores it because `watch` is null.
    void stopWatch() {
        if (!watch) return;
        lib().clock_id_unschedule(watch);
        lib().clock_id_unref(watch);
        watch = nullptr;
    }

    // Whether everything from `position` to the end is loaded, so that nothing is left to wait for.
    bool loadedToEnd(double position) {
        // Buffering ranges are asked for as shares of the whole, out of GST_FORMAT_PERCENT_MAX
        // (1000000). At 30 s of 120 s the share is 0.25 and `at` is 250000, so a range from 200000
        // to 1000000 counts as loaded to the end, while one from 0 to 900000 does not. With no
        // known duration the share is 0, and only a completely loaded stream qualifies.
        const double share = duration && *duration > 0 ? position / *duration : 0;
        const auto at = static_cast<gint64>(share * GST_FORMAT_PERCENT_MAX);
        bool loaded = false;
        GstQuery* query = lib().query_new_buffering(GST_FORMAT_PERCENT);
        if (lib().element_query(playbin, query)) {
            const guint count = lib().query_get_n_buffering_ranges(query);
            for (guint i = 0; i < count && !loaded; ++i) {
                gint64 start = 0, stop = 0;
                if (lib().query_parse_nth_buffering_range(query, i, &start, &stop))
                    loaded = start <= at && stop >= GST_FORMAT_PERCENT_MAX;
            }
        }
        lib().mini_object_unref(GST_MINI_OBJECT_CAST(query));
        return loaded;
    }

    // Download-mode buffering messages fall below 100 % during normal playback, so they say nothing
    // about a stall: the position standing still while the download waits does.
    void checkProgress() {
        if (!watch) return;
        // The watch ends itself here, so code that only sets the rate to 0 or fails the item need
        // not stop it.
        if (!owner || rate == 0 || status != AudioItemStatus::ReadyToPlay) {
            stopWatch();
            return;
        }
        const GstClockTime now = lib().clock_get_time(clock);
        gint64 nanos = 0;
        const bool known = lib().element_query_position(playbin, GST_FORMAT_TIME, &nanos);
        // Any difference counts as movement, also a step backwards after a seek.
        if (known && seconds(nanos) != watchedPosition) {
            watchedPosition = seconds(nanos);
            movedAt = now;
            return;
        }
        // The buffering query is made only once the position has stood still long enough. With
        // everything loaded there is no data to wait for, so standing still is no stall.
        if (now - movedAt < kStallAfter || loadedToEnd(watchedPosition)) return;
        LOG_WARN("audio player: the stream stalled at {:.1f} s", watchedPosition);
        stopWatch();
        // The rate and the stall position are set and the pipeline is paused before the event goes
        // out: a listener may call play() from within it, and these lines would undo that if they
        // came later.
        rate = 0;
        stalledAt = watchedPosition;
        lib().element_set_state(playbin, GST_STATE_PAUSED);
        owner->emit(AudioPlayerEvent::Stalled);
    }

    // The state is complete before the event, so a listener reads the failed status and its error.
    // Clearing the rate also means that a play() meant for this item does not start the next one.
    void fail(const std::string& reason) {
        status = AudioItemStatus::Failed;
        error = Error{kErrorDomain, 1, reason};
        rate = 0;
        if (owner) owner->emit(AudioPlayerEvent::StatusChanged);
    }

    // An unknown or zero length leaves the earlier value in place, so `duration` stays empty for a
    // stream that never reports one.
    void queryDuration() {
        gint64 nanos = 0;
        if (lib().element_query_duration(playbin, GST_FORMAT_TIME, &nanos) && nanos > 0)
            duration = seconds(nanos);
    }

    // Returns whether the ranges differ from those held, which callers use to emit only on a
    // change. Without a duration, shares cannot be turned into seconds and nothing is touched. A
    // failed query counts as nothing loaded and clears the ranges.
    bool updateRanges() {
        if (!duration) return false;
        std::vector<TimeRange> now;
        GstQuery* query = lib().query_new_buffering(GST_FORMAT_PERCENT);
        if (lib().element_query(playbin, query)) {
            const guint count = lib().query_get_n_buffering_ranges(query);
            for (guint i = 0; i < count; ++i) {
                gint64 start = 0, stop = 0;
                if (!lib().query_parse_nth_buffering_range(query, i, &start, &stop)) continue;
                // With a duration of 200 s, a range from 250000 to 500000 gives from = 50 and to =
                // 100, stored as start 50 and length 50.
                const double from = *duration * start / GST_FORMAT_PERCENT_MAX;
                const double to = *duration * stop / GST_FORMAT_PERCENT_MAX;
                if (to > from) now.push_back({from, to - from});
            }
        }
        lib().mini_object_unref(GST_MINI_OBJECT_CAST(query));
        if (now == ranges) return false;
        ranges = std::move(now);
        return true;
    }

    // Runs on the main loop, for messages of the current item only; onBusMessage has dropped the
    // others.
    void handle(GstMessage* message) {
        if (!owner) return;
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ASYNC_DONE:
                // Only the first ASYNC_DONE of an item announces it as ready. Later ones follow
                // seeks and other state changes, and can at most bring new ranges.
                if (status != AudioItemStatus::Unknown) {
                    if (updateRanges()) owner->emit(AudioPlayerEvent::LoadedRangesChanged);
                    return;
                }
                queryDuration();
                announced = duration;
                status = AudioItemStatus::ReadyToPlay;
                // Carries out a play() that came while the item was loading and could only record
                // the rate.
                if (rate > 0) {
                    lib().element_set_state(playbin, GST_STATE_PLAYING);
                    startWatch();
                }
                owner->emit(AudioPlayerEvent::StatusChanged);
                if (updateRanges()) owner->emit(AudioPlayerEvent::LoadedRangesChanged);
                return;
            case GST_MESSAGE_DURATION_CHANGED:
                queryDuration();
                return;
            case GST_MESSAGE_BUFFERING:
                // Before the item is ready its duration has not been read, so there is nothing to
                // convert shares with.
                if (status == AudioItemStatus::ReadyToPlay && updateRanges())
                    owner->emit(AudioPlayerEvent::LoadedRangesChanged);
                return;
            case GST_MESSAGE_EOS: {
                // A connection that closes early ends the stream like its end would; the position
                // tells them apart.
                gint64 nanos = 0;
                // The half second allows for a position that ends slightly short. With 180 s
                // announced, an end at 179.6 s is a normal one and an end at 175 s is a failure.
                // If no length was announced or the position cannot be read, the end is taken as
                // real.
                if (announced && lib().element_query_position(playbin, GST_FORMAT_TIME, &nanos) &&
                    seconds(nanos) + 0.5 < *announced) {
                    lib().element_set_state(playbin, GST_STATE_NULL);
                    fail("the stream ended early");
                    return;
                }
                // The watch is not stopped here: its next tick sees the rate at 0 and stops it.
                rate = 0;
                if (updateRanges()) owner->emit(AudioPlayerEvent::LoadedRangesChanged);
                owner->emit(AudioPlayerEvent::PlayedToEnd);
                return;
            }
            case GST_MESSAGE_ERROR: {
                if (status == AudioItemStatus::Failed) return;  // one failure per item is enough
                GError* gerror = nullptr;
                lib().message_parse_error(message, &gerror, nullptr);
                std::string reason = gerror ? gerror->message : "playback failed";
                if (gerror) g_error_free(gerror);
                LOG_WARN("audio player: {}", reason);
                lib().element_set_state(playbin, GST_STATE_NULL);
                fail(reason);
                return;
            }
            default:
                return;
        }
    }
};

namespace {

// Runs on whichever thread posted the message, often a streaming thread. It must not change the
// pipeline's state there, since going to NULL waits for those very threads, so the five kinds that
// matter are passed to the main loop. GST_BUS_DROP in both cases keeps messages from gathering in
// the bus's queue.
GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE:
        case GST_MESSAGE_DURATION_CHANGED:
        case GST_MESSAGE_BUFFERING:
        case GST_MESSAGE_EOS:
        case GST_MESSAGE_ERROR:
            break;
        default:
            return GST_BUS_DROP;
    }
    auto bridge = *static_cast<std::shared_ptr<Bridge>*>(data);
    // Read at posting time, not at handling time. A message posted under number 3 and handled
    // after replaceCurrentItem has raised it to 4 no longer matches and is dropped.
    const unsigned generation = bridge->generation.load();
    MessagePtr held(GST_MESSAGE_CAST(lib().mini_object_ref(GST_MINI_OBJECT_CAST(message))),
                    [](GstMessage* m) { lib().mini_object_unref(GST_MINI_OBJECT_CAST(m)); });
    std::weak_ptr<Bridge> weak = bridge;
    dispatchMain([weak, generation, held] {
        auto bridge = weak.lock();
        if (!bridge || bridge->generation.load() != generation) return;
        if (auto impl = bridge->impl.lock()) impl->handle(held.get());
    });
    return GST_BUS_DROP;
}

void deleteBridge(gpointer data) {
    delete static_cast<std::shared_ptr<Bridge>*>(data);
}

// Names the observer by key rather than by pointer, because its entry may be erased while a tick
// is on its way to the main loop.
struct Tick {
    std::weak_ptr<GstAudioPlayer::Impl> impl;
    int key;
};

// Called on the clock's thread. The system clock runs on while playback is paused or loading, so
// the rate and status are checked on the main loop before the observer is called.
gboolean onTick(GstClock*, GstClockTime, GstClockID, gpointer data) {
    const Tick tick = *static_cast<Tick*>(data);
    dispatchMain([tick] {
        auto impl = tick.impl.lock();
        if (!impl || impl->rate == 0 || impl->status != AudioItemStatus::ReadyToPlay) return;
        auto it = impl->periodic.find(tick.key);
        if (it == impl->periodic.end()) return;
        // Copied because the observer may cancel its own subscription, which erases the entry and
        // would destroy the function while it runs.
        auto call = it->second.call;
        gint64 nanos = 0;
        lib().element_query_position(impl->playbin, GST_FORMAT_TIME, &nanos);
        call(seconds(nanos));
    });
    return TRUE;
}

void deleteTick(gpointer data) {
    delete static_cast<Tick*>(data);
}

gboolean onWatch(GstClock*, GstClockTime, GstClockID, gpointer data) {
    std::weak_ptr<GstAudioPlayer::Impl> weak = *static_cast<std::weak_ptr<GstAudioPlayer::Impl>*>(data);
    dispatchMain(bindWeak(std::move(weak), &GstAudioPlayer::Impl::checkProgress));
    return TRUE;
}

void deleteWatch(gpointer data) {
    delete static_cast<std::weak_ptr<GstAudioPlayer::Impl>*>(data);
}

}  // namespace

// Does nothing if a watch is already running, so repeated play() calls do not add timers.
void GstAudioPlayer::Impl::startWatch() {
    if (watch || !clock) return;
    // No real position equals -1, so the first tick counts as movement and a stall needs the full
    // two seconds after it.
    watchedPosition = -1;
    movedAt = lib().clock_get_time(clock);
    watch = lib().clock_new_periodic_id(clock, movedAt + kWatchStep, kWatchStep);
    auto self = bridge->impl;
    // The clock entry owns this weak reference and frees it through deleteWatch. A strong one
    // would keep the state alive through a timer that only the state's own destructor or stopWatch
    // ends.
    lib().clock_id_wait_async(watch, onWatch, new std::weak_ptr<Impl>(self), deleteWatch);
}

// Looks up only the factory, without making an element; the lookup returns a reference that has to
// be released.
bool GstAudioPlayer::available() {
    if (!gst()) return false;
    GstElementFactory* factory = lib().element_factory_find("playbin");
    if (!factory) return false;
    lib().object_unref(factory);
    return true;
}

GstAudioPlayer::GstAudioPlayer(const std::string& sinkDescription) : impl_(std::make_shared<Impl>()) {
    impl_->owner = this;
    // Can only be set once the shared_ptr exists, and must be set before the bus handler below is
    // installed, as its messages reach the state through it.
    impl_->bridge->impl = impl_;
    if (!gst()) return;
    impl_->playbin = lib().element_factory_make("playbin", nullptr);
    // Leaving early is allowed: with no playbin the status never becomes ready, and
    // replaceCurrentItem fails each item.
    if (!impl_->playbin) return;
    // A new element has a floating reference; sinking it makes it this object's own, matched by
    // the unref in ~Impl.
    lib().object_ref_sink(impl_->playbin);
    g_object_set(impl_->playbin, "flags", kPlayFlags, nullptr);
    GError* error = nullptr;
    // TRUE gives the bin ghost pads for its unlinked ends, without which playbin could not connect
    // to it.
    GstElement* sink = lib().parse_bin_from_description(sinkDescription.c_str(), TRUE, &error);
    if (error) {
        LOG_WARN("audio sink \"{}\": {}", sinkDescription, error->message);
        g_error_free(error);
    }
    // Without a usable sink, playbin falls back to the one it picks itself.
    if (sink) g_object_set(impl_->playbin, "audio-sink", sink, nullptr);
    GstBus* bus = lib().element_get_bus(impl_->playbin);
    lib().bus_set_sync_handler(bus, onBusMessage, new std::shared_ptr<Bridge>(impl_->bridge), deleteBridge);
    lib().object_unref(bus);
    impl_->clock = lib().system_clock_obtain();
}

GstAudioPlayer::~GstAudioPlayer() {
    // Comes first because a main-loop task may hold the state at this moment, for instance when an
    // observer destroys the player; the state then outlives this call by a little.
    impl_->owner = nullptr;
    impl_.reset();
}

// The rate is kept, so replacing an item during playback starts the new one as soon as it is
// ready. Failures found here are emitted before the call returns.
void GstAudioPlayer::replaceCurrentItem(const std::string& url) {
    ASSERT_MAIN_THREAD();
    auto& d = *impl_;
    d.status = AudioItemStatus::Unknown;
    d.error.reset();
    d.duration.reset();
    d.announced.reset();
    d.ranges.clear();
    d.stopWatch();
    d.stalledAt.reset();
    if (!d.playbin) {
        d.fail("GStreamer's playbin is not available");
        return;
    }
    // Once the state is NULL no thread of the old item posts any more; what it posted carries the old number.
    lib().element_set_state(d.playbin, GST_STATE_NULL);
    // Raised between stopping the old item and starting the new one, so that each message carries
    // the number of the item it came from.
    ++d.bridge->generation;
    g_object_set(d.playbin, "uri", url.c_str(), nullptr);
    if (lib().element_set_state(d.playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        lib().element_set_state(d.playbin, GST_STATE_NULL);
        // The failed start may have posted an error message as well; the new number drops it, so
        // the item fails once, with the reason given here.
        ++d.bridge->generation;
        d.fail("the address cannot be played: " + url);
    }
}

void GstAudioPlayer::play() {
    ASSERT_MAIN_THREAD();
    // Recorded even when the item is not ready yet; handle() starts the pipeline later.
    impl_->rate = 1;
    if (impl_->status == AudioItemStatus::ReadyToPlay) {
        // The pipeline's clock ran on while the data were missing; a seek starts it again from the
        // stall, so that what arrived since is played rather than dropped as late.
        if (auto at = std::exchange(impl_->stalledAt, std::nullopt)) seek(*at);
        lib().element_set_state(impl_->playbin, GST_STATE_PLAYING);
        impl_->startWatch();
    }
}

void GstAudioPlayer::pause() {
    ASSERT_MAIN_THREAD();
    // `stalledAt` stays set, so a play() after a stall and a pause still resumes from the stall.
    impl_->rate = 0;
    impl_->stopWatch();
    if (impl_->status == AudioItemStatus::ReadyToPlay)
        lib().element_set_state(impl_->playbin, GST_STATE_PAUSED);
}

double GstAudioPlayer::rate() const {
    return impl_->rate;
}

void GstAudioPlayer::seek(double to) {
    ASSERT_MAIN_THREAD();
    // A seek before the item is ready is dropped, not kept for later.
    if (impl_->status != AudioItemStatus::ReadyToPlay) return;
    // An explicit target replaces the stall position; otherwise the next play() would jump back to
    // it.
    impl_->stalledAt.reset();
    // Negative targets become 0, and 1.5 becomes 1500000000 ns. The flush discards what is already
    // queued, and the ASYNC_DONE that follows refreshes the loaded ranges.
    lib().element_seek_simple(impl_->playbin, GST_FORMAT_TIME,
                              static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                              static_cast<gint64>(std::max(0.0, to) * GST_SECOND));
}

AudioItemStatus GstAudioPlayer::status() const {
    return impl_->status;
}

std::optional<Error> GstAudioPlayer::error() const {
    return impl_->error;
}

std::optional<double> GstAudioPlayer::duration() const {
    return impl_->duration;
}

double GstAudioPlayer::currentTime() const {
    gint64 nanos = 0;
    // The status is tested first, so the pipeline is not queried unless an item is ready; in other
    // states the time is 0.
    if (impl_->status != AudioItemStatus::ReadyToPlay ||
        !lib().element_query_position(impl_->playbin, GST_FORMAT_TIME, &nanos))
        return 0;
    return seconds(nanos);
}

std::vector<TimeRange> GstAudioPlayer::loadedTimeRanges() const {
    // A change first noticed here goes to the caller without an event, and the next message finds
    // nothing new to announce.
    if (impl_->status == AudioItemStatus::ReadyToPlay) impl_->updateRanges();
    return impl_->ranges;
}

Subscription GstAudioPlayer::addPeriodicTimeObserver(Seconds interval, std::function<void(double)> observer) {
    ASSERT_MAIN_THREAD();
    auto& d = *impl_;
    // Keys are not reused within a player, so a late tick of a cancelled observer cannot reach a
    // newer one.
    const int key = d.nextPeriodic++;
    Impl::Periodic entry;
    entry.call = std::move(observer);
    // Without a clock the observer is still registered and counted, but is not called.
    if (d.clock) {
        // An interval of 0.5 s gives a step of 500000000 ns, and the first tick comes one step
        // from now. The interval has to be above zero, as GStreamer refuses a periodic entry of 0.
        const auto step = static_cast<GstClockTime>(std::chrono::duration_cast<Nanos>(interval).count());
        entry.id = lib().clock_new_periodic_id(d.clock, lib().clock_get_time(d.clock) + step, step);
        lib().clock_id_wait_async(entry.id, onTick, new Tick{impl_, key}, deleteTick);
    }
    // Storing the entry after starting the timer loses no tick: ticks look it up on the main loop,
    // which is busy with this call until it returns.
    d.periodic[key] = std::move(entry);
    std::weak_ptr<Impl> weak = impl_;
    // Holds the state weakly, so the subscription may outlive the player, and ending it then does
    // nothing.
    return Subscription([weak, key] {
        auto impl = weak.lock();
        if (!impl) return;
        auto it = impl->periodic.find(key);
        if (it == impl->periodic.end()) return;
        if (it->second.id) {
            lib().clock_id_unschedule(it->second.id);
            lib().clock_id_unref(it->second.id);
        }
        impl->periodic.erase(it);
    });
}

std::size_t GstAudioPlayer::periodicTimeObserverCount() const {
    return impl_->periodic.size();
}

}  // namespace plat
