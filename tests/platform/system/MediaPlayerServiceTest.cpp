/*
 * Drives the media player service from outside, as a desktop's media controls would, over MPRIS on
 * a private session bus. State set on the service is read back as D-Bus properties, and method
 * calls made by the client come out as remote control events at the application's delegate.
 * Publishing and events complete through the loop, so the tests wait on conditions and not on
 * return values. The service is a shared instance, which is why the fixture stops it after each
 * test, while its bus is still running. A last test leaves the bus out altogether.
 */
#include "platform/system/MediaPlayerService.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "tests/support/PlatformFixture.h"
#include "tests/support/PrivateSessionBus.h"

namespace vtest {
namespace {

constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";

// Collects remote control events. The list only grows, so its size before a call serves as the
// index of the event that call causes.
class RecordingDelegate : public plat::ApplicationDelegate {
public:
    bool didFinishLaunchingWithOptions(plat::Application&, const plat::Json&) override { return true; }
    void remoteControlReceivedWithEvent(const plat::RemoteControlEvent& event) override {
        events.push_back(event);
    }
    std::vector<plat::RemoteControlEvent> events;
};

class MediaPlayerServiceTest : public PlatformFixture {
protected:
    // The bus must be up before its client connection can be fetched. The base fixture goes first,
    // and the delegate is set before any test can start the service.
    void SetUp() override {
        PlatformFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(bus_.start());
        client_ = bus_.client();
        plat::Application::sharedApplication().setDelegate(delegate_);
    }

    // Reverse order of SetUp: the service lets go of the bus before the bus goes away, and the
    // base fixture is last.
    void TearDown() override {
        service().stop();
        bus_.stop();
        PlatformFixture::TearDown();
    }

    plat::MediaPlayerService& service() { return plat::MediaPlayerService::shared(); }

    // start() does not publish at once; the service counts as published only after the loop has
    // run for a while.
    void publish() {
        service().start();
        ASSERT_TRUE(loop().runUntil([&] { return service().isPublished(); }, 10s));
    }

    Variant call(const char* interface, const char* method, GVariant* parameters = nullptr) {
        return bus_.call(plat::MediaPlayerService::busName(), kPath, interface, method, parameters);
    }

    Variant property(const char* interface, const char* name) {
        return bus_.property(plat::MediaPlayerService::busName(), kPath, interface, name);
    }

    // The "&s" format lends a pointer into the dictionary, so the text is copied before it is
    // returned. A missing key and a value that is not a string both give nullopt.
    static std::optional<std::string> text(GVariant* dict, const char* key) {
        const gchar* value = nullptr;
        if (!g_variant_lookup(dict, key, "&s", &value)) return std::nullopt;
        return std::string(value);
    }

    // Takes the number of events before the call and waits for one more: with seen = 2 it waits
    // for a third event and returns events[2]. Gives nullopt after 10 s.
    std::optional<plat::RemoteControlEvent> nextEvent(std::size_t seen) {
        if (!loop().runUntil([&] { return delegate_->events.size() > seen; }, 10s)) return std::nullopt;
        return delegate_->events[seen];
    }

    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
    PrivateSessionBus bus_;
    GDBusConnection* client_ = nullptr;
};

// The state is set before publishing, so this also shows that values given to an unpublished
// service are there once it appears.
TEST_F(MediaPlayerServiceTest, PublishesWhatPlaysAndTurnsControlsIntoRemoteControlEvents) {
    service().setMetadata(plat::MediaMetadata{"ep 7/2", "第七期 城市夜话", "Kessmont FM", "凯斯蒙特之声",
                                              "http://127.0.0.1/covers/7.jpg", plat::Seconds(125.5)});
    service().setPlaybackStatus(plat::MediaPlaybackStatus::Playing);
    service().setPosition(plat::Seconds(42));
    publish();

    // rfind with start position 0 is a prefix test: MPRIS players are found by this beginning of
    // their bus name.
    EXPECT_EQ(plat::MediaPlayerService::busName().rfind("org.mpris.MediaPlayer2.", 0), 0u);
    auto metadata = property(kPlayer, "Metadata");
    ASSERT_TRUE(metadata);
    EXPECT_EQ(text(metadata.get(), "xesam:title"), "第七期 城市夜话");
    EXPECT_EQ(text(metadata.get(), "xesam:album"), "凯斯蒙特之声");
    EXPECT_EQ(text(metadata.get(), "mpris:artUrl"), "http://127.0.0.1/covers/7.jpg");
    const gchar* track = nullptr;
    ASSERT_TRUE(g_variant_lookup(metadata.get(), "mpris:trackid", "&o", &track));
    // An object path element allows only letters, digits and underscores, so other bytes become an
    // underscore and their hex code: in "ep 7/2" the space turns into _20 and the slash into _2F,
    // giving ep_207_2F2.
    EXPECT_STREQ(track, "/org/mpris/MediaPlayer2/Track/ep_207_2F2");
    gint64 length = 0;
    ASSERT_TRUE(g_variant_lookup(metadata.get(), "mpris:length", "x", &length));
    // MPRIS counts in microseconds: 125.5 s is 125,500,000.
    EXPECT_EQ(length, 125'500'000);
    const gchar** artists = nullptr;
    // This format allocates the array but borrows the strings from the metadata, so g_free on the
    // array alone is right and metadata must outlive the checks.
    ASSERT_TRUE(g_variant_lookup(metadata.get(), "xesam:artist", "^a&s", &artists));
    ASSERT_NE(artists, nullptr);
    EXPECT_STREQ(artists[0], "Kessmont FM");
    EXPECT_EQ(artists[1], nullptr);
    g_free(artists);

    EXPECT_STREQ(g_variant_get_string(property(kPlayer, "PlaybackStatus").get(), nullptr), "Playing");
    EXPECT_EQ(g_variant_get_int64(property(kPlayer, "Position").get()), 42'000'000);
    for (const char* can : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanControl"})
        EXPECT_TRUE(g_variant_get_boolean(property(kPlayer, can).get())) << can;
    EXPECT_FALSE(g_variant_get_boolean(property(kPlayer, "CanSeek").get()));
    // The presence of the player's name is checked, not its wording.
    EXPECT_TRUE(property("org.mpris.MediaPlayer2", "Identity"));

    // PlayPause follows the status shown: the delegate knows play and pause, not a toggle.
    struct Case {
        const char* method;
        plat::MediaPlaybackStatus status;
        int subtype;
    } cases[] = {
        {"Pause", plat::MediaPlaybackStatus::Playing, 101},
        {"Play", plat::MediaPlaybackStatus::Paused, 100},
        {"Next", plat::MediaPlaybackStatus::Playing, 104},
        {"Previous", plat::MediaPlaybackStatus::Playing, 105},
        {"PlayPause", plat::MediaPlaybackStatus::Playing, 101},
        {"PlayPause", plat::MediaPlaybackStatus::Paused, 100},
    };
    for (const auto& c : cases) {
        // Set anew for each case because PlayPause depends on it: while Playing it must arrive as
        // 101, the same as Pause, and while Paused as 100, the same as Play.
        service().setPlaybackStatus(c.status);
        // Counted before the call, since the event may arrive while the call is still waiting for
        // its reply.
        const std::size_t seen = delegate_->events.size();
        ASSERT_TRUE(call(kPlayer, c.method)) << c.method;
        const auto event = nextEvent(seen);
        ASSERT_TRUE(event) << c.method;
        EXPECT_EQ(event->type, 2) << c.method;
        EXPECT_EQ(event->subtype, c.subtype) << c.method;
    }
    // Seeking is not offered: it reaches nobody.
    ASSERT_TRUE(call(kPlayer, "Seek", g_variant_new("(x)", gint64{5'000'000})));
    loop().runPending();
    // One event for each of the six cases and none for Seek.
    EXPECT_EQ(delegate_->events.size(), std::size(cases));
}

TEST_F(MediaPlayerServiceTest, ChangesAreAnnouncedAndReadBack) {
    publish();
    // With nothing set the service still answers: stopped, not playable, and with the path MPRIS
    // reserves for "no track".
    EXPECT_STREQ(g_variant_get_string(property(kPlayer, "PlaybackStatus").get(), nullptr), "Stopped");
    EXPECT_FALSE(g_variant_get_boolean(property(kPlayer, "CanPlay").get()));
    const gchar* track = nullptr;
    const auto before = property(kPlayer, "Metadata");  // the looked-up path is borrowed from it
    ASSERT_TRUE(g_variant_lookup(before.get(), "mpris:trackid", "&o", &track));
    EXPECT_STREQ(track, "/org/mpris/MediaPlayer2/TrackList/NoTrack");

    std::vector<std::string> announced;
    // The list is handed over as user data because the callback is a plain C function and cannot
    // capture. It has to live until the subscription is cancelled.
    const guint subscription = g_dbus_connection_signal_subscribe(
        client_, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", kPath, kPlayer,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           gpointer data) {
            // PropertiesChanged carries the interface name, the changed properties and the
            // invalidated names; child 1 is the dictionary of changes. It comes as a new reference
            // and is released below.
            GVariant* changed = g_variant_get_child_value(parameters, 1);
            GVariantIter iter;
            g_variant_iter_init(&iter, changed);
            const gchar* key = nullptr;
            GVariant* value = nullptr;
            // The key is borrowed from the message, but each value is a new reference that has to
            // be released on every turn.
            while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
                static_cast<std::vector<std::string>*>(data)->push_back(key);
                g_variant_unref(value);
            }
            g_variant_unref(changed);
        },
        &announced, nullptr);
    // The bus routes the signals only once it holds the subscription's match rule, which the client
    // sends without waiting: a call to the bus after it returns once the rule is in place.
    ASSERT_TRUE(bus_.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
    // Bytes that are not UTF-8 must not break the message.
    service().setMetadata(plat::MediaMetadata{"2", "bad \xff title", "", "", "", std::nullopt});
    service().setPlaybackStatus(plat::MediaPlaybackStatus::Paused);
    service().setPosition(plat::Seconds(3));
    // The signals come on this thread's GLib context.
    ASSERT_TRUE(loop().runUntil(
        [&] {
            // Drains what is ready without blocking, so the surrounding loop keeps control of the
            // time limit.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            return std::find(announced.begin(), announced.end(), "PlaybackStatus") != announced.end();
        },
        10s));
    EXPECT_NE(std::find(announced.begin(), announced.end(), "Metadata"), announced.end());
    // MPRIS does not announce Position, which would change all the time; clients read it when they
    // need it, as the check further down does.
    EXPECT_EQ(std::find(announced.begin(), announced.end(), "Position"), announced.end());
    g_dbus_connection_signal_unsubscribe(client_, subscription);

    auto metadata = property(kPlayer, "Metadata");
    ASSERT_TRUE(metadata);
    const auto title = text(metadata.get(), "xesam:title");
    ASSERT_TRUE(title);
    EXPECT_TRUE(g_utf8_validate(title->c_str(), -1, nullptr));
    // The text before the bad byte must survive; what stands in for the byte is left open.
    EXPECT_EQ(title->rfind("bad ", 0), 0u);
    // Empty strings and an unset duration leave their keys out of the dictionary instead of
    // sending empty values.
    EXPECT_FALSE(text(metadata.get(), "mpris:artUrl"));
    EXPECT_FALSE(text(metadata.get(), "xesam:album"));
    EXPECT_FALSE(g_variant_lookup(metadata.get(), "mpris:length", "x", nullptr));
    EXPECT_STREQ(g_variant_get_string(property(kPlayer, "PlaybackStatus").get(), nullptr), "Paused");
    EXPECT_EQ(g_variant_get_int64(property(kPlayer, "Position").get()), 3'000'000);

    // Stopped, the name is given back and no call reaches the delegate.
    service().stop();
    EXPECT_FALSE(service().isPublished());
    GError* error = nullptr;
    // Asks the bus itself who owns the name, as the service's own isPublished() could not prove
    // the release.
    Variant owner(g_dbus_connection_call_sync(
        client_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", plat::MediaPlayerService::busName().c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error));
    ASSERT_TRUE(owner);
    // Starts as TRUE, so the check cannot pass on a value that was never filled in.
    gboolean has = TRUE;
    g_variant_get(owner.get(), "(b)", &has);
    EXPECT_FALSE(has);
}

// Separate from the fixture above, whose SetUp would start a bus.
class MediaPlayerServiceWithoutBusTest : public PlatformFixture {};

TEST_F(MediaPlayerServiceWithoutBusTest, DoesNothingWithoutASessionBus) {
    EnvGuard env;
    // Both places an address could come from are closed: the variable is removed, and the runtime
    // directory points to a folder without a socket.
    env.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    env.set("XDG_RUNTIME_DIR", home().string());  // no bus socket there
    EXPECT_EQ(plat::MediaPlayerService::sessionBusAddress(), "");
    auto& service = plat::MediaPlayerService::shared();
    service.start();
    service.setMetadata(plat::MediaMetadata{"1", "t", "a", "", "", std::nullopt});
    service.setPlaybackStatus(plat::MediaPlaybackStatus::Playing);
    service.setPosition(plat::Seconds(1));
    EXPECT_FALSE(service.isPublished());
    // The state is kept even though nothing is published, and none of the calls above may fail or
    // wait for a bus.
    EXPECT_EQ(service.state().metadata->title, "t");
    service.stop();
}

}  // namespace
}  // namespace vtest
