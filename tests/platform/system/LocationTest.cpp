/*
 * Checks how the location manager turns a "location" setting, or failing that the desktop's
 * location service on D-Bus, into calls on its delegate. Each test stores the setting first, gives
 * a manager a Recorder, asks for authorization, starts updates and then runs the fixture's loop,
 * because results come through that loop and not from the start call. Two tests point the system
 * bus address at a private bus, and one of them puts a FakeLocationService there that answers from
 * its own thread. What that thread shares with the test is passed under a mutex.
 */
#include "platform/system/Location.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/BuildSettings.h"
#include "platform/core/SharedInstance.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/PlatformFixture.h"
#include "tests/support/PrivateSessionBus.h"

namespace vtest {
namespace {

using plat::Json;

// Keeps what the delegate is told in three lists, so a test can compare exact contents and counts
// after the loop has run. The order between calls of different kinds is not kept.
struct Recorder : plat::LocationManagerDelegate {
    void locationManagerDidUpdateLocations(plat::LocationManager&,
                                           const std::vector<plat::Location>& l) override {
        // One call may carry several locations; they are flattened, so the size counts locations
        // and not calls.
        locations.insert(locations.end(), l.begin(), l.end());
    }
    void locationManagerDidFailWithError(plat::LocationManager&, const plat::Error& e) override {
        errors.push_back(e.code);
    }
    void locationManagerDidChangeAuthorizationStatus(plat::LocationManager&,
                                                     plat::AuthorizationStatus s) override {
        statuses.push_back(s);
    }
    std::vector<plat::Location> locations;
    std::vector<long> errors;
    std::vector<plat::AuthorizationStatus> statuses;
};

class LocationTest : public PlatformFixture {};

// A location service of the test's own on a private bus: it hands out one client, which knows one
// position, and records what the client was told.
class FakeLocationService {
public:
    // The thread is started in the body, not in the initializer list: serve() uses the mutex and
    // the condition, which are declared after thread_ and so are built later. The constructor
    // returns once the start has succeeded or failed, so a test never talks to a half-registered
    // service.
    explicit FakeLocationService(const std::string& address) {
        thread_ = std::thread([this, address] { serve(address); });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return state_ != State::Starting; });
    }
    // After a failed start loop_ is still null and serve() returns by itself, so joining is
    // enough; otherwise the loop has to be ended first or the join would wait forever.
    ~FakeLocationService() {
        if (loop_) g_main_loop_quit(loop_);
        thread_.join();
    }
    bool serving() {
        std::lock_guard lock(mutex_);
        return state_ == State::Serving;
    }
    // Returns a copy taken under the lock, since the service thread may still be appending.
    std::vector<std::string> heard() {
        std::lock_guard lock(mutex_);
        return heard_;
    }

private:
    // Starting is what the constructor waits to see replaced; serve() replaces it once, by Serving
    // or Failed.
    enum class State { Starting, Serving, Failed };
    // The order of the interfaces matters: serve() registers interface i at its path i, so
    // Manager, Client and Location must stay in step with the paths array.
    static constexpr const char* kXml = R"(<node>
<interface name="org.freedesktop.GeoClue2.Manager"><method name="GetClient"><arg type="o" direction="out"/></method></interface>
<interface name="org.freedesktop.GeoClue2.Client"><method name="Start"/><method name="Stop"/>
<property name="Location" type="o" access="read"/><property name="DesktopId" type="s" access="readwrite"/>
<property name="RequestedAccuracyLevel" type="u" access="readwrite"/></interface>
<interface name="org.freedesktop.GeoClue2.Location"><property name="Latitude" type="d" access="read"/>
<property name="Longitude" type="d" access="read"/><property name="Accuracy" type="d" access="read"/>
<property name="Altitude" type="d" access="read"/></interface></node>)";

    void record(std::string what) {
        std::lock_guard lock(mutex_);
        heard_.push_back(std::move(what));
    }
    // The state changes under the mutex the constructor's wait holds, so the wake-up cannot be
    // lost between its check and its sleep.
    void finishStart(State state) {
        std::lock_guard lock(mutex_);
        state_ = state;
        ready_.notify_all();
    }

    // Serves the methods of all interfaces. The name is recorded before the reply is sent, so a
    // caller that has its answer can rely on the call being in heard().
    static void methodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
        static_cast<FakeLocationService*>(self)->record(method);
        if (std::string(method) == "GetClient") {
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(o)", "/org/freedesktop/GeoClue2/Client/1"));
        } else {
            // Start and Stop have no out arguments; a null value sends an empty reply.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }
    // One getter for the properties of both Client and Location, told apart by name alone. Reads
    // are not recorded, so heard() holds method calls and property writes only.
    static GVariant* getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* name, GError**, gpointer) {
        const std::string property = name;
        if (property == "Location") return g_variant_new_object_path("/org/freedesktop/GeoClue2/Location/1");
        if (property == "DesktopId") return g_variant_new_string("");
        if (property == "RequestedAccuracyLevel") return g_variant_new_uint32(0);
        if (property == "Latitude") return g_variant_new_double(-12.25);
        if (property == "Longitude") return g_variant_new_double(33.5);
        if (property == "Accuracy") return g_variant_new_double(20);
        return g_variant_new_double(-DBL_MAX);  // no altitude known
    }
    static gboolean setProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                GVariant* value, GError**, gpointer self) {
        // Printing without type annotations gives a string in quotes and a number bare, for
        // example DesktopId='name' and RequestedAccuracyLevel=8. The test's expected list depends
        // on this form.
        gchar* text = g_variant_print(value, FALSE);
        static_cast<FakeLocationService*>(self)->record(std::string(name) + "=" + text);
        g_free(text);
        return TRUE;
    }

    void serve(const std::string& address) {
        GMainContext* context = g_main_context_new();
        // GDBus dispatches an object's calls in the context that was the thread's default at
        // registration. Pushing this one first keeps the callbacks on this thread, where the loop
        // below runs, and out of the test's own loop.
        g_main_context_push_thread_default(context);
        // A private connection, not the process's shared one, so the service can close it without
        // touching the code under test. The message bus flag makes it register with the bus, which
        // it must do before it can own a name.
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
        bool registered = bus && node;
        static const GDBusInterfaceVTable vtable = {methodCall, getProperty, setProperty, {}};
        const char* paths[] = {"/org/freedesktop/GeoClue2/Manager", "/org/freedesktop/GeoClue2/Client/1",
                               "/org/freedesktop/GeoClue2/Location/1"};
        // Stops at the first failure: registration returns 0 then, and the name is not requested.
        for (int i = 0; registered && i < 3; ++i)
            registered = g_dbus_connection_register_object(bus, paths[i], node->interfaces[i], &vtable, this,
                                                           nullptr, nullptr) != 0;
        // The name is asked for after the objects are in place, so a client that finds the name
        // finds the objects too.
        GVariant* owned =
            registered ? g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "RequestName",
                                                     g_variant_new("(su)", "org.freedesktop.GeoClue2", 4u),
                                                     nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr)
                       : nullptr;
        if (owned) {
            g_variant_unref(owned);
            // loop_ is set before finishStart(), whose lock makes the value visible to the thread
            // that later destroys the service.
            loop_ = g_main_loop_new(context, FALSE);
            finishStart(State::Serving);
            g_main_loop_run(loop_);
            g_main_loop_unref(loop_);
        } else {
            finishStart(State::Failed);
        }
        if (node) g_dbus_node_info_unref(node);
        if (bus) {
            // Closing the connection ends the service's presence on the bus before the context its
            // callbacks ran in is released.
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::thread thread_;
    // Guards state_ and heard_, which both threads use.
    std::mutex mutex_;
    std::condition_variable ready_;
    State state_ = State::Starting;
    // Written by the service thread before the state becomes Serving; null whenever the start
    // failed.
    GMainLoop* loop_ = nullptr;
    std::vector<std::string> heard_;
};

// Each case runs the same steps with another setting. A latitude of 91 lies past the pole's 90 and
// counts as no position, while the refused case has a usable position and still yields no fix,
// only the denied error.
TEST_F(LocationTest, FixesFromTheSettingAndTheRefusal) {
    struct Case {
        const char* name;
        Json setting;
        plat::AuthorizationStatus status;
        std::size_t locations;
        std::vector<long> errors;
    } cases[] = {
        {"position",
         {{"latitude", 27.2}, {"longitude", 131.4}, {"accuracy", 12}},
         plat::AuthorizationStatus::AuthorizedWhenInUse,
         1,
         {}},
        {"no position",
         Json::object(),
         plat::AuthorizationStatus::AuthorizedWhenInUse,
         0,
         {plat::kLocationErrorLocationUnknown}},
        {"out of range",
         {{"latitude", 91}, {"longitude", 0}},
         plat::AuthorizationStatus::AuthorizedWhenInUse,
         0,
         {plat::kLocationErrorLocationUnknown}},
        {"refused",
         {{"latitude", 1}, {"longitude", 2}, {"authorization", "denied"}},
         plat::AuthorizationStatus::Denied,
         0,
         {plat::kLocationErrorDenied}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::resetSharedInstances();  // the decision is made once per process
        plat::BuildSettings::shared().set("location", c.setting);
        auto recorder = std::make_shared<Recorder>();
        auto manager = plat::LocationManager::create();
        manager->delegate = recorder;
        manager->requestWhenInUseAuthorization();
        manager->startUpdatingLocation();
        loop().runFor(0.1s);
        // Exactly one status is expected, so a repeated report fails as well as a wrong one.
        EXPECT_EQ(recorder->statuses, std::vector<plat::AuthorizationStatus>{c.status});
        EXPECT_EQ(recorder->locations.size(), c.locations);
        EXPECT_EQ(recorder->errors, c.errors);
        if (c.locations) {
            EXPECT_DOUBLE_EQ(recorder->locations[0].coordinate.latitude, 27.2);
            EXPECT_DOUBLE_EQ(recorder->locations[0].horizontalAccuracy, 12);
            // The fix is stamped when the run begins: after 0.1 s of loop time, now minus 0.1 is
            // that moment. The exact comparison needs a clock that moves by just the time the loop
            // was run.
            EXPECT_EQ(recorder->locations[0].timestamp, plat::Date::now().addingTimeInterval(-0.1));
        }
    }
}

// Start and stop both happen before the loop gets a turn, so a fix still waiting for delivery must
// be dropped, even with a full second to arrive.
TEST_F(LocationTest, StoppedBeforeDeliveryReportsNothing) {
    plat::BuildSettings::shared().set("location", {{"latitude", 1}, {"longitude", 2}});
    auto recorder = std::make_shared<Recorder>();
    auto manager = plat::LocationManager::create();
    manager->delegate = recorder;
    manager->requestWhenInUseAuthorization();
    manager->startUpdatingLocation();
    manager->stopUpdatingLocation();
    loop().runFor(1s);
    EXPECT_TRUE(recorder->locations.empty());
    // The enabled flag is asked of the class, with no manager involved and no reset of the shared
    // instances in between.
    plat::BuildSettings::shared().set("location", {{"enabled", false}});
    EXPECT_FALSE(plat::LocationManager::locationServicesEnabled());
}

// The desktop's location service is asked only when the settings place the device nowhere; a bus
// without the service gives "location unknown", and the settings' position wins over the service.
TEST_F(LocationTest, TheDesktopServiceStandsInForAMissingSettingAndItsAbsenceIsUnknown) {
    PrivateSessionBus bus;
    ASSERT_NO_FATAL_FAILURE(bus.start());
    EnvGuard env;
    // The manager looks for the service on the system bus, so the private session bus has to pose
    // as that one. The guard holds the change for the length of the test.
    env.set("DBUS_SYSTEM_BUS_ADDRESS", std::string(std::getenv("DBUS_SESSION_BUS_ADDRESS")));
    plat::LocationManager::setDesktopLocationEnabled(true);
    struct Case {
        const char* name;
        Json setting;
        bool located;
    } cases[] = {
        {"no setting, no service", Json(), false},
        {"setting without a position", {{"accuracy", 5}}, false},
        {"the setting's position wins", {{"latitude", -3.5}, {"longitude", 17.75}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::BuildSettings::shared().set("location", c.setting);
        auto recorder = std::make_shared<Recorder>();
        auto manager = plat::LocationManager::create();
        manager->delegate = recorder;
        manager->requestWhenInUseAuthorization();
        manager->startUpdatingLocation();
        // Answers cross a real bus, so the wait ends at the first location or error, with 10 s as
        // the limit.
        ASSERT_TRUE(
            loop().runUntil([&] { return !recorder->locations.empty() || !recorder->errors.empty(); }, 10s));
        // Gives a second, unwanted result the chance to turn up before the lists are compared.
        settle();
        if (c.located) {
            ASSERT_EQ(recorder->locations.size(), 1u);
            EXPECT_DOUBLE_EQ(recorder->locations[0].coordinate.longitude, 17.75);
            EXPECT_TRUE(recorder->errors.empty());
        } else {
            EXPECT_TRUE(recorder->locations.empty());
            EXPECT_EQ(recorder->errors, std::vector<long>{plat::kLocationErrorLocationUnknown});
        }
    }
    // The switch is static and outlives each manager, so it is turned off again here.
    plat::LocationManager::setDesktopLocationEnabled(false);
}

// Follows one whole exchange with the service: the client is fetched, described, started, read and
// stopped, and its position reaches the delegate.
TEST_F(LocationTest, TheDesktopServicesPositionIsReadAndItsClientStopped) {
    PrivateSessionBus bus;
    ASSERT_NO_FATAL_FAILURE(bus.start());
    const std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    EnvGuard env;
    env.set("DBUS_SYSTEM_BUS_ADDRESS", address);
    // Declared after the bus and so destroyed before it: the service thread closes its connection
    // while the bus is still there.
    FakeLocationService service(address);
    ASSERT_TRUE(service.serving());
    plat::LocationManager::setDesktopLocationEnabled(true);
    // An empty setting places the device nowhere, which is what sends the manager to the service.
    plat::BuildSettings::shared().set("location", Json());

    auto recorder = std::make_shared<Recorder>();
    auto manager = plat::LocationManager::create();
    manager->delegate = recorder;
    manager->requestWhenInUseAuthorization();
    manager->startUpdatingLocation();
    ASSERT_TRUE(
        loop().runUntil([&] { return !recorder->locations.empty() || !recorder->errors.empty(); }, 10s));
    plat::LocationManager::setDesktopLocationEnabled(false);
    ASSERT_EQ(recorder->locations.size(), 1u);
    const plat::Location& fix = recorder->locations[0];
    EXPECT_DOUBLE_EQ(fix.coordinate.latitude, -12.25);
    EXPECT_DOUBLE_EQ(fix.coordinate.longitude, 33.5);
    EXPECT_DOUBLE_EQ(fix.horizontalAccuracy, 20);
    // The service reports -DBL_MAX for an unknown altitude; it must come out as 0 and not as a
    // huge negative height.
    EXPECT_DOUBLE_EQ(fix.altitude, 0);
    // The order is part of the check: the client's properties are written before Start. There is
    // no further wait, so Stop has to have reached the service by the time the fix is seen.
    EXPECT_EQ(service.heard(), (std::vector<std::string>{"GetClient", "DesktopId='velmora'",
                                                         "RequestedAccuracyLevel=8", "Start", "Stop"}));
}

}  // namespace
}  // namespace vtest
