/*
 * Publishes the application as an MPRIS media player on the session bus and turns the desktop's
 * media commands into remote control events. The setters run on the main thread and keep the
 * service's own state, which they copy into a shared Bus object while the service is started. A
 * separate thread owns the connection and runs a GLib main loop that answers property reads from
 * that copy; commands travel the other way, from the bus thread to the main thread. start()
 * creates the Bus and its thread, and stop() ends the loop and joins the thread before letting go
 * of the Bus.
 */
#include "platform/system/MediaPlayerService.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/core/BuildInfo.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/system/Application.h"

namespace plat {
namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr int kRemoteControl = 2;
// None of these is 0, so onMethodCall can use 0 for "nothing to deliver".
constexpr int kPlay = 100, kPause = 101, kStop = 102, kNext = 104, kPrevious = 105;

// serve() registers the interfaces by index and expects exactly these two. A property added here
// also needs an answer in onGetProperty, or reading it gives an error.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

// D-Bus strings must be valid UTF-8, while titles and names may hold any bytes; invalid ones are
// replaced instead of losing the whole value.
std::string validText(const std::string& s) {
    gchar* valid = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    std::string out = valid;
    g_free(valid);
    return out;
}

// Object path elements hold [A-Za-z0-9_] only: every other byte is written as _XX.
std::string trackPath(const std::string& trackId) {
    if (trackId.empty()) return kNoTrack;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string path = "/org/mpris/MediaPlayer2/Track/";
    for (unsigned char c : trackId) {
        // The id "a-1" ends as "a_2D1". The underscore is escaped too, as _5F, so two different
        // ids can't give the same path.
        if (g_ascii_isalnum(c)) {
            path += static_cast<char>(c);
        } else {
            path += '_';
            path += kHex[c >> 4];
            path += kHex[c & 15];
        }
    }
    return path;
}

// The break and a value outside the enum both end in "Stopped".
const char* statusText(MediaPlaybackStatus status) {
    switch (status) {
        case MediaPlaybackStatus::Playing:
            return "Playing";
        case MediaPlaybackStatus::Paused:
            return "Paused";
        case MediaPlaybackStatus::Stopped:
            break;
    }
    return "Stopped";
}

GVariant* metadataVariant(const std::optional<MediaMetadata>& metadata) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    // The track id is sent even without metadata, then as the NoTrack path; the other entries
    // appear only when they have a value.
    const std::string track = trackPath(metadata ? metadata->trackId : std::string());
    g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(track.c_str()));
    if (metadata) {
        if (!metadata->title.empty())
            g_variant_builder_add(&builder, "{sv}", "xesam:title",
                                  g_variant_new_string(validText(metadata->title).c_str()));
        if (!metadata->artist.empty()) {
            // A named copy, because the array below only points into it. The artist entry is a
            // list of strings by the MPRIS convention, here with one element.
            const std::string artist = validText(metadata->artist);
            const gchar* artists[] = {artist.c_str()};
            g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
        }
        if (!metadata->album.empty())
            g_variant_builder_add(&builder, "{sv}", "xesam:album",
                                  g_variant_new_string(validText(metadata->album).c_str()));
        if (!metadata->artUrl.empty())
            g_variant_builder_add(&builder, "{sv}", "mpris:artUrl",
                                  g_variant_new_string(validText(metadata->artUrl).c_str()));
        // MPRIS counts in microseconds: a length of 3.5 s is sent as 3500000. An unknown, zero or
        // negative length is left out.
        if (metadata->length && metadata->length->count() > 0)
            g_variant_builder_add(&builder, "{sv}", "mpris:length",
                                  g_variant_new_int64(static_cast<gint64>(metadata->length->count() * 1e6)));
    }
    // The result is a floating reference, taken over by whatever it is passed to, so callers must
    // not unref it as well.
    return g_variant_builder_end(&builder);
}

void deliver(int subtype) {
    ApplicationCore::receiveRemoteControl(RemoteControlEvent{kRemoteControl, subtype});
}

}  // namespace

// Shared by the main loop and the bus thread; `state` under `mutex`.
struct MediaPlayerService::Bus {
    // Guards `state` and `connection`. It is not recursive, so a setter has to release it before
    // calling emitChanged().
    std::mutex mutex;
    State state;
    GDBusConnection* connection = nullptr;  // set and cleared on the bus thread, under `mutex`
    // A context of its own keeps the D-Bus callbacks on the bus thread instead of the default main
    // context.
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    // True only while the bus name is held; a connection alone is not enough.
    std::atomic<bool> published{false};
    // Cleared by stop(), so that commands already queued for the main thread are dropped.
    std::atomic<bool> running{true};

    ~Bus() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    void serve(const std::string& address, const std::weak_ptr<Bus>& self);
};

namespace {

struct CallData {
    // GDBus passes callbacks a raw pointer, so the weak pointer is wrapped on the heap, one copy
    // for each registration and one for the name, freed by deleteCallData. Being weak, it doesn't
    // extend the life of the Bus.
    std::weak_ptr<MediaPlayerService::Bus> bus;
};

// Runs on the bus thread. It picks an event number and hands the delivery to the main thread, so
// the application's handler isn't run here.
void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* method,
                  GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    auto bus = static_cast<CallData*>(data)->bus.lock();
    int subtype = 0;
    if (bus && g_strcmp0(interface, kPlayerInterface) == 0) {
        const std::string name = method;
        if (name == "Play") {
            subtype = kPlay;
        } else if (name == "Pause") {
            subtype = kPause;
        } else if (name == "Stop") {
            subtype = kStop;
        } else if (name == "Next") {
            subtype = kNext;
        } else if (name == "Previous") {
            subtype = kPrevious;
        } else if (name == "PlayPause") {
            // The delegate knows play and pause, not a toggle: the state shown decides.
            std::lock_guard lock(bus->mutex);
            // Playing gives pause; paused and stopped both give play.
            subtype = bus->state.status == MediaPlaybackStatus::Playing ? kPause : kPlay;
        }
    }
    // Every method gets an empty reply, also those with no event here, such as Seek, so no caller
    // is left waiting. The reply does not wait for the command to be carried out.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (!subtype) return;
    dispatchMain([weak = std::weak_ptr(bus), subtype] {
        auto alive = weak.lock();
        // stop() may have run between the call and this moment, so both the Bus and its flag are
        // checked again.
        if (alive && alive->running) deliver(subtype);
    });
}

// Runs on the bus thread, so the player's state is read under the mutex. Returning null requires
// `error` to be set, which the end of the function does for unknown names and for a Bus that is
// gone.
GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                        const gchar* property, GError** error, gpointer data) {
    auto bus = static_cast<CallData*>(data)->bus.lock();
    const std::string name = property;
    if (g_strcmp0(interface, kRootInterface) == 0) {
        if (name == "CanQuit" || name == "CanRaise" || name == "HasTrackList")
            return g_variant_new_boolean(FALSE);
        if (name == "Identity") return g_variant_new_string(validText(buildinfo::displayName()).c_str());
        if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes")
            return g_variant_new_strv(nullptr, 0);
    } else if (bus) {
        std::lock_guard lock(bus->mutex);
        const MediaPlayerService::State& state = bus->state;
        if (name == "PlaybackStatus") return g_variant_new_string(statusText(state.status));
        if (name == "Rate" || name == "Volume" || name == "MinimumRate" || name == "MaximumRate")
            return g_variant_new_double(1.0);
        if (name == "Metadata") return metadataVariant(state.metadata);
        // In microseconds: 12.5 s becomes 12500000. The value is the last one given to
        // setPosition(); nothing is added for the time since.
        if (name == "Position") return g_variant_new_int64(static_cast<gint64>(state.position.count() * 1e6));
        // One condition for all four: there is something to control as soon as metadata is set.
        // emitChanged() uses the same rule, and the two must agree.
        if (name == "CanGoNext" || name == "CanGoPrevious" || name == "CanPlay" || name == "CanPause")
            return g_variant_new_boolean(state.metadata.has_value());
        if (name == "CanControl") return g_variant_new_boolean(TRUE);
        if (name == "CanSeek") return g_variant_new_boolean(FALSE);
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
    return nullptr;
}

// There is no setter because all properties are declared read-only.
const GDBusInterfaceVTable kVTable = {onMethodCall, onGetProperty, nullptr, {}};

void onNameAcquired(GDBusConnection*, const gchar* name, gpointer data) {
    if (auto bus = static_cast<CallData*>(data)->bus.lock()) bus->published = true;
    LOG_INFO("MediaPlayerService: published as {}", name);
}

// Also called when another process already holds the name, since serve() asks not to be queued for
// it. The thread keeps running, but the player counts as not published.
void onNameLost(GDBusConnection*, const gchar* name, gpointer data) {
    if (auto bus = static_cast<CallData*>(data)->bus.lock()) bus->published = false;
    LOG_WARN("MediaPlayerService: the name {} is not ours", name);
}

void deleteCallData(gpointer data) {
    delete static_cast<CallData*>(data);
}

}  // namespace

void MediaPlayerService::Bus::serve(const std::string& address, const std::weak_ptr<Bus>& self) {
    // Must come before the connection is made: GDBus delivers method calls and name events to the
    // context that was the thread's default at registration. Each way out of this function pops it
    // again.
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    GDBusConnection* conn = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    // The thread simply ends here. The service keeps its Bus, so isPublished() stays false and
    // start() does nothing until stop() has been called.
    if (!conn) {
        LOG_WARN("MediaPlayerService: no session bus ({})", error ? error->message : "unknown error");
        g_clear_error(&error);
        g_main_context_pop_thread_default(context);
        return;
    }
    // Otherwise GLib could end the whole process when the bus goes away.
    g_dbus_connection_set_exit_on_close(conn, FALSE);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    guint registrations[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        registrations[i] = g_dbus_connection_register_object(conn, kObjectPath, node->interfaces[i], &kVTable,
                                                             new CallData{self}, deleteCallData, &error);
        // A failed export is logged and its id stays 0, which the teardown skips; the other
        // interface is still offered.
        if (!registrations[i]) {
            LOG_WARN("MediaPlayerService: cannot export {} ({})", node->interfaces[i]->name,
                     error ? error->message : "unknown error");
            g_clear_error(&error);
        }
    }
    {
        std::lock_guard lock(mutex);
        // From here on emitChanged() can send signals. Changes made earlier send none, but they
        // are in `state` and are seen by any later read.
        connection = conn;
    }
    // The name is requested after the objects are exported, so a client that notices the name
    // finds them in place.
    const guint owner =
        g_bus_own_name_on_connection(conn, busName().c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                     onNameAcquired, onNameLost, new CallData{self}, deleteCallData);
    // Blocks until the idle source from stop() quits the loop.
    g_main_loop_run(loop);

    g_bus_unown_name(owner);
    for (guint id : registrations)
        if (id) g_dbus_connection_unregister_object(conn, id);
    {
        // Cleared under the mutex before closing, so emitChanged() either finishes its signal
        // first or finds no connection.
        std::lock_guard lock(mutex);
        connection = nullptr;
    }
    published = false;
    g_dbus_connection_close_sync(conn, nullptr, nullptr);
    g_object_unref(conn);
    g_dbus_node_info_unref(node);
    // Whatever the closing left pending for this context.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
}

MediaPlayerService& MediaPlayerService::shared() {
    return sharedInstance<MediaPlayerService>();
}

MediaPlayerService::MediaPlayerService() = default;

MediaPlayerService::~MediaPlayerService() {
    // The thread must be joined here, as destroying a std::thread that is still joinable ends the
    // program.
    stop();
}

std::string MediaPlayerService::sessionBusAddress() {
    // An address in the environment is used as it stands; an empty one counts as not set.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    // The default socket is offered only if it exists and really is a socket, otherwise the empty
    // result tells start() not to publish.
    if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
    // Characters with a meaning in a D-Bus address must be escaped: "/run/user/1000/bus" stays as
    // it is, while a space becomes %20.
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
}

std::string MediaPlayerService::busName() {
    // Elements of a bus name: [A-Za-z0-9_-], not starting with a digit.
    std::string element;
    // Works byte by byte, so "My Player" gives "My_Player" and a two-byte UTF-8 character gives
    // two underscores.
    for (const char* p = buildinfo::productName(); *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        element += g_ascii_isalnum(c) || c == '-' ? static_cast<char>(c) : '_';
    }
    // "3Player" becomes "_3Player", and an empty product name becomes "_", as an element may not
    // be empty.
    if (element.empty() || g_ascii_isdigit(element.front())) element.insert(0, "_");
    return std::string(kRootInterface) + "." + element;
}

void MediaPlayerService::start() {
    ASSERT_MAIN_THREAD();
    // A second start is ignored while a Bus exists.
    if (bus_) return;
    const std::string address = sessionBusAddress();
    if (address.empty()) {
        static std::once_flag logged;
        std::call_once(logged,
                       [] { LOG_INFO("MediaPlayerService: no session bus, the player is not published"); });
        return;
    }
    bus_ = std::make_shared<Bus>();
    // Hands over what was set before the start. No lock is needed, as the thread doesn't exist
    // yet.
    bus_->state = state_;
    std::weak_ptr<Bus> weak = bus_;
    // The thread shares ownership of the Bus, so it stays valid for as long as serve() runs; the
    // weak pointer is for the callbacks.
    thread_ = std::thread([bus = bus_, address, weak] { bus->serve(address, weak); });
}

void MediaPlayerService::stop() {
    if (!bus_) return;
    // Set first, so a command that arrives while the thread winds down is not delivered
    // afterwards.
    bus_->running = false;
    // An idle source, not g_main_loop_quit: a quit before the loop runs would be lost.
    GSource* idle = g_idle_source_new();
    g_source_set_callback(
        idle,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        bus_->loop, nullptr);
    // The source waits in the context until the loop runs it, which also covers a stop right after
    // start(). If serve() gave up without a bus, it goes away with the context.
    g_source_attach(idle, bus_->context);
    g_source_unref(idle);
    // Waits until serve() has closed the connection. bus_ is reset only afterwards, and a new
    // start() then begins with a fresh Bus.
    if (thread_.joinable()) thread_.join();
    bus_.reset();
}

bool MediaPlayerService::isPublished() const {
    return bus_ && bus_->published;
}

void MediaPlayerService::setMetadata(std::optional<MediaMetadata> metadata) {
    ASSERT_MAIN_THREAD();
    // Equal metadata sends no signal, so callers may set it as often as they like.
    if (state_.metadata == metadata) return;
    state_.metadata = std::move(metadata);
    if (!bus_) return;
    {
        // The inner block ends the lock before emitChanged(), which takes the same mutex and would
        // deadlock otherwise.
        std::lock_guard lock(bus_->mutex);
        bus_->state.metadata = state_.metadata;
    }
    // The four flags depend on whether metadata is present, so they are announced together with
    // it.
    emitChanged({"Metadata", "CanPlay", "CanPause", "CanGoNext", "CanGoPrevious"});
}

void MediaPlayerService::setPlaybackStatus(MediaPlaybackStatus status) {
    ASSERT_MAIN_THREAD();
    if (state_.status == status) return;
    state_.status = status;
    if (!bus_) return;
    {
        std::lock_guard lock(bus_->mutex);
        bus_->state.status = status;
    }
    emitChanged({"PlaybackStatus"});
}

// Sends no change signal, as MPRIS leaves Position out of PropertiesChanged; clients read it when
// they need it.
void MediaPlayerService::setPosition(Seconds position) {
    ASSERT_MAIN_THREAD();
    state_.position = position;
    if (!bus_) return;
    std::lock_guard lock(bus_->mutex);
    bus_->state.position = position;
}

void MediaPlayerService::emitChanged(std::initializer_list<const char*> properties) {
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    // Needs a non-null bus_, which the setters check. The lock is held through the emit, so the
    // bus thread can't close the connection in the meantime.
    std::lock_guard lock(bus_->mutex);
    // The thread has not connected yet, or has already let go. The builder was initialised, so it
    // must be cleared to free its memory.
    if (!bus_->connection) {
        g_variant_builder_clear(&changed);
        return;
    }
    const State& state = bus_->state;
    // A name other than the two tested here is sent as a flag for "metadata present", so a new
    // property of another kind needs its own branch.
    for (const char* property : properties) {
        const std::string name = property;
        GVariant* value = nullptr;
        if (name == "Metadata")
            value = metadataVariant(state.metadata);
        else if (name == "PlaybackStatus")
            value = g_variant_new_string(statusText(state.status));
        else
            value = g_variant_new_boolean(state.metadata.has_value());
        g_variant_builder_add(&changed, "{sv}", property, value);
    }
    // The connection is safe to use from any thread.
    g_dbus_connection_emit_signal(bus_->connection, nullptr, kObjectPath, "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", kPlayerInterface, &changed, nullptr), nullptr);
}

}  // namespace plat
