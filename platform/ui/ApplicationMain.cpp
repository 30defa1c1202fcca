/*
 * Runs the application from its command-line options to its exit status. With a window, SdlHost
 * runs the loop; for a screenshot, a loop here runs the main RunLoop until the screen settles,
 * then writes a PNG. Both paths set the delegate, launch and become active in the same way, and
 * both end with the termination steps and a log flush. A separate thread waits for signals and
 * reports them through quitRequested, which the main thread checks. The order of the setup in
 * ApplicationMain matters, because threads inherit the signal mask and video has to start first.
 */
#include "platform/ui/ApplicationMain.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/NamedImages.h"
#include "platform/system/Application.h"
#include "platform/ui/Application.h"
#include "platform/ui/LaunchMarks.h"
#include "platform/ui/ScreenFrames.h"
#include "platform/ui/SdlHost.h"

namespace plat {
namespace {

// Written by the signal thread and read by the main thread, hence atomic.
std::atomic<bool> quitRequested{false};

// SIGINT and SIGTERM end the application through its termination steps, as closing the window does.
void handleTerminationSignals(bool windowed) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the services start their threads, so that only the waiting thread gets them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // The thread is detached and outlives this function, so it captures copies. It may sit in
    // sigwait for the whole run.
    std::thread([signals, windowed] {
        int received = 0;
        sigwait(&signals, &received);
        // Set before the loop is woken, so that the main thread finds it set when it looks. The
        // empty task posted without a window has no work of its own; it only gives the loop
        // something to wake for.
        quitRequested = true;
        if (windowed)
            SdlHost::requestQuit();
        else
            RunLoop::main().post([] {});
    }).detach();
}

int cannotOpenWindow(const std::string& error) {
    std::cerr << "cannot open the window: " << error << "\n"
              << "(without a display, --screenshot FILE writes the screen to a file)\n";
    // Returned as the process's exit status by the callers.
    return 1;
}

// Takes the application from nothing to Active: the delegate must be set first to hear of the
// launch, which runs as Inactive with empty launch options. The delegate's answer to the launch is
// not used.
void launch(const std::shared_ptr<ApplicationDelegate>& delegate) {
    auto& app = Application::sharedApplication();
    app.setDelegate(delegate);
    app.finishLaunching(Json::object());
    app.transitionTo(ApplicationCore::State::Active);
}

// Alternates between running due work, drawing due frames and asking the settle rule whether to
// stop. However the loop ends, by settling, time limit or signal, the picture is still written and
// the termination steps are taken.
int runForScreenshot(const ApplicationOptions& options,
                     const std::shared_ptr<ApplicationDelegate>& delegate) {
    using Clock = std::chrono::steady_clock;
    ScreenFrames frames(options.scale);
    launch(delegate);
    const SettleRule rule;
    RunLoop& loop = RunLoop::main();
    const auto start = Clock::now();
    auto lastChange = start;
    for (;;) {
        loop.runPending();
        auto next = frames.timeUntilNextFrame();
        const auto now = Clock::now();
        // The time to the next frame has three cases: none means nothing waits to be drawn, zero
        // or less means a frame is due now, and more than zero means an animation is under way.
        // Drawing a frame counts as a change and starts the quiet time again.
        if (next && next->count() <= 0) {
            frames.draw();
            lastChange = now;
        }
        const bool animating = next && next->count() > 0;
        // With the default rule and no animation, 1.2 s without change is enough if the next timer
        // is 4 s away. If that timer is 0.5 s away, the wait goes on until 3 s have passed without
        // change.
        if (rule.settled(now - lastChange, animating, loop.timeUntilNextTimer())) break;
        // An animation that repeats for good never settles, so this limit is what ends the wait
        // for it.
        if (now - start >= rule.limit) {
            LOG_WARN("screenshot: the screen did not settle within {:.0f} s", rule.limit.count());
            break;
        }
        if (quitRequested) break;
        // Short slices let the settle rule and quitRequested be checked about every 20 ms even
        // when the loop has nothing to do.
        loop.runFor(Seconds(0.02));
    }
    // The last pass may have left a frame due, or the loop may have ended before any was drawn.
    // Drawing here gives the PNG a current picture in both cases.
    if (frames.frameCount() == 0 || frames.timeUntilNextFrame() == Seconds(0)) frames.draw();
    const bool written = frames.writePNG(*options.screenshot);
    // Comes before the check of the write, so the delegate is told of the end even when the file
    // could not be written.
    Application::sharedApplication().terminate();
    if (!written) {
        std::cerr << "cannot write the screenshot to " << options.screenshot->string() << "\n";
        return 1;
    }
    std::cout << "screenshot: " << options.screenshot->string() << std::endl;
    return 0;
}

}  // namespace

std::optional<ApplicationOptions> ApplicationOptions::parse(const std::vector<std::string>& args,
                                                            std::string& error) {
    ApplicationOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument counts as a missing value: --screenshot followed by "" fails with
        // "--screenshot needs a value".
        const bool hasValue = i + 1 < args.size() && !args[i + 1].empty();
        if (arg == "--scale" && hasValue) {
            const std::string& value = args[++i];
            if (value != "1" && value != "2" && value != "3") {
                error = "--scale takes 1, 2 or 3";
                return std::nullopt;
            }
            // The check above leaves a single digit, so "3" gives 3.
            options.scale = value[0] - '0';
        } else if (arg == "--screenshot" && hasValue) {
            options.screenshot = args[++i];
        } else if (arg == "--screenshot-on-exit" && hasValue) {
            options.screenshotOnExit = args[++i];
        } else if (arg == "--quit-after-first-frame") {
            options.quitAfterFirstFrame = true;
        } else if (arg == "--quit-after-launch") {
            options.quitAfterLaunch = true;
        } else {
            // An option that takes a value gets here only when the value is missing, which needs
            // another message than an unknown option.
            const bool takesValue =
                arg == "--scale" || arg == "--screenshot" || arg == "--screenshot-on-exit";
            error = takesValue ? arg + " needs a value" : "unknown option: " + arg;
            return std::nullopt;
        }
    }
    return options;
}

const char* ApplicationOptions::usage() {
    return "  --scale 1|2|3               pixels per point of the window (default 2)\n"
           "  --screenshot FILE           write the screen to FILE (PNG) once the launch has settled, then "
           "exit;\n"
           "                              needs no display\n"
           "  --screenshot-on-exit FILE   write the window's last frame to FILE when it closes\n"
           "  --quit-after-first-frame    exit once the first frame is on the window, printing when it got\n"
           "                              there (nanoseconds of the monotonic clock)\n"
           "  --quit-after-launch         exit once the screen the launch leads to is on the window, "
           "printing\n"
           "                              when it got there and how long the launch waited\n";
}

int ApplicationMain(const ApplicationOptions& options, std::shared_ptr<ApplicationDelegate> delegate) {
    const bool windowed = !options.screenshot;
    std::string error;
    // Before any thread starts: the display's input method reads the locale's compose table a
    // character at a time, which stdio does several times faster while the process has one thread.
    if (windowed && !SdlHost::initVideo(error)) return cannotOpenWindow(error);
    // Starts a thread, so it has to follow initVideo; the logging and launch tasks come later, so
    // that their threads inherit the blocked signals.
    handleTerminationSignals(windowed);
    log::configure();
    // Icons and pictures are made at the window's density, at least the phone's.
    NamedImages::shared().setScale(std::max(2, options.scale));
    if (!windowed) {
        const int status = runForScreenshot(options, delegate);
        log::flush();
        return status;
    }

    // Each jthread joins when this vector is destroyed, also on the early return below, so a task
    // that doesn't end holds up the exit.
    std::vector<std::jthread> whileWindowOpens;
    for (const auto& task : options.whileWindowOpens) whileWindowOpens.emplace_back(task);
    auto host = SdlHost::open(options.scale, error);
    if (!host) return cannotOpenWindow(error);
    launch(delegate);
    // A signal that came while the window opened or the delegate launched skips the loop and goes
    // straight to the termination steps.
    if (!quitRequested)
        host->run(options.quitAfterFirstFrame ? SdlHost::RunUntil::FirstFrame
                  : options.quitAfterLaunch   ? SdlHost::RunUntil::ReadyScreenShown
                                              : SdlHost::RunUntil::Closed);
    // For launch measurements, which compare it with the process's start.
    const auto ns = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    };
    // The time is empty when the run ended before a frame was shown, for example by a signal;
    // nothing is printed then.
    if ((options.quitAfterFirstFrame || options.quitAfterLaunch) && host->firstFrameShown())
        std::cout << "first frame on the window at " << ns(*host->firstFrameShown())
                  << " ns of the monotonic clock" << std::endl;
    if (options.quitAfterLaunch && host->readyScreenShown())
        std::cout << "launched screen on the window at " << ns(*host->readyScreenShown())
                  << " ns of the monotonic clock, after waiting " << launchmarks::waited().count()
                  << " ns on the network and the launch's own pauses" << std::endl;
    // Runs while the host still exists, so a frame that becomes due during termination can still
    // be drawn into the picture below.
    Application::sharedApplication().terminate();
    int status = 0;
    if (options.screenshotOnExit) {
        auto& frames = host->frames();
        if (frames.frameCount() == 0 || frames.timeUntilNextFrame() == Seconds(0)) frames.draw();
        if (frames.writePNG(*options.screenshotOnExit)) {
            LOG_INFO("window: last frame written to {}", options.screenshotOnExit->string());
        } else {
            std::cerr << "cannot write the screenshot to " << options.screenshotOnExit->string() << "\n";
            status = 1;
        }
    }
    // The host goes before the flush, so that messages logged while it closes are written too.
    host.reset();
    log::flush();
    return status;
}

}  // namespace plat
