/*
 * Records each presented notification and, when desktop display is on and a session bus seems
 * present, builds a gdbus command line and hands it to a serial queue. The main thread does not
 * wait for the program; starting it and collecting its exit status happen on the queue, one
 * notification after another. Nothing is reported back to the caller: a failed start or a non-zero
 * exit ends in a debug log line.
 */
#include "platform/system/LocalNotifications.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/core/BuildInfo.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"

extern char** environ;

namespace plat {
namespace {

// Runs the program and waits for it, off the main loop; failures are only logged.
void runQuietly(const std::vector<std::string>& command) {
    // The pointers refer to the strings inside `command`, which must stay unchanged until the
    // program is started. The closing null marks the end of the arguments.
    std::vector<char*> argv;
    for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Returns an error number directly instead of setting errno, hence the comparison of rc with
    // 0.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        LOG_DEBUG("desktop notification not shown: {} cannot be started", command.front());
        return;
    }
    int status = 0;
    // Besides giving the exit status, the wait reaps the child; without it each notification would
    // leave a zombie process.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        LOG_DEBUG("desktop notification not shown: the notification service did not answer");
}

std::shared_ptr<DispatchQueue> displayQueue() {
    static auto queue = DispatchQueue::serial("LocalNotificationsDisplayQueue");
    return queue;
}

}  // namespace

LocalNotifications& LocalNotifications::shared() {
    return sharedInstance<LocalNotifications>();
}

void LocalNotifications::presentLocalNotificationNow(const LocalNotification& notification) {
    ASSERT_MAIN_THREAD();
    // Recorded before the desktop checks, so the list is complete even when nothing is shown.
    presented_.push_back(notification);
    if (showsOnDesktop_ && sessionBusAvailable()) showOnDesktop(notification);
}

bool LocalNotifications::sessionBusAvailable() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat info {};
    // Checks only that a socket exists at that path; no connection is tried.
    return stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string LocalNotifications::gvariantString(const std::string& text) {
    std::string out = "'";
    // Unsigned, because bytes of UTF-8 text above 0x7f could be negative as plain char and would
    // wrongly pass the control character test below.
    for (unsigned char c : text) {
        if (c == '\\' || c == '\'' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += "'";
    return out;
}

std::vector<std::string> LocalNotifications::desktopCommand(const LocalNotification& notification,
                                                            const std::string& applicationName) {
    // The type is written out because an empty dictionary gives the parser nothing to infer it
    // from. Any soundName selects the same hint; its text is not passed on.
    std::string hints = "@a{sv} {}";
    if (notification.soundName) hints = "@a{sv} {'sound-name': <'message-new-instant'>}";
    return {"gdbus",
            "call",
            "--session",
            "--dest",
            "org.freedesktop.Notifications",
            "--object-path",
            "/org/freedesktop/Notifications",
            "--method",
            "org.freedesktop.Notifications.Notify",
            gvariantString(applicationName),
            "@u 0",
            gvariantString(""),
            gvariantString(applicationName),
            gvariantString(notification.alertBody),
            "@as []",
            hints,
            "@i -1"};
}

void LocalNotifications::showOnDesktop(const LocalNotification& notification) {
    auto command = desktopCommand(notification, buildinfo::displayName());
    // The block owns the command, since it may run after the caller's notification is gone.
    displayQueue()->async([command = std::move(command)] { runQuietly(command); });
}

}  // namespace plat
