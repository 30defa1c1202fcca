// Memory of the application after a walk through every screen, and after a second identical walk in
// the same process: whatever the second walk adds is kept by something that should have let go. The
// application runs in process on a manual clock, in its window as people run it (the desktop window
// host on a virtual X display, Xvfb, that this program starts; every frame drawn is put on the
// window), against the simulator in a process of its own, so that its code and heap are not counted.
// Prints the proportional set size (PSS: each page shared with other processes counted as this
// process's share, what the system charges it) beside resident memory (VmRSS, VmHWM), the heap in use
// (mallinfo2), the image loader's and the URL cache's memory levels after launch and after each walk,
// with the peaks of PSS and of the resident anonymous and file-backed and shared parts sampled at each
// step, the screens each walk opened and those still alive after it (the exit status is 1 when one is),
// then resident memory once the allocator has given back what it kept free (malloc_trim), the bounds
// of the caches, and the peak of the teardown (window, screens, services, log) that follows.
// Target: PSS under 48 MiB after a walk through every tab and at most ten screens in the window, and
// at each step of it; printed met or missed with the load average (other processes sharing the
// libraries' pages lower PSS), the exit status 1 on a miss (a smoke run's verdicts are not judged).
//
// Two launches in one home, each a process of its own: the first launch (one walk), which finds nothing
// kept and draws the pictures, then a later launch (the walks asked for), which finds what the first
// kept, as every launch after a person's first does.
//
//   velmora_memory_walk [walks] [--screens N] [--windowless] [--smoke] [--held] [--maps] [--trace]
//
// Two walks by default. --screens N opens at most N screens in each walk, spread over the tabs (every
// tab is still visited). --windowless draws the frames in memory only, without the window (where there
// is no Xvfb). --smoke shows each screen only until its transition has ended (half a second of the
// walk's clock instead of one to three; the launch's twenty) at ten frames a second instead of twenty,
// and opens one of the dashboard's cards, to check that the walk still runs. --held ends
// the later launch right after its last reading, without tearing anything down, so that what a heap profiler
// reports as never freed is what the process held then. --maps prints the later launch's resident memory by
// mapping after its last walk. --trace prints each rise of the peak by a quarter of a MB or more, with
// the screen last opened, so that the screen that sets the peak can be found.
#include <cxxabi.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "Verdict.h"
#include "app/AppDelegateFactory.h"
#include "app/VLMAppDelegate.h"
#include "app/VLMRootViewController.h"
#include "module/account/VLMAccountManager.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Shutdown.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/NamedImages.h"
#include "platform/net/ImageLoader.h"
#include "platform/net/NetworkStatus.h"
#include "platform/net/UrlCache.h"
#include "platform/text/Crypto.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenFrames.h"
#include "platform/ui/SdlHost.h"
#include "platform/ui/SegmentedControl.h"
#include "ui/city/VLMCityViews.h"
#include "ui/city/VLMKessmontViewController.h"
#include "ui/common/VLMActivityTempViewController.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/finance/VLMFinanceListViewControllers.h"
#include "ui/fm/VLMFMRootViewController.h"
#include "ui/main/VLMMainContentViewController.h"
#include "ui/main/VLMMainViewControllerV2.h"
#include "ui/personal/VLMPersonalViewController.h"
#include "ui/portal/VLMDVKCreativityListViewController.h"
#include "ui/portal/VLMDrovankTourViewController.h"
#include "ui/portal/VLMPortalContainerViewController.h"
#include "ui/portal/VLMPortalContentViewController.h"
#include "ui/portal/VLMPortalListViewController.h"
#include "ui/wifi/VLMNetworkViewController.h"
#include "ui/wifi/VLMWifiLocationViewController.h"

namespace {

namespace fs = std::filesystem;

// What the system charges the process: each page it shares with other processes counted as its share
// (the proportional set size, from /proc/self/smaps_rollup).
struct Pss {
    long kb = 0;
    long anonKb = 0;
    long fileKb = 0;
    long shmemKb = 0;
};

Pss readPss() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    Pss p;
    for (std::string line; std::getline(rollup, line);) {
        const auto field = [&](const char* name, long& out) {
            const std::size_t n = std::char_traits<char>::length(name);
            if (line.compare(0, n, name) == 0) out = std::strtol(line.c_str() + n, nullptr, 10);
        };
        field("Pss:", p.kb);
        field("Pss_Anon:", p.anonKb);
        field("Pss_File:", p.fileKb);
        field("Pss_Shmem:", p.shmemKb);
    }
    return p;
}

struct Reading {
    long rssKb = 0;
    long hwmKb = 0;
    Pss pss;
    std::size_t heapBytes = 0;
    std::size_t imageLoaderBytes = 0;
    std::size_t urlCacheBytes = 0;
};

long statusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

Reading read() {
    Reading r;
    r.rssKb = statusField("VmRSS");
    r.hwmKb = statusField("VmHWM");
    r.pss = readPss();
    const struct mallinfo2 info = mallinfo2();
    r.heapBytes = info.uordblks + info.hblkhd;
    r.imageLoaderBytes = plat::ImageLoader::shared().memoryBytes();
    r.urlCacheBytes = plat::UrlCache::shared()->currentMemoryUsage();
    return r;
}

std::string typeName(const plat::ViewController& screen) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(screen).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(screen).name();
    std::free(name);
    return out;
}

double mb(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

void print(const char* when, const Reading& r) {
    std::printf(
        "%-14s pss %6.1f MB (anonymous %.1f, files %.1f, shared memory %.1f)  rss %6.1f MB  hwm %6.1f MB\n"
        "%-14s heap in use %5.1f MB  image loader %4.1f MB  url cache %4.1f MB\n",
        when, r.pss.kb / 1024.0, r.pss.anonKb / 1024.0, r.pss.fileKb / 1024.0, r.pss.shmemKb / 1024.0,
        r.rssKb / 1024.0, r.hwmKb / 1024.0, "", mb(static_cast<double>(r.heapBytes)),
        mb(static_cast<double>(r.imageLoaderBytes)), mb(static_cast<double>(r.urlCacheBytes)));
}

// The largest PSS read every millisecond on a thread of its own while it lives.
class PssSampler {
public:
    PssSampler()
        : thread_([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  peakKb_ = std::max(peakKb_.load(), readPss().kb);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    long stop() {
        thread_.request_stop();
        thread_.join();
        return std::max(peakKb_.load(), readPss().kb);
    }

private:
    std::atomic<long> peakKb_{0};
    std::jthread thread_;
};

// The simulator (velmora-sim) as a child process. It ends with this process, also when the walk
// crashes; its output goes to a log beside its settings, shown when it fails to start.
// Starts `argv` (looked up on PATH unless a path) with its output in `output` (when open) and
// `inherited` left open across exec; the child ends with this process. Everything it needs is made
// before the fork: between fork and exec it only calls what is safe in a copy of a process that may
// have threads. -1 when it cannot start.
pid_t spawnChild(std::vector<std::string> argv, int output, int inherited = -1) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        if (output >= 0) {
            dup2(output, 1);
            dup2(output, 2);
        }
        if (inherited >= 0) fcntl(inherited, F_SETFD, 0);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

class SimulatorProcess {
public:
    explicit SimulatorProcess(const fs::path& folder)
        : settingsFile_(folder / "settings.json"), logFile_(folder / "sim.log") {}
    ~SimulatorProcess() { stop(); }
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts it and waits until it has written its settings; none when it does not within `limit` or
    // ends first (the reason is on stderr).
    std::optional<plat::Json> start(std::chrono::milliseconds limit) {
        std::error_code ec;
        fs::create_directories(settingsFile_.parent_path(), ec);
        // Watched before the start, so that no write is missed.
        const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0 || inotify_add_watch(watch, settingsFile_.parent_path().c_str(),
                                           IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            if (watch >= 0) close(watch);
            std::fprintf(stderr, "cannot watch %s\n", settingsFile_.parent_path().c_str());
            return std::nullopt;
        }
        if (!spawn()) {
            close(watch);
            std::fprintf(stderr, "cannot start the simulator (%s)\n", VELMORA_SIM_PROGRAM);
            return std::nullopt;
        }
        auto settings = waitForSettings(watch, limit);
        close(watch);
        if (!settings) {
            const bool running = pid_ > 0;
            stop();
            std::fprintf(stderr, "the simulator (%s) %s; its output:\n%s", VELMORA_SIM_PROGRAM,
                         running ? "wrote no settings in time" : "ended without writing its settings",
                         plat::readFile(logFile_).value_or("").c_str());
        }
        return settings;
    }

    // SIGTERM, which it answers by stopping its servers; SIGKILL when it has not ended after 5 s.
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (!ended(std::chrono::milliseconds(5000))) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
        if (pidfd_ >= 0) close(pidfd_);
        pidfd_ = -1;
    }

private:
    bool spawn() {
        const int output = open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (output < 0) return false;
        const pid_t pid = spawnChild({VELMORA_SIM_PROGRAM, "--settings", settingsFile_.string()}, output);
        close(output);
        if (pid < 0) return false;
        pid_ = pid;
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        return true;
    }

    // The settings once they parse; looked at again whenever the folder changes, and given up on when
    // the child ends or `limit` passes.
    std::optional<plat::Json> waitForSettings(int watch, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (auto text = plat::readFile(settingsFile_)) {
                auto settings = plat::Json::parse(*text, nullptr, false);
                if (settings.is_object()) return settings;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || ended(std::chrono::milliseconds(0))) return std::nullopt;
            // Without a process descriptor the child's end is noticed at the next folder change or
            // the limit.
            pollfd entries[2] = {{watch, POLLIN, 0}, {pidfd_, POLLIN, 0}};
            if (::poll(entries, pidfd_ >= 0 ? 2 : 1, static_cast<int>(left.count())) > 0) {
                char buffer[4096];
                while (::read(watch, buffer, sizeof buffer) > 0) {
                }
            }
        }
    }

    // Whether the child has ended (and is reaped) within `limit`.
    bool ended(std::chrono::milliseconds limit) {
        if (pid_ <= 0) return true;
        if (pidfd_ >= 0 && limit.count() > 0) {
            pollfd entry{pidfd_, POLLIN, 0};
            ::poll(&entry, 1, static_cast<int>(limit.count()));
        }
        if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
        pid_ = -1;
        return true;
    }

    fs::path settingsFile_;
    fs::path logFile_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

// A virtual X display (Xvfb) for the launches' windows, ended with this process.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts it; its name (":N") once it listens, none when it ends first or `limit` passes.
    std::optional<std::string> start(const fs::path& log, std::chrono::milliseconds limit) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Xvfb picks a free display number and writes it to the pipe.
        const pid_t pid = spawnChild(
            {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x1400x24", "-nolisten", "tcp"},
            output, fds[1]);
        close(fds[1]);
        if (output >= 0) close(output);
        if (pid < 0) {
            close(fds[0]);
            return std::nullopt;
        }
        pid_ = pid;
        // The pipe ends (and reads nothing more) if Xvfb gives up.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + limit;
        for (char c; number.find('\n') == std::string::npos;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd entry{fds[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
            if (::read(fds[0], &c, 1) != 1) break;
            number += c;
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) return std::nullopt;
        return ":" + number.substr(0, number.find('\n'));
    }

private:
    pid_t pid_ = -1;
};

// One launch of the application in this process, in `home`, against the simulator whose settings are in
// `settingsFile`.
class Walk {
public:
    Walk(const fs::path& home, fs::path settingsFile, std::optional<int> screensPerWalk, bool windowed,
         bool smoke, bool trace)
        : settingsFile_(std::move(settingsFile)),
          screensPerWalk_(screensPerWalk),
          windowed_(windowed),
          smoke_(smoke),
          trace_(trace) {
        // As the application's main: the display is reached before any thread starts.
        std::string error;
        if (windowed_ && !plat::SdlHost::initVideo(error))
            std::fprintf(stderr, "cannot reach the display: %s\n", error.c_str());
        setenv("VELMORA_HOME", home.c_str(), 1);
        unsetenv("VELMORA_SETTINGS");
        plat::log::configure();
        loop().setClock(std::make_shared<plat::ManualClock>());
    }
    ~Walk() { tearDown(); }

    // As the application ends: the window closed, the screens let go, the services stopped. `stage`
    // is called after each step.
    void tearDown(const std::function<void(const char*)>& stage = {}) {
        if (tornDown_) return;
        tornDown_ = true;
        const auto after = [&](const char* what) {
            if (stage) stage(what);
        };
        frames_.reset();
        host_.reset();
        after("window closed");
        delegate_.reset();
        plat::Application::sharedApplication().setDelegate(nullptr);
        after("screens let go");
        plat::shutdown();
        after("services stopped");
        plat::log::shutdown();
        after("log closed");
    }

    // The simulator's settings loaded as the application loads them.
    bool connect() {
        const auto settings = plat::Json::parse(plat::readFile(settingsFile_).value_or(""), nullptr, false);
        if (!settings.is_object()) {
            std::fprintf(stderr, "no simulator settings in %s\n", settingsFile_.c_str());
            return false;
        }
        for (const auto& [key, value] : settings.items()) plat::BuildSettings::shared().set(key, value);
        return true;
    }

    // A signed-in user on a mobile network, launched as the platform launches it, until the main
    // screen is up.
    bool launch() {
        plat::NetworkStatus::sharedInstance().setOverride({plat::kReachabilityCellular, std::nullopt, ""});
        VLMAccountManager::sharedInstance().saveAccount(
            VLMAccount("13800000000", "pw-Secret9", std::nullopt, 1));
        plat::NamedImages::shared().setScale(2);
        if (windowed_) {
            // The window opens as the application's main opens it, with the same work on threads of
            // their own meanwhile.
            std::vector<std::jthread> whileWindowOpens;
            whileWindowOpens.emplace_back([] {
                plat::Image::named("btn_red_normal");
                plat::Image::named("icon_nav_back");
            });
            whileWindowOpens.emplace_back([] { plat::sha256Digest(""); });
            std::string error;
            host_ = plat::SdlHost::open(2, error);
            if (!host_) {
                std::fprintf(stderr, "cannot open the window: %s\n", error.c_str());
                return false;
            }
        }
        auto& app = plat::Application::sharedApplication();
        delegate_ = std::static_pointer_cast<VLMAppDelegate>(makeApplicationDelegate());
        app.setDelegate(delegate_);
        app.finishLaunching(plat::Json::object());
        app.transitionTo(plat::ApplicationCore::State::Active);
        if (!windowed_) frames_ = std::make_unique<plat::ScreenFrames>(2);
        // The launch flow runs on timers: manual time moves until the main screen is up.
        for (int i = 0; i < 600 && !main(); ++i) {
            loop().runFor(plat::Seconds(0.1));
            loop().runUntilIdle(plat::Seconds(1));
        }
        if (!main()) return false;
        pump(20);
        return true;
    }

    // Every tab, and the screens each opens (or as many as the walk's share of screens allows), pushed
    // and popped; ends on the home tab.
    void walkOnce() {
        screensLeft_ = screensPerWalk_;
        share(5);
        homeTab();
        tab(1);
        share(4);
        portal();
        tab(2);
        share(3);
        promotions();
        tab(3);
        share(2);
        hotspots();
        tab(4);
        share(1);
        personal();
        tab(0);
        pump(2);
    }

    std::vector<std::string> visited() const {
        std::vector<std::string> names;
        for (const auto& entry : screens_) names.push_back(entry.first);
        return names;
    }

    // The screens opened by the walks that something still holds, the one on show excepted.
    std::vector<std::string> stillAlive() {
        std::vector<std::string> alive;
        const auto shown = main() ? main()->currentContentViewController.lock() : nullptr;
        for (const auto& [name, weak] : screens_) {
            auto screen = weak.lock();
            if (!screen || screen == shown) continue;
            alive.push_back(name + " (" + typeName(*screen) + ")");
        }
        return alive;
    }
    void forgetVisited() { screens_.clear(); }

private:
    static plat::RunLoop& loop() { return plat::RunLoop::main(); }

    std::shared_ptr<VLMMainViewControllerV2> main() {
        auto root = delegate_ ? delegate_->rootViewController() : nullptr;
        return root ? root->currentContentViewController.lock() : nullptr;
    }
    std::shared_ptr<VLMNavigationViewController> stack() {
        auto m = main();
        return m ? m->customNavigationController.lock() : nullptr;
    }

    // Manual time in steps with the answers let in between, a frame drawn whenever one is due, then
    // everything started has finished.
    void pump(double seconds = 1.0) {
        // A smoke run shows each screen only until its transition has ended, at half the frame rate.
        if (smoke_) seconds = std::min(seconds, 0.5);
        const double step = smoke_ ? 0.1 : 0.05;
        const int steps = static_cast<int>(seconds / step + 0.5);
        for (int i = 0; i < steps; ++i) {
            loop().runFor(plat::Seconds(step));
            loop().runUntilIdle(plat::Seconds(0.2));
            if (auto due = frames().timeUntilNextFrame(); due && due->count() <= step) draw();
            tracePeak();
        }
        if (!loop().runUntilIdle(plat::Seconds(20))) std::fprintf(stderr, "the loop did not become idle\n");
        draw();
        tracePeak();
    }

    // The kernel keeps the peak of the total only; the peaks of its two parts are sampled at each step:
    // the anonymous pages, which are the program's own, and the pages of files and shared memory (the
    // program, its libraries, fonts, the window's image shared with the X server).
    void samplePeaks() {
        std::ifstream status("/proc/self/status");
        long anon = 0, file = 0, shmem = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("RssAnon:", 0) == 0) anon = std::strtol(line.c_str() + 8, nullptr, 10);
            if (line.rfind("RssFile:", 0) == 0) file = std::strtol(line.c_str() + 8, nullptr, 10);
            if (line.rfind("RssShmem:", 0) == 0) shmem = std::strtol(line.c_str() + 9, nullptr, 10);
        }
        peakAnonKb_ = std::max(peakAnonKb_, anon);
        peakFileKb_ = std::max(peakFileKb_, file + shmem);
        peakPssKb_ = std::max(peakPssKb_, readPss().kb);
    }

public:
    long peakPssKb() const { return peakPssKb_; }
    long peakAnonKb() const { return peakAnonKb_; }
    long peakFileKb() const { return peakFileKb_; }

private:
    void tracePeak() {
        samplePeaks();
        if (!trace_) return;
        const long hwmKb = statusField("VmHWM");
        if (hwmKb < tracedHwmKb_ + 256) return;
        tracedHwmKb_ = hwmKb;
        const Reading r = read();
        std::printf("  peak %6.1f MB  rss %6.1f MB  heap in use %5.1f MB  with %s\n", r.hwmKb / 1024.0,
                    r.rssKb / 1024.0, mb(static_cast<double>(r.heapBytes)), lastNoted_.c_str());
    }

    plat::ScreenFrames& frames() { return host_ ? host_->frames() : *frames_; }
    // In the window, also put on it.
    void draw() {
        if (host_)
            host_->drawFrame();
        else
            frames_->draw();
    }

    // A walk limited to some screens spreads them over the tabs still to come: this tab may open its
    // even share of what is left.
    void share(int tabsLeft) {
        if (screensLeft_) tabQuota_ = *screensLeft_ / tabsLeft;
    }
    // Whether this tab may open one more screen.
    bool room() const { return !screensLeft_ || tabQuota_ > 0; }

    void note(const std::string& name, const std::shared_ptr<plat::ViewController>& screen,
              bool isScreen = true) {
        if (!screen) return;
        tracePeak();
        lastNoted_ = name;
        screens_.emplace_back(name, screen);
        if (isScreen && screensLeft_) {
            --*screensLeft_;
            --tabQuota_;
        }
    }

    void tab(long index) {
        auto m = main();
        if (!m) return;
        m->onBottomButtonSelected(index);
        note("tab " + std::to_string(index), m->currentContentViewController.lock(), false);
        pump(2);
    }

    // Pushes a screen on the main stack, shows it for a while, then pops it.
    void visit(const std::string& name, const std::shared_ptr<VLMViewController>& screen) {
        auto s = stack();
        if (!s || !screen || !room()) return;
        note(name, screen);
        s->pushViewController(screen, true);
        pump(3);
        s->popViewControllerAnimated(true);
        pump(1);
    }

    // Presentations start from the window's root controller: the controller at the end of their chain.
    std::shared_ptr<plat::ViewController> topPresented() {
        std::shared_ptr<plat::ViewController> top = delegate_->window->rootViewController();
        while (top && top->presentedViewController()) top = top->presentedViewController();
        return top;
    }
    void dismissTop() {
        auto top = topPresented();
        if (auto presenter = top ? top->presentingViewController() : nullptr)
            presenter->dismissViewController(true);
        pump(1);
    }

    // Runs what presents a screen, shows it for a while and dismisses it.
    void presented(const std::string& name, const std::function<void()>& open) {
        if (!room()) return;
        const auto before = topPresented();
        open();
        pump(3);
        const auto shown = topPresented();
        if (shown == before) {
            std::fprintf(stderr, "%s: nothing was presented\n", name.c_str());
            return;
        }
        note(name, shown);
        dismissTop();
    }

    void homeTab() {
        tab(0);
        auto m = main();
        auto pager = m ? std::dynamic_pointer_cast<VLMMainContentViewController>(
                             m->currentContentViewController.lock())
                       : nullptr;
        if (!pager || pager->contentViewControllers.size() < 3) return;

        // The dashboard: every tile opens its card under its row, then the weather detail and every
        // screen the cards open.
        auto dashboard =
            std::dynamic_pointer_cast<VLMKessmontViewController>(pager->contentViewControllers[0]);
        note("dashboard", dashboard, false);
        if (dashboard && dashboard->collectionView) {
            using Tile = VLMKessmontViewController::ItemType;
            for (Tile tile :
                 {Tile::TypePlate, Tile::TypeStockIndex, Tile::TypeGas, Tile::TypeTraffic, Tile::TypeRivers,
                  Tile::TypeFood, Tile::TypeRoad, Tile::TypeSports, Tile::TypeLottery}) {
                const long type = static_cast<long>(tile);
                // A smoke run opens the first card only.
                if (dashboard->items.size() < 2 || (smoke_ && tile != Tile::TypePlate)) break;
                const auto& tiles = dashboard->items[1];
                for (std::size_t i = 0; i < tiles.size(); ++i)
                    if (tiles[i] && tiles[i]->type == type) {
                        dashboard->didSelectItemAtIndexPath(*dashboard->collectionView,
                                                            plat::IndexPath::forItem(static_cast<int>(i), 1));
                        pump(2);
                        break;
                    }
            }
            presented("weather detail", [&] {
                dashboard->didSelectItemAtIndexPath(*dashboard->collectionView,
                                                    plat::IndexPath::forItem(0, 0));
            });
        }
        for (auto [name, screen] : {std::pair{"plate trend", VLMCityScreen::PlateTrend},
                                    std::pair{"fuel trend", VLMCityScreen::GasTrend},
                                    std::pair{"food prices", VLMCityScreen::PriceList},
                                    std::pair{"lottery", VLMCityScreen::LotteryDetail},
                                    std::pair{"road closures", VLMCityScreen::RoadClosureList},
                                    std::pair{"rivers", VLMCityScreen::RiversLocation}})
            visit(name, std::dynamic_pointer_cast<VLMViewController>(vlm_makeCityScreen(screen)));

        // Finance and its lists.
        if (!room()) return;
        pager->onTopButtonSelected(1);
        pump(2);
        note("finance", pager->contentViewControllers[1]);
        visit("hot stocks", std::make_shared<VLMHotStocksViewController>());
        visit("stock list", std::make_shared<VLMStockListViewController>());
        visit("industries", std::make_shared<VLMIndustryViewController>());
        visit("companies", std::make_shared<VLMCompanyListViewController>());
        visit("stock search", std::make_shared<VLMStockSearchViewController>());
        visit("finance news", std::make_shared<VLMFinanceNewsListViewController>());

        // The districts page and the district's screens.
        if (!room()) return;
        pager->onTopButtonSelected(2);
        pump(2);
        note("districts", pager->contentViewControllers[2]);
        visit("tourism guide", std::make_shared<VLMDrovankTourViewController>());
        visit("activities", std::make_shared<VLMDVKCreativityListViewController>());

        // The radio: its home over the pager, the more-radios list, a radio, the player.
        if (!room()) return;
        pager->onTopButtonSelected(0);
        pump(1);
        pager->fmAction();
        pump(3);
        auto navigation = std::dynamic_pointer_cast<plat::NavigationController>(topPresented());
        auto fm = navigation
                      ? std::dynamic_pointer_cast<VLMFMRootViewController>(navigation->topViewController())
                      : nullptr;
        note("radio home", fm);
        if (fm && room()) {
            fm->showMoreHotRaido();
            pump(3);
            note("more radios", navigation->topViewController());
            navigation->popViewControllerAnimated(true);
            pump(1);
            for (int section = 1; section < static_cast<int>(fm->items.size()); ++section)
                if (!fm->items[static_cast<std::size_t>(section)].empty() && fm->collectionView)
                    presented("radio", [&] {
                        fm->didSelectItemAtIndexPath(*fm->collectionView,
                                                     plat::IndexPath::forItem(0, section));
                    });
            presented("player", [&] { fm->tapPlayerTool(); });
        }
        dismissTop();
    }

    void portal() {
        auto m = main();
        auto container = m ? std::dynamic_pointer_cast<VLMPortalContainerViewController>(
                                 m->currentContentViewController.lock())
                           : nullptr;
        if (!container || !container->portalListViewController) return;
        auto list = container->portalListViewController;
        pump(3);
        // Every submenu of every menu, then the detail page of an address.
        std::vector<std::shared_ptr<plat::Button>> buttons;
        for (const auto& menu : list->menus)
            if (menu)
                for (const auto& button : menu->subMenuButtons) buttons.push_back(button);
        for (const auto& button : buttons) {
            if (!room()) break;
            list->onSubmenuButtonPressed(*button);
            pump(2);
            if (auto content = container->portalContentViewController;
                content && !content->viewControllers().empty())
                note("portal " + typeName(*content->viewControllers().front()),
                     content->viewControllers().front());
        }
        list->resetToMainMenu();
        pump(2);
    }

    void promotions() {
        auto m = main();
        auto page = m ? std::dynamic_pointer_cast<VLMActivityTempViewController>(
                            m->currentContentViewController.lock())
                      : nullptr;
        auto s = stack();
        if (!page || !page->tableView || !s) return;
        pump(2);
        // Every promotion opens its page in the web page screen.
        for (int section = 0; section < page->numberOfSectionsInTableView(*page->tableView) && room();
             ++section) {
            const auto before = s->topViewController();
            page->didSelectRowAtIndexPath(*page->tableView, plat::IndexPath::forRow(0, section));
            pump(3);
            if (s->topViewController() != before) {
                note("promotion page", s->topViewController());
                s->popViewControllerAnimated(true);
                pump(1);
            }
        }
    }

    void hotspots() {
        auto m = main();
        auto network =
            m ? std::dynamic_pointer_cast<VLMNetworkViewController>(m->currentContentViewController.lock())
              : nullptr;
        if (!network) return;
        auto finder = std::dynamic_pointer_cast<VLMWifiLocationViewController>(
            VLMNetworkViewController::hotspotFinderFactory()());
        auto s = stack();
        if (!finder || !s || !room()) return;
        note("hotspot finder", finder);
        s->pushViewController(finder, true);
        pump(5);
        // The list, then the map again.
        for (int segment : {1, 0}) {
            if (!finder->segmentControl) break;
            finder->segmentControl->setSelectedSegmentIndex(segment);
            finder->onSegValueChanged(*finder->segmentControl);
            pump(3);
        }
        s->popViewControllerAnimated(true);
        pump(1);
    }

    void personal() {
        auto m = main();
        auto hub =
            m ? std::dynamic_pointer_cast<VLMPersonalViewController>(m->currentContentViewController.lock())
              : nullptr;
        if (!hub || !hub->tableView) return;
        auto navigation = hub->navigationController();
        if (!navigation) return;
        auto& table = *hub->tableView;
        const int sections = hub->numberOfSectionsInTableView(table);
        for (int section = 0; section < sections; ++section)
            for (int row = 0; row < hub->numberOfRowsInSection(table, section) && room(); ++row) {
                const auto depth = navigation->viewControllers().size();
                hub->didSelectRowAtIndexPath(table, plat::IndexPath::forRow(row, section));
                pump(3);
                if (navigation->viewControllers().size() > depth) {
                    const auto top = navigation->topViewController();
                    note(typeName(*top), top);
                    navigation->popToRootViewControllerAnimated(true);
                    pump(1);
                }
            }
    }

    fs::path settingsFile_;
    std::optional<int> screensPerWalk_;
    bool windowed_;
    bool smoke_;
    bool trace_;
    bool tornDown_ = false;
    long tracedHwmKb_ = 0;
    long peakPssKb_ = 0;
    long peakAnonKb_ = 0;
    long peakFileKb_ = 0;
    std::string lastNoted_ = "the launch";
    std::optional<int> screensLeft_;
    int tabQuota_ = 0;
    std::shared_ptr<VLMAppDelegate> delegate_;
    std::unique_ptr<plat::SdlHost> host_;
    std::unique_ptr<plat::ScreenFrames> frames_;
    std::vector<std::pair<std::string, std::weak_ptr<plat::ViewController>>> screens_;
};

// Resident memory by mapping (file, or the kind of anonymous memory), largest first, after the totals
// of file pages (shared with every process that maps the same file) and of anonymous memory.
void printMappings(std::size_t top) {
    std::ifstream smaps("/proc/self/smaps");
    std::map<std::string, long> kb;
    std::string line, current;
    while (std::getline(smaps, line)) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16) {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode, path;
            fields >> range >> perms >> offset >> device >> inode;
            std::getline(fields, path);
            path.erase(0, path.find_first_not_of(' '));
            current = path.empty() ? "[anonymous " + perms + "]" : path;
        } else if (line.rfind("Rss:", 0) == 0) {
            kb[current] += std::strtol(line.c_str() + 4, nullptr, 10);
        }
    }
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto& [name, size] : kb) sorted.emplace_back(size, name);
    std::sort(sorted.rbegin(), sorted.rend());
    long files = 0, fonts = 0, program = 0, anonymous = 0;
    std::error_code ec;
    const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    for (const auto& [name, size] : kb) {
        if (name.empty() || name[0] != '/') {
            anonymous += size;
            continue;
        }
        files += size;
        if (name.find("/fonts/") != std::string::npos) fonts += size;
        if (name == self) program += size;
    }
    std::printf(
        "resident memory by mapping: files %.1f MB (this program %.1f MB, fonts %.1f MB, libraries and the "
        "rest %.1f MB), anonymous %.1f MB (heap, arenas, stacks)\n",
        files / 1024.0, program / 1024.0, fonts / 1024.0, (files - fonts - program) / 1024.0,
        anonymous / 1024.0);
    for (std::size_t i = 0; i < std::min(top, sorted.size()); ++i)
        std::printf("  %7.1f MB  %s\n", sorted[i].first / 1024.0, sorted[i].second.c_str());
}

// What the catalogue's images would take if every name were drawn at the screen's scale.
std::size_t catalogueBytes() {
    std::size_t bytes = 0;
    for (const auto& name : plat::NamedImages::shared().names())
        if (auto image = plat::NamedImages::shared().image(name))
            bytes += static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight() * 4;
    return bytes;
}

constexpr double kPssTargetMiB = 48;
// A launch's exit status when it ran whole but missed a target (1 and 2 say it failed).
constexpr int kTargetMissed = 3;

// One launch in this process: launched, walked `walks` times, read after each.
int launchAndWalk(const char* label, const fs::path& home, const fs::path& settingsFile, int walks,
                  std::optional<int> screens, bool windowed, bool smoke, bool held, bool maps, bool trace) {
    int status = 0;
    {
        Walk walk(home, settingsFile, screens, windowed, smoke, trace);
        if (!walk.connect()) return 1;
        std::printf("%s launch, %s\n", label,
                    windowed ? "in its window on the virtual display" : "without its window");
        if (!walk.launch()) {
            std::fprintf(stderr, "the main screen never came up\n");
            return 1;
        }
        bench::Verdicts verdicts(!smoke);
        // The target holds for a walk of every tab and ten screens, in the window.
        const bool targetApplies = windowed && screens && *screens <= 10;
        const Reading launched = read();
        print("after launch", launched);
        Reading previous = launched;
        for (int i = 1; i <= walks; ++i) {
            walk.walkOnce();
            const Reading now = read();
            print(("after walk " + std::to_string(i)).c_str(), now);
            std::printf(
                "  peaks sampled each step: pss %.1f MB; rss anonymous %.1f MB, files and shared memory %.1f "
                "MB\n",
                walk.peakPssKb() / 1024.0, walk.peakAnonKb() / 1024.0, walk.peakFileKb() / 1024.0);
            const auto visited = walk.visited();
            std::printf("  screens opened %zu:", visited.size());
            for (const auto& name : visited) std::printf(" [%s]", name.c_str());
            std::printf("\n  still alive:");
            const auto alive = walk.stillAlive();
            for (const auto& name : alive) std::printf(" [%s]", name.c_str());
            std::printf("%s\n", alive.empty() ? " none" : "");
            if (!alive.empty()) status = 1;
            char what[160];
            if (targetApplies) {
                std::snprintf(what, sizeof what, "pss after walk %d under %.0f MiB (%.1f)", i, kPssTargetMiB,
                              now.pss.kb / 1024.0);
                verdicts.check(now.pss.kb / 1024.0 < kPssTargetMiB, what);
                std::snprintf(what, sizeof what, "pss at each step of walk %d under %.0f MiB (peak %.1f)", i,
                              kPssTargetMiB, walk.peakPssKb() / 1024.0);
                verdicts.check(walk.peakPssKb() / 1024.0 < kPssTargetMiB, what);
            } else {
                std::printf(
                    "  pss target (under %.0f MiB) not judged: it is for every tab and at most ten "
                    "screens in the window\n",
                    kPssTargetMiB);
            }
            if (i > 1)
                std::printf("  walk %d added rss %+.1f MB, heap %+.1f MB\n", i,
                            (now.rssKb - previous.rssKb) / 1024.0,
                            mb(static_cast<double>(now.heapBytes) - static_cast<double>(previous.heapBytes)));
            walk.forgetVisited();
            previous = now;
        }
        if (maps) printMappings(25);
        if (held) {
            std::fflush(stdout);
            std::_Exit(0);
        }
        malloc_trim(0);
        const Reading trimmed = read();
        print("after trim", trimmed);
        std::printf(
            "bounds: image loader memory level %.0f MB of decoded pixels; named images %.1f MB with "
            "every name of the catalogue drawn\n",
            mb(static_cast<double>(plat::ImageLoader::kMemoryBytes)),
            mb(static_cast<double>(catalogueBytes())));
        // The peak of the teardown alone: the kernel's resident high-water mark restarted from here.
        std::ofstream("/proc/self/clear_refs") << "5";
        PssSampler sampler;
        std::printf("teardown:");
        walk.tearDown([](const char* stage) {
            const Pss pss = readPss();
            std::printf(
                "\n  %-17s rss %5.1f MB (peak %5.1f), pss %5.1f MB (anonymous %.1f, files %.1f, shared "
                "memory %.1f)",
                stage, statusField("VmRSS") / 1024.0, statusField("VmHWM") / 1024.0, pss.kb / 1024.0,
                pss.anonKb / 1024.0, pss.fileKb / 1024.0, pss.shmemKb / 1024.0);
        });
        const long pssPeakKb = sampler.stop();
        std::printf("\n  teardown peak: rss %.1f MB (VmHWM since it began), pss %.1f MB (sampled every ms)\n",
                    statusField("VmHWM") / 1024.0, pssPeakKb / 1024.0);
        const int judged = verdicts.finish();
        if (status == 0 && judged != 0) status = kTargetMissed;
    }
    return status;
}

// This program again, as a process of its own; its exit status, or -1 when it did not run. Prints its
// ru_maxrss: a launch restarts its high-water mark when its teardown begins, so this is the peak from
// there to its exit, static destructors included (threads that ended earlier count what they saw).
int runSelf(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"/proc/self/exe"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    std::printf("  peak rss from the teardown to the exit (ru_maxrss): %.1f MB\n", usage.ru_maxrss / 1024.0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    // This thread runs the main loop, whichever thread posts to it first.
    plat::RunLoop::main().claimMainThread();
    // The allocator as the application's main sets it.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    int walks = 2;
    bool held = false, maps = false, windowed = true, smoke = false, trace = false;
    std::optional<int> screens;
    std::optional<std::string> label;
    fs::path home, settingsFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--held")
            held = true;
        else if (arg == "--maps")
            maps = true;
        else if (arg == "--trace")
            trace = true;
        else if (arg == "--windowless")
            windowed = false;
        else if (arg == "--smoke")
            smoke = true;
        else if (arg == "--screens" && hasValue)
            screens = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--launch" && i + 3 < argc) {  // one launch of the two, as a process of its own
            label = argv[++i];
            home = argv[++i];
            settingsFile = argv[++i];
        } else
            walks = std::max(0, std::atoi(argv[i]));
    }
    if (label)
        return launchAndWalk(label->c_str(), home, settingsFile, walks, screens, windowed, smoke, held, maps,
                             trace);

    std::string pattern = (fs::temp_directory_path() / "velmora-memory-walk-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path folder = pattern;
    int status = 1;
    {
        VirtualDisplay display;
        if (windowed) {
            const auto name = display.start(folder / "xvfb.log", std::chrono::seconds(30));
            if (!name) {
                std::fprintf(stderr,
                             "cannot start a virtual display (Xvfb): %s\n--windowless walks without the "
                             "window\n",
                             plat::readFile(folder / "xvfb.log").value_or("").c_str());
                std::error_code ec;
                fs::remove_all(folder, ec);
                return 2;
            }
            setenv("DISPLAY", name->c_str(), 1);
        }
        SimulatorProcess simulator(folder / "sim");
        fs::create_directories(folder / "home");
        if (simulator.start(std::chrono::seconds(30))) {
            const std::string h = (folder / "home").string(),
                              settings = (folder / "sim" / "settings.json").string();
            std::vector<std::string> options;
            if (screens) options = {"--screens", std::to_string(*screens)};
            if (!windowed) options.push_back("--windowless");
            if (smoke) options.push_back("--smoke");
            if (trace) options.push_back("--trace");
            std::vector<std::string> first = {"--launch", "first", h, settings, "1"};
            first.insert(first.end(), options.begin(), options.end());
            std::vector<std::string> later = {"--launch", "later", h, settings, std::to_string(walks)};
            later.insert(later.end(), options.begin(), options.end());
            if (held) later.push_back("--held");
            if (maps) later.push_back("--maps");
            const int a = runSelf(first);
            const bool ran = a == 0 || a == kTargetMissed;
            const int b = ran ? runSelf(later) : a;
            const auto failed = [](int s) { return s != 0 && s != kTargetMissed; };
            status = failed(a) ? a : failed(b) ? b : (a == kTargetMissed || b == kTargetMissed) ? 1 : 0;
            if (status < 0) status = 1;
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return status;
}
