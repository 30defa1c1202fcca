#pragma once

#include <optional>
#include <string>
#include <vector>

// Local notifications: texts the application shows the user while it is not in front. Every presented
// notification is kept in a list (tests read it). When desktop display is on and a session bus is
// present, each one is also shown through the freedesktop notification service; a missing bus, program
// or service is no error. Main thread only.
namespace plat {

inline constexpr const char* kLocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";

struct LocalNotification {
    std::string alertBody;
    // kLocalNotificationDefaultSoundName for the platform's default sound; none for silence.
    std::optional<std::string> soundName;
    bool operator==(const LocalNotification&) const = default;
};

class LocalNotifications {
public:
    static LocalNotifications& shared();

    void presentLocalNotificationNow(const LocalNotification& notification);
    // Presented so far, oldest first.
    const std::vector<LocalNotification>& presentedNotifications() const { return presented_; }
    void clearPresentedNotifications() { presented_.clear(); }

    // Off until the application turns it on, so that tests never reach the desktop.
    void setShowsOnDesktop(bool shows) { showsOnDesktop_ = shows; }
    bool showsOnDesktop() const { return showsOnDesktop_; }
    // A session bus address in the environment, or the usual socket under XDG_RUNTIME_DIR.
    static bool sessionBusAvailable();
    // The program and arguments that ask the notification service to show `notification` (run without
    // a shell; every text is quoted as a GVariant string).
    static std::vector<std::string> desktopCommand(const LocalNotification& notification,
                                                   const std::string& applicationName);
    // `text` as a GVariant text-format string literal.
    static std::string gvariantString(const std::string& text);

    LocalNotifications() = default;  // use shared()

private:
    void showOnDesktop(const LocalNotification& notification);

    std::vector<LocalNotification> presented_;
    bool showsOnDesktop_ = false;
};

}  // namespace plat
