/*
 * Runs a dbus-daemon as a child process, reads the address it prints, puts that address in the
 * environment and connects a client to it. Calls and property reads go through this client, so
 * start() must have succeeded before them. Stopping closes the client, ends the daemon and
 * restores the environment, in that order.
 */
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/EnvGuard.h"

namespace vtest {

// unique_ptr does not call its deleter for null, so an empty Variant never reaches
// g_variant_unref.
struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// A session bus of the test's own: a dbus-daemon started by start(), made the session bus of the
// process, with a client connection for the test; ended by stop() or when it goes.
class PrivateSessionBus {
public:
    ~PrivateSessionBus() { stop(); }

    // Use with ASSERT_NO_FATAL_FAILURE.
    void start() {
        // Without forking, the spawned process is the daemon itself and its pid is the one to
        // signal. The address goes to descriptor 1, which is the pipe read below.
        const gchar* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
        gint out = -1;
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_async_with_pipes(
            nullptr, const_cast<gchar**>(argv), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                     G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &daemon_, nullptr, &out, nullptr, &error))
            << (error ? error->message : "");
        // The stream takes over the descriptor, so fclose closes both. fgets waits for the first
        // line and gives null if the daemon exits without printing one.
        FILE* stream = fdopen(out, "r");
        char line[512] = {};
        const bool read = fgets(line, sizeof line, stream) != nullptr;
        fclose(stream);
        ASSERT_TRUE(read) << "dbus-daemon printed no address";
        std::string address = line;
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
        env_.set("DBUS_SESSION_BUS_ADDRESS", address);
        // The message-bus flag makes the client register with the daemon and get a unique name,
        // which it needs before it can send calls.
        client_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        ASSERT_NE(client_, nullptr) << (error ? error->message : "");
    }

    // Each handle is cleared once released, so a second call, such as the destructor's after an
    // explicit stop(), skips both blocks.
    void stop() {
        if (client_) {
            g_dbus_connection_close_sync(client_, nullptr, nullptr);
            g_object_unref(client_);
            client_ = nullptr;
        }
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            // The spawn flags leave reaping to this class; without the wait the ended daemon would
            // stay a zombie.
            waitpid(daemon_, nullptr, 0);
            g_spawn_close_pid(daemon_);
            daemon_ = 0;
        }
        env_.restore();
    }

    GDBusConnection* client() const { return client_; }

    // The reply, or null with a test failure.
    Variant call(const std::string& name, const char* path, const char* interface, const char* method,
                 GVariant* parameters = nullptr) {
        GError* error = nullptr;
        // A floating parameters value is consumed by the call, so callers do not release it. The
        // call gives up after 5000 milliseconds.
        GVariant* reply =
            g_dbus_connection_call_sync(client_, name.c_str(), path, interface, method, parameters, nullptr,
                                        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        EXPECT_NE(reply, nullptr) << method << ": " << (error ? error->message : "");
        g_clear_error(&error);
        return Variant(reply);
    }

    // The property's value, unwrapped; null with a test failure.
    Variant property(const std::string& name, const char* path, const char* interface, const char* property) {
        auto reply = call(name, path, "org.freedesktop.DBus.Properties", "Get",
                          g_variant_new("(ss)", interface, property));
        if (!reply) return nullptr;
        GVariant* boxed = nullptr;
        // Unpacking "v" gives a new reference to the inner value, so it outlives the reply.
        g_variant_get(reply.get(), "(v)", &boxed);
        return Variant(boxed);
    }

private:
    EnvGuard env_;
    GDBusConnection* client_ = nullptr;
    GPid daemon_ = 0;
};

}  // namespace vtest
