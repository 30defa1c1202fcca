/*
 * Gives location managers their position, first from the build settings and otherwise from GeoClue
 * over D-Bus. A start posts to the main loop, where the authorization and the settings are
 * checked; a position found in the settings is reported at once, while the GeoClue question blocks
 * and so runs on a queue of its own, with its answer sent back to the main thread. The
 * authorization is shared by all managers of the process. Each start and stop changes the
 * manager's generation number, which is how late answers are recognised and dropped.
 */
#include "platform/system/Location.h"

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/core/BuildInfo.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"

namespace plat {
namespace {

// The authorization decided in this process; fresh singletons start undecided.
struct AuthorizationState {
    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
};

AuthorizationState& authorizationState() {
    return sharedInstance<AuthorizationState>();
}

const Json& locationSetting() {
    return BuildSettings::shared().value("location");
}

// A missing key, a value that is no number and an infinite one all give nothing, so callers have a
// single case to handle.
std::optional<double> finiteNumber(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    double value = it->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Any other string, a value of another type or no setting at all ends in when-in-use, so access is
// granted unless the setting says otherwise.
AuthorizationStatus configuredAnswer() {
    const Json& setting = locationSetting();
    if (setting.is_object()) {
        auto it = setting.find("authorization");
        if (it != setting.end() && it->is_string()) {
            const std::string& answer = it->get_ref<const std::string&>();
            if (answer == "denied") return AuthorizationStatus::Denied;
            if (answer == "restricted") return AuthorizationStatus::Restricted;
            if (answer == "always") return AuthorizationStatus::AuthorizedAlways;
        }
    }
    return AuthorizationStatus::AuthorizedWhenInUse;
}

bool authorized(AuthorizationStatus status) {
    return status == AuthorizationStatus::AuthorizedAlways ||
           status == AuthorizationStatus::AuthorizedWhenInUse;
}

// Atomic because the switch is a plain static call with no thread check, and deliverFix() reads it
// on the main thread.
std::atomic<bool>& desktopLocation() {
    static std::atomic<bool> enabled{true};
    return enabled;
}

std::shared_ptr<DispatchQueue> desktopLocationQueue() {
    static auto queue = DispatchQueue::serial("DesktopLocationQueue");
    return queue;
}

constexpr const char* kGeoClue = "org.freedesktop.GeoClue2";
constexpr const char* kGeoClueClient = "org.freedesktop.GeoClue2.Client";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// The service is usually started on demand by the bus, which may take a moment.
constexpr int kCallTimeoutMs = 5000;
constexpr guint32 kAccuracyExact = 8;

// One conversation with GeoClue on its own connection, so that nothing is shared with other threads.
class GeoClueSession {
public:
    ~GeoClueSession() {
        if (!bus_) return;
        if (!client_.empty()) call(client_.c_str(), kGeoClueClient, "Stop", nullptr);
        g_dbus_connection_close_sync(bus_, nullptr, nullptr);
        g_object_unref(bus_);
    }

    bool connect() {
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
        // The second call is made only when the first succeeded, so `error` holds at most one
        // error and fail() can report either step.
        if (address) {
            // Opens a private connection instead of taking GLib's shared one, which is why the
            // destructor may close it. The message bus flag makes GLib do the initial handshake
            // with the bus daemon.
            bus_ = g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            g_free(address);
        }
        if (!bus_) fail("no system bus", error);
        return bus_ != nullptr;
    }

    // Registers this program as a client and starts it.
    bool start() {
        GVariant* reply = call("/org/freedesktop/GeoClue2/Manager", "org.freedesktop.GeoClue2.Manager",
                               "GetClient", nullptr);
        if (!reply) return false;
        // "&o" lends a pointer into `reply`, so the path is copied into client_ before the reply
        // is released.
        const gchar* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        client_ = path ? path : "";
        g_variant_unref(reply);
        if (client_.empty()) return false;
        // GeoClue wants the desktop id before Start. The || stops at the first failure, so the
        // second value is not even created then and cannot leak.
        if (!setClientProperty("DesktopId", g_variant_new_string(buildinfo::productName())) ||
            !setClientProperty("RequestedAccuracyLevel", g_variant_new_uint32(kAccuracyExact)))
            return false;
        GVariant* started = call(client_.c_str(), kGeoClueClient, "Start", nullptr);
        if (started) g_variant_unref(started);
        return started != nullptr;
    }

    // The client's current position, if it has one yet.
    std::optional<Location> location() {
        // The property holds the object path of a location object, or "/" while there is no fix;
        // the numbers need a second call on that path.
        GVariant* reply =
            call(client_.c_str(), kProperties, "Get", g_variant_new("(ss)", kGeoClueClient, "Location"));
        if (!reply) return std::nullopt;
        GVariant* boxed = nullptr;
        // "v" hands out a reference of its own, so `boxed` outlives the reply released next.
        g_variant_get(reply, "(v)", &boxed);
        g_variant_unref(reply);
        std::string path;
        // The type is checked first because g_variant_get_string accepts only string-like
        // variants.
        if (boxed && g_variant_is_of_type(boxed, G_VARIANT_TYPE_OBJECT_PATH))
            path = g_variant_get_string(boxed, nullptr);
        if (boxed) g_variant_unref(boxed);
        if (path.empty() || path == "/") return std::nullopt;

        reply = call(path.c_str(), kProperties, "GetAll",
                     g_variant_new("(s)", "org.freedesktop.GeoClue2.Location"));
        if (!reply) return std::nullopt;
        GVariant* all = g_variant_get_child_value(reply, 0);
        g_variant_unref(reply);
        // The lookup also compares the type: a key that is absent or not a double gives nothing,
        // like a value that is not finite.
        auto number = [all](const char* key) -> std::optional<double> {
            double value = 0;
            if (!g_variant_lookup(all, key, "d", &value) || !std::isfinite(value)) return std::nullopt;
            return value;
        };
        const auto latitude = number("Latitude"), longitude = number("Longitude");
        const auto accuracy = number("Accuracy"), altitude = number("Altitude");
        g_variant_unref(all);
        // Both coordinates are required and the limits are included: latitude 90 passes, 90.5
        // rejects the whole fix.
        if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180)
            return std::nullopt;
        Location fix;
        fix.coordinate = {*latitude, *longitude};
        // A negative accuracy would mark the position as not valid, so -1 or a missing value
        // becomes 100 metres.
        fix.horizontalAccuracy = accuracy && *accuracy >= 0 ? *accuracy : kLocationAccuracyHundredMeters;
        // GeoClue gives -DBL_MAX when it knows no altitude.
        fix.altitude = altitude && std::fabs(*altitude) < 1e7 ? *altitude : 0;
        // No vertical accuracy is read from the service, so it stays negative even when an
        // altitude was given.
        fix.verticalAccuracy = -1;
        fix.timestamp = Date::now();
        return fix;
    }

private:
    // The call takes over a floating `parameters`, so callers don't release it. They own the reply
    // and must unref it; null means the failure has been logged already.
    GVariant* call(const char* path, const char* interface, const char* method, GVariant* parameters) {
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(bus_, kGeoClue, path, interface, method, parameters, nullptr,
                                        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
        if (!reply) fail(method, error);
        return reply;
    }
    bool setClientProperty(const char* name, GVariant* value) {
        GVariant* reply =
            call(client_.c_str(), kProperties, "Set", g_variant_new("(ssv)", kGeoClueClient, name, value));
        if (reply) g_variant_unref(reply);
        return reply != nullptr;
    }
    // Takes ownership of `error`, which may be null.
    static void fail(const char* step, GError* error) {
        LOG_INFO("desktop location: {} ({})", step, error ? error->message : "no reason given");
        if (error) g_error_free(error);
    }

    GDBusConnection* bus_ = nullptr;
    // Empty until GetClient has answered; every later call to the client is addressed with it.
    std::string client_;
};

}  // namespace

void LocationManager::setDesktopLocationEnabled(bool enabled) {
    desktopLocation() = enabled;
}

bool LocationManager::desktopLocationEnabled() {
    return desktopLocation();
}

std::optional<Location> LocationManager::queryDesktopLocation(Seconds wait) {
    // Lives for this one question: each return below runs the destructor, which ends the
    // conversation.
    GeoClueSession session;
    if (!session.connect() || !session.start()) return std::nullopt;
    // The service announces its first fix by a signal; asking again and again is simpler than a
    // loop of this thread's own, and the wait is short.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (auto fix = session.location()) return fix;
        // Tested after asking, so even a wait of zero asks once.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    LOG_INFO("desktop location: no position within {} s", wait.count());
    return std::nullopt;
}

std::shared_ptr<LocationManager> LocationManager::create() {
    // The constructor is private, so std::make_shared can't reach it. Shared ownership is
    // required, since the posted work relies on weak_from_this().
    return std::shared_ptr<LocationManager>(new LocationManager());
}

LocationManager::~LocationManager() = default;

bool LocationManager::locationServicesEnabled() {
    const Json& setting = locationSetting();
    if (setting.is_object()) {
        auto it = setting.find("enabled");
        if (it != setting.end() && it->is_boolean()) return it->get<bool>();
    }
    return true;
}

AuthorizationStatus LocationManager::authorizationStatus() {
    return authorizationState().status;
}

std::optional<Location> LocationManager::configuredLocation() {
    const Json& setting = locationSetting();
    auto latitude = finiteNumber(setting, "latitude");
    auto longitude = finiteNumber(setting, "longitude");
    // The same limits as for a fix from the service. A latitude without a longitude counts as no
    // position, and the caller may then turn to the desktop.
    if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180)
        return std::nullopt;
    Location location;
    location.coordinate = {*latitude, *longitude};
    location.altitude = finiteNumber(setting, "altitude").value_or(0);
    location.horizontalAccuracy = finiteNumber(setting, "accuracy").value_or(kLocationAccuracyHundredMeters);
    location.verticalAccuracy = -1;
    location.timestamp = Date::now();
    return location;
}

void LocationManager::requestWhenInUseAuthorization() {
    ASSERT_MAIN_THREAD();
    auto& state = authorizationState();
    // Only the first request reads the setting; later ones, from any manager, find the decision
    // made and just announce it again.
    if (state.status == AuthorizationStatus::NotDetermined) state.status = configuredAnswer();
    const AuthorizationStatus status = state.status;
    // Posted, so the delegate is not called from inside the request. The weak pointer lets the
    // manager go away before the post runs.
    RunLoop::main().post([weak = weak_from_this(), status] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate.lock()) d->locationManagerDidChangeAuthorizationStatus(*self, status);
    });
}

void LocationManager::startUpdatingLocation() {
    ASSERT_MAIN_THREAD();
    updating_ = true;
    // With start, stop, start the numbers are 1, 2, 3: the first post finds 3 instead of 1 and
    // drops out. updating_ alone would be true again and let both deliver.
    const unsigned generation = ++generation_;
    RunLoop::main().post([weak = weak_from_this(), generation] {
        auto self = weak.lock();
        if (!self || !self->updating_ || self->generation_ != generation) return;
        self->deliverFix();
    });
}

void LocationManager::stopUpdatingLocation() {
    ASSERT_MAIN_THREAD();
    updating_ = false;
    ++generation_;
}

void LocationManager::deliverFix() {
    auto d = delegate.lock();
    if (!d) return;
    const AuthorizationStatus status = authorizationStatus();
    // Checked before the services switch, so a refusal is reported as an error even when location
    // services are off.
    if (status == AuthorizationStatus::Denied || status == AuthorizationStatus::Restricted) {
        d->locationManagerDidFailWithError(*this,
                                           Error{kLocationErrorDomain, kLocationErrorDenied, "denied"});
        return;
    }
    if (!locationServicesEnabled() || !authorized(status)) {
        // Not decided yet: updates without authorization wait, as on the platform.
        if (!locationServicesEnabled()) LOG_DEBUG("location services are off");
        return;
    }
    // A position in the settings wins, and the desktop is then not asked.
    auto location = configuredLocation();
    if (!location && desktopLocationEnabled()) {
        const unsigned generation = generation_;
        // The worker holds only a weak pointer and calls a static method, so it neither touches
        // the manager off the main thread nor keeps it alive while the query blocks.
        desktopLocationQueue()->async([weak = weak_from_this(), generation] {
            auto fix = queryDesktopLocation(Seconds(5));
            dispatchMain([weak, generation, fix] {
                auto self = weak.lock();
                // Checked again because a stop or restart may have come during the query.
                if (!self || !self->updating_ || self->generation_ != generation) return;
                self->reportFix(fix);
            });
        });
        return;
    }
    reportFix(location);
}

void LocationManager::reportFix(const std::optional<Location>& location) {
    // Looked up anew, since the delegate may have gone during a desktop query. The strong pointer
    // keeps it alive through the callback.
    auto d = delegate.lock();
    if (!d) return;
    if (!location) {
        d->locationManagerDidFailWithError(
            *this, Error{kLocationErrorDomain, kLocationErrorLocationUnknown, "no position known"});
        return;
    }
    d->locationManagerDidUpdateLocations(*this, {*location});
}

}  // namespace plat
