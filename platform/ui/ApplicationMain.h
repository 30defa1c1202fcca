#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Time.h"

namespace plat {

class ApplicationDelegate;

// How the application runs on the desktop.
struct ApplicationOptions {
    // Pixels per point of the window: 1, 2 or 3.
    int scale = 2;
    // Writes the screen to this PNG once the launch has settled and exits, without a window.
    std::optional<std::filesystem::path> screenshot;
    // Writes the last frame to this PNG when the window closes.
    std::optional<std::filesystem::path> screenshotOnExit;
    // Ends the process once the first frame is on the window, and prints when it got there on the
    // monotonic clock (launch measurements).
    bool quitAfterFirstFrame = false;
    // Ends the process once the first frame after the launch flow's screen was ready is on the window,
    // and prints when it got there and how long the launch flow waited on the outside world
    // (plat::launchmarks).
    bool quitAfterLaunch = false;
    // Work the launch needs soon, each task on a thread of its own while the window opens (not with
    // --screenshot).
    std::vector<std::function<void()>> whileWindowOpens;

    // The options of `args` (the program's arguments after its name); null with `error` set when
    // one is unknown or lacks its value.
    static std::optional<ApplicationOptions> parse(const std::vector<std::string>& args, std::string& error);
    static const char* usage();
};

// When the launch counts as settled for --screenshot: nothing on screen changed and nothing
// animated for `quiet`, and no timer falls due within `lookahead` (a timer that fires soon is work
// still to come) or nothing changed for `longQuiet` whatever the timers; at the latest after `limit`.
struct SettleRule {
    Seconds quiet{1.0};
    Seconds lookahead{2.5};
    Seconds longQuiet{3.0};
    Seconds limit{20.0};
    bool settled(Seconds sinceChange, bool animating, std::optional<Seconds> nextTimer) const {
        if (animating || sinceChange < quiet) return false;
        return !nextTimer || *nextTimer >= lookahead || sinceChange >= longQuiet;
    }
};

// Runs the application: the platform launches with `delegate` (didFinishLaunchingWithOptions, then
// active), shows its windows in one desktop window and runs the main loop until that window is
// closed or the process is asked to end (SIGINT, SIGTERM), then takes the termination steps.
// Returns the process's exit status.
int ApplicationMain(const ApplicationOptions& options, std::shared_ptr<ApplicationDelegate> delegate);

}  // namespace plat
