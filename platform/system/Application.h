#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

// The running application without its windows: lifecycle state and notifications, the icon badge
// number, and opening addresses outside the application: web addresses go to the desktop's opener,
// anything else gets a short message that this device cannot open it. Every address is recorded, so
// tests can read what was opened. Main thread only.
namespace plat {

inline constexpr const char* kApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

// A remote-control event of the audio session: type 2 is remote control, subtypes 100 play, 101 pause,
// 102 stop, 103 toggle, 104 next track, 105 previous track.
struct RemoteControlEvent {
    int type = 0;
    int subtype = 0;
};

class ApplicationCore {
public:
    // What the windowed application above does for the system side: show a short message in the key
    // window, hand a remote-control event to the application's delegate. Set once, at its static
    // initialisation; until then both do nothing (no window, no delegate).
    using NoticePresenter = std::function<void(const std::string& message)>;
    using RemoteControlReceiver = std::function<void(const RemoteControlEvent&)>;
    static bool setWindowHooks(NoticePresenter presenter, RemoteControlReceiver receiver);
    static void showNotice(const std::string& message);
    // Main loop only.
    static void receiveRemoteControl(const RemoteControlEvent& event);

    enum class State { Active, Inactive, Background };

    static ApplicationCore& shared();

    State applicationState() const { return state_; }
    // Moves to `state` through the states in between, posting on the default centre what the
    // platform posts on the way (will resign active, did enter background, will enter foreground,
    // did become active).
    void transitionTo(State state);
    // Sets the state without notifications (a launch straight into the background).
    void setApplicationState(State state) { state_ = state; }
    void postDidFinishLaunching();
    void postWillTerminate();

    long applicationIconBadgeNumber() const { return badge_; }
    // Negative numbers clear the badge, as 0 does.
    void setApplicationIconBadgeNumber(long number) { badge_ = number < 0 ? 0 : number; }

    // http, https and the registered schemes can be opened.
    bool canOpenURL(const std::string& url) const;
    // Records the address and hands it to the opener when it can be opened (the opener is started
    // and left to itself); otherwise shows that this device cannot open it. True when the opener was
    // started, or when there is no opener to start and the address could be opened.
    bool openURL(const std::string& url);
    void registerOpenableScheme(const std::string& scheme);
    const std::vector<std::string>& openedURLs() const { return opened_; }

    // The program (and leading arguments) that opens an address, the address appended; run without a
    // shell. The desktop's opener by default; empty: addresses are only recorded (tests).
    void setURLOpener(std::vector<std::string> command) { opener_ = std::move(command); }
    const std::vector<std::string>& urlOpener() const { return opener_; }

    ApplicationCore() = default;  // use shared()

private:
    State state_ = State::Active;
    long badge_ = 0;
    std::set<std::string> schemes_;
    std::vector<std::string> opened_;
    std::vector<std::string> opener_{"xdg-open"};
};

}  // namespace plat
