// The program as a person uses it: `velmora` in its window on a virtual X display (Xvfb), against
// the simulator, clicked with real X events (xdotool). What happened is read from the program's
// own log and from the screenshot it writes as it closes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/text/Localization.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/support/FolderWatch.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kScale = 2;

// A child process in its own process group, its output going to a file.
class Child {
public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
          const fs::path& output) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        args.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    Child& operator=(Child&& other) noexcept {
        stop();
        pid_ = std::exchange(other.pid_, -1);
        return *this;
    }
    ~Child() { stop(); }

    bool started() const { return pid_ > 0; }
    void signal(int number) const {
        if (pid_ > 0) kill(pid_, number);
    }
    // The exit status once it ends within `limit`; none when it is still running.
    std::optional<int> wait(std::chrono::milliseconds limit) {
        if (pid_ <= 0) return std::nullopt;
        // A process descriptor becomes readable when the process ends.
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        if (fd >= 0) {
            pollfd entry{fd, POLLIN, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
            close(fd);
            if (ready <= 0) return std::nullopt;
        }
        int status = 0;
        // Without a process descriptor, waiting blocks until the end.
        if (waitpid(pid_, &status, fd >= 0 ? WNOHANG : 0) != pid_) return std::nullopt;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGTERM);
        if (!wait(3000ms)) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

std::string readText(const fs::path& path) {
    return plat::readFile(path).value_or("");
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

class WindowEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velmora-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        watch_ = std::make_unique<vtest::FolderWatch>(dir_);
        if (run("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && echo found") != "found\n")
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        startDisplay();
        if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start: " << readText(dir_ / "xvfb.log");
    }
    void TearDown() override {
        program_.stop();
        simulator_.stop();
        xvfb_.stop();
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(dir_, ec);
    }

    void startDisplay() {
        // Xvfb picks a free display number and writes it to the pipe.
        int fds[2];
        if (pipe(fds) != 0) return;
        xvfb_ = Child(
            {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x1400x24", "-nolisten", "tcp"},
            {}, dir_ / "xvfb.log");
        close(fds[1]);
        // The pipe ends (and reads nothing more) if Xvfb gives up.
        std::string number;
        const auto end = Clock::now() + 10000ms;
        for (char c; number.find('\n') == std::string::npos;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            pollfd entry{fds[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
            if (read(fds[0], &c, 1) != 1) break;
            number += c;
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos) display_ = ":" + number.substr(0, number.find('\n'));
    }

    // KIND is the simulator's network: open, own-portal, carrier-portal or no-access.
    void startSimulator(const std::string& network) {
        settings_ = dir_ / "sim" / "settings.json";
        fs::create_directories(settings_.parent_path());
        const vtest::FolderWatch folder(settings_.parent_path());
        simulator_ = Child(
            {VELMORA_SIM_PROGRAM, "--settings", settings_.string(), "--network", network, "--demo-account",
             "13800000000:velmora-demo", "--journal", (dir_ / "sim-journal.txt").string()},
            {}, dir_ / "sim.log");
        ASSERT_TRUE(
            folder.waitFor([&] { return fs::exists(settings_) && fs::file_size(settings_) > 0; }, 10000ms))
            << readText(dir_ / "sim.log");
    }

    std::vector<std::string> programEnvironment(const std::string& home) {
        fs::create_directories(dir_ / home);
        return {"DISPLAY=" + display_, "VELMORA_SETTINGS=" + settings_.string(),
                "VELMORA_HOME=" + (dir_ / home).string(), "VELMORA_LOG_CONSOLE=info",
                "VELMORA_REPORT_IDLE=1"};
    }

    // The simulator's settings with the phone on the city's Wi-Fi network.
    void joinCityNetwork() {
        auto settings = plat::Json::parse(readText(settings_), nullptr, false);
        ASSERT_TRUE(settings.is_object()) << readText(settings_);
        settings["networkStatus"] = {{"reachability", "wifi"}, {"ssid", "Velmora"}, {"ip", "10.20.30.40"}};
        settings_ = dir_ / "city-wifi.json";
        ASSERT_TRUE(plat::writeFileAtomically(settings_, settings.dump()));
    }

    std::string log() const { return readText(dir_ / "velmora.log"); }

    void startProgram(const std::string& home, const fs::path& lastFrame) {
        program_ = Child({VELMORA_PROGRAM, "--screenshot-on-exit", lastFrame.string()},
                         programEnvironment(home), dir_ / "velmora.log");
        ASSERT_TRUE(program_.started());
        ASSERT_TRUE(logShows("window: first frame drawn", 30000ms)) << log();
        // xdotool waits for the window itself; `timeout` bounds the wait.
        window_ =
            run("DISPLAY=" + display_ + " timeout 10 xdotool search --sync --name '^Velmora$' | head -1");
        while (!window_.empty() && window_.back() == '\n') window_.pop_back();
        ASSERT_FALSE(window_.empty());
    }

    // Types text into the focused field with real key events.
    void type(const std::string& text) {
        run("DISPLAY=" + display_ + " xdotool type --delay 40 '" + text + "'");
    }

    // Whether the program's log holds `line` within `limit`; it is read again as the log grows.
    bool logShows(const std::string& line, std::chrono::milliseconds limit) {
        return logShowsMore(line, 0, limit);
    }
    // Whether the log holds `line` more than `before` times within `limit`.
    bool logShowsMore(const std::string& line, std::size_t before, std::chrono::milliseconds limit) {
        return watch_->waitFor([&] { return count(log(), line) > before; }, limit);
    }

    void xdotool(const std::string& actions) { run("DISPLAY=" + display_ + " xdotool " + actions); }

    // A point of the phone's screen in the window's pixels.
    static std::pair<int, int> pixels(plat::Point p) {
        return {int(std::lround(p.x * kScale)), int(std::lround(p.y * kScale))};
    }
    static std::string idleLine(std::pair<int, int> at, bool down) {
        return "window: idle, pointer at " + std::to_string(at.first) + "," + std::to_string(at.second) +
               (down ? " down" : " up");
    }

    // Moves the pointer with real X events (the button held or not, as it is) and waits until the
    // program has seen it there and has nothing left to draw, so that everything sent before has been
    // handled; or until the log holds `orLine` more than `orBefore` times. False when neither comes.
    bool moveAndWaitIdle(plat::Point p, bool down, const std::string& orLine = {}, std::size_t orBefore = 0) {
        const auto at = pixels(p);
        // A move to where the pointer already is sends nothing: a step aside first (also when where it
        // is is not known).
        if (!pointer_ || *pointer_ == at)
            xdotool("mousemove --window " + window_ + " " + std::to_string(at.first + 1) + " " +
                    std::to_string(at.second));
        const std::string line = idleLine(at, down);
        const std::size_t before = count(log(), line);
        xdotool("mousemove --window " + window_ + " " + std::to_string(at.first) + " " +
                std::to_string(at.second));
        pointer_ = at;
        return watch_->waitFor(
            [&] {
                const std::string text = log();
                return count(text, line) > before || (!orLine.empty() && count(text, orLine) > orBefore);
            },
            10000ms);
    }

    // Clicks at a point of the phone's screen with real X events, once the screen under it is idle.
    void click(double x, double y) {
        EXPECT_TRUE(moveAndWaitIdle({x, y}, false))
            << "the window did not become idle before a click at " << x << ", " << y << "\n"
            << log();
        xdotool("click 1");
    }

    // Types the simulator's demo account into the login screen on show and presses its login button.
    void submitTheDemoAccount() {
        // Keys that reach the window before it takes text are lost.
        clickExpecting(plat::Screen::kWidth / 2, 202, "window: text input started");  // phone number field
        type("13800000000");
        click(125, 258);  // password field
        type("velmora-demo");
        click(plat::Screen::kWidth / 2, 326);  // the login button
    }
    // The demo account's login on the city's portal; true once the web service has answered the
    // login that follows the portal's.
    bool logInWithTheDemoAccount() {
        submitTheDemoAccount();
        EXPECT_TRUE(logShows("doAuthenticationToURL", 15000ms)) << log();
        return logShows("loginAnswered", 15000ms);
    }

    // Launches on the city's portal network, where the login screen comes up by itself, and logs in
    // there with the demo account; the main screen is on show after.
    void startLoggedIn() {
        startSimulator("own-portal");
        joinCityNetwork();
        startProgram("home", dir_ / "last.png");
        ASSERT_TRUE(logShows("login screen: shown", 30000ms)) << log();
        ASSERT_TRUE(logInWithTheDemoAccount()) << log();
        ASSERT_TRUE(logShows("bottom bar: selected index 0", 30000ms)) << log();
    }

    // Clicks button `index` of the bottom bar: five buttons share its 49 points, a fifth of the width
    // each.
    void selectTab(int index) {
        clickExpecting(plat::Screen::kWidth / 5 * (index + 0.5), plat::Screen::kHeight - 49 / 2.0,
                       "bottom bar: selected index " + std::to_string(index));
    }

    // Clicks and waits for the screen of class `screen` to come on show (after its transition, when
    // it takes clicks).
    void clickOpening(double x, double y, const std::string& screen) {
        clickExpecting(x, y, "screen: " + screen + " on show");
    }

    // The log from the last line holding `line` on; empty when there is none.
    std::string logSinceLast(const std::string& line) const {
        const std::string text = log();
        const auto at = text.rfind(line);
        return at == std::string::npos ? std::string() : text.substr(at);
    }

    // Drags with real X events from one point of the phone's screen to another in steps, each one
    // seen and drawn by the program before the next; with `until`, the drag stops at the step after
    // which the program logs that line, and lets go only once it has.
    void drag(plat::Point from, plat::Point to, const std::string& until = {}) {
        EXPECT_TRUE(moveAndWaitIdle(from, false)) << "the window did not become idle before a drag\n"
                                                  << log();
        const std::size_t before = until.empty() ? 0 : count(log(), until);
        const auto reached = [&] { return !until.empty() && count(log(), until) > before; };
        const std::string pressed = idleLine(pixels(from), true);
        const std::size_t presses = count(log(), pressed);
        xdotool("mousedown 1");
        EXPECT_TRUE(watch_->waitFor([&] { return count(log(), pressed) > presses || reached(); }, 10000ms))
            << "the press was not seen\n"
            << log();
        for (int step = 1; step <= 10 && !reached(); ++step) {
            const double t = step / 10.0;
            EXPECT_TRUE(moveAndWaitIdle({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, true,
                                        until, before))
                << "step " << step << " of a drag was not seen\n"
                << log();
        }
        if (!until.empty()) {
            EXPECT_TRUE(watch_->waitFor(reached, 10000ms)) << "no \"" << until << "\" in a drag\n" << log();
        }
        xdotool("mouseup 1");
    }

    // Clicks and waits for the program to log `line` once more than before.
    void clickExpecting(double x, double y, const std::string& line) {
        const std::size_t before = count(log(), line);
        click(x, y);
        EXPECT_TRUE(logShowsMore(line, before, 10000ms))
            << "no \"" << line << "\" after a click at " << x << ", " << y << "\n"
            << log();
    }

    fs::path dir_;
    std::unique_ptr<vtest::FolderWatch> watch_;  // the folder of the program's log
    std::string display_;
    fs::path settings_;
    std::string window_;
    std::optional<std::pair<int, int>> pointer_;  // where the pointer was last moved, in the window's pixels
    Child xvfb_, simulator_, program_;
};

// Where a pager's title strip puts its titles: 44 points in from the left of a 64-point band,
// 44 points high at its bottom, gaps of (strip width - titles) / (count + 1), at least 15.
std::vector<double> titleCentres(const std::vector<std::string>& titles) {
    std::vector<double> widths;
    for (const auto& text : titles) {
        auto title = std::make_shared<plat::Button>(plat::Rect{0, 0, 0, 44});
        title->setTitle(text, plat::ControlStateNormal);
        title->titleLabel()->setFont(plat::Font::boldSystemFont(17));
        title->sizeToFit();
        widths.push_back(title->frame().width());
    }
    const double strip = plat::Screen::kWidth - 44;
    double total = 0;
    for (double w : widths) total += w;
    const double gap = std::max(15.0, (strip - total) / double(widths.size() + 1));
    std::vector<double> centres;
    double x = gap;
    for (double w : widths) {
        centres.push_back(44 + x + w / 2);
        x += w + gap;
    }
    return centres;
}

// Where an alert with a cancel and one other button puts the other one: the alert laid out here as
// the program lays it out, over the whole screen.
plat::Point alertConfirmCentre(const std::string& title, const std::string& message) {
    auto alert = plat::AlertController::make(title, message, plat::AlertControllerStyle::Alert);
    alert->addAction(plat::AlertAction::make("取消", plat::AlertActionStyle::Cancel));
    alert->addAction(plat::AlertAction::make("确定", plat::AlertActionStyle::Default));
    auto view = alert->view();
    view->setFrame(plat::Screen::bounds());
    view->layoutIfNeeded();
    auto confirm = alert->buttonForAction(*alert->actions()[1]);
    const plat::Rect b = confirm->bounds();
    return confirm->convertPointToView({b.midX(), b.midY()}, view.get());
}

// The confirming button of the alert asking whether to give up the login.
plat::Point giveUpConfirmCentre() {
    return alertConfirmCentre("提示", "Velmora WiFi需要登录才能使用，确定不登录吗？");
}

TEST_F(WindowEndToEndTest, ClicksOnTheBottomBarAndAPagerTitleChangeTheTab) {
    startSimulator("open");
    // The screen right after launch, for comparison with the last frame.
    Child still({VELMORA_PROGRAM, "--screenshot", (dir_ / "launch.png").string()},
                programEnvironment("still"), dir_ / "still.log");
    ASSERT_EQ(still.wait(60000ms), 0) << readText(dir_ / "still.log");

    const fs::path last = dir_ / "last.png";
    startProgram("home", last);
    // The main screen is there, taking clicks, once its bottom bar has selected the home tab.
    ASSERT_TRUE(logShows("bottom bar: selected index 0", 30000ms)) << log();

    // The five buttons share the 49-point bar at the bottom, one fifth of the width each.
    const double barY = plat::Screen::kHeight - 49 / 2.0;
    for (int index : {1, 2, 3, 4, 0}) {
        const double x = plat::Screen::kWidth / 5 * (index + 0.5);
        clickExpecting(x, barY, "bottom bar: selected index " + std::to_string(index));
    }
    // Back on a new home pager: a title that lies inside the strip shows its page.
    const auto centres = titleCentres({plat::localized("kessmont"), plat::localized("finance_and_economics"),
                                       plat::localized("districts")});
    int title = int(centres.size()) - 1;
    while (title > 1 && centres[title] > plat::Screen::kWidth - 10) --title;
    clickExpecting(centres[title], 20 + 22, "home pager: selected page " + std::to_string(title));

    // Closing takes the termination steps and leaves the last frame behind.
    program_.signal(SIGTERM);
    EXPECT_EQ(program_.wait(15000ms), 0) << log();
    EXPECT_NE(log().find("application: terminating"), std::string::npos);
    auto shot = plat::Image::fromFile(last);
    ASSERT_TRUE(shot) << log();
    EXPECT_EQ(shot->pixelWidth(), 375 * kScale);
    EXPECT_EQ(shot->pixelHeight(), 667 * kScale);
    EXPECT_NE(readText(last), readText(dir_ / "launch.png"))
        << "the last frame shows the screen of the launch";
}

// The centre of submenu button `column` of the first row of the portal's open rear menu: the home
// entry at (20, 30), the separator 12 below it, the first menu's title 13 below that and its first
// row 17 below the title; buttons (W - 110) / 3 wide with W the open menu's width (screen + 10).
plat::Point firstRowButtonCentre(const std::string& menuTitle, int column) {
    auto home = std::make_shared<plat::Button>();
    home->setImage(plat::Image::named("icon_live_normal"), plat::ControlStateNormal);
    home->setTitle(" 门户", plat::ControlStateNormal);
    home->sizeToFit();
    auto title = std::make_shared<plat::Label>();
    title->setFont(plat::Font::systemFont(17));
    title->setText(menuTitle);
    title->sizeToFit();
    const double rowTop = 30 + home->frame().height() + 12 + 1 + 13 + title->frame().height() + 17;
    const double width = (plat::Screen::kWidth + 10 - 110) / 3;
    return {20 + column * (width + 10) + width / 2, rowTop + 35 / 2.0};
}

TEST_F(WindowEndToEndTest, ThePortalTabSwitchesPagesFromItsMenuAndItsStrip) {
    startSimulator("open");
    startProgram("home", dir_ / "last.png");
    ASSERT_TRUE(logShows("bottom bar: selected index 0", 30000ms)) << log();
    const double barY = plat::Screen::kHeight - 49 / 2.0;
    clickExpecting(plat::Screen::kWidth / 5 * 1.5, barY, "bottom bar: selected index 1");
    ASSERT_TRUE(logShows("portal menu: built with 3 menus", 15000ms)) << log();

    // The menu button opens the rear menu; its second button of 城市生活 shows that page and closes
    // the menu, after which the page takes clicks again.
    clickExpecting(22, 20 + 22, "portal menu: open");
    const plat::Point food = firstRowButtonCentre("城市生活", 1);
    const std::size_t closed = count(log(), "portal menu: closed");
    clickExpecting(food.x, food.y, "portal pager: selected page 1");
    ASSERT_TRUE(logShowsMore("portal menu: closed", closed, 10000ms)) << log();

    // The strip now holds the menu's titles: a tap on the third shows its page.
    const auto centres = titleCentres({"城市资讯", "美食", "出行", "区县", "天气", "健康", "文化"});
    clickExpecting(centres[2], 20 + 22, "portal pager: selected page 2");

    program_.signal(SIGTERM);
    EXPECT_EQ(program_.wait(15000ms), 0) << log();
}

TEST_F(WindowEndToEndTest, TheCityDashboardRefreshesWhenPulledAndItsPlateCardOpensItsScreen) {
    startSimulator("open");
    startProgram("home", dir_ / "last.png");
    ASSERT_TRUE(logShows("bottom bar: selected index 0", 30000ms)) << log();

    // Pulled down far enough, the grid refreshes every feed; the end of the refresh sets it back at
    // rest, where it opened: its first card under the 64-point title strip.
    ASSERT_TRUE(logShows("city dashboard: the grid opens at offset -64", 10000ms)) << log();
    const std::size_t refreshed = count(log(), "city dashboard: refreshed");
    drag({200, 200}, {200, 600}, "refresh header: pulled far enough, refreshes when let go");
    EXPECT_TRUE(logShowsMore("city dashboard: refreshed", refreshed, 15000ms)) << log();
    EXPECT_TRUE(logShows("city dashboard: the grid returns to offset -64", 10000ms)) << log();

    // At rest the grid starts 64 points down: the weather card (220 high), then rows of 137 points.
    // The grid takes taps again once the card has moved in.
    clickExpecting(62, 64 + 220 + 137 / 2.0, "city dashboard: card 13 opened at item 3");
    ASSERT_TRUE(logShows("card grid: card open at item 3", 10000ms)) << log();
    // The plate card right under the first row; its logo fills its left 72 points inside an 8-point margin.
    clickExpecting(8 + 36, 64 + 220 + 137 + 82, "city dashboard: opens plate trend");
    program_.signal(SIGTERM);
    EXPECT_EQ(program_.wait(15000ms), 0) << log();
}

TEST_F(WindowEndToEndTest, TheRiverMapDrawsTheCitysTilesUnderItsMarkers) {
    startSimulator("open");
    startProgram("home", dir_ / "last.png");
    ASSERT_TRUE(logShows("bottom bar: selected index 0", 30000ms)) << log();
    ASSERT_TRUE(logShows("city dashboard: the grid opens at offset -64", 10000ms)) << log();
    // The water tile is the second of the second row (three tiles of 137 points a row, under the
    // 220-point weather card); its card opens under that row, and a click on it opens the river map.
    const double secondRow = 64 + 220 + 137;
    clickExpecting(plat::Screen::kWidth / 2, secondRow + 137 / 2.0, "card grid: card open at item 6");
    clickOpening(plat::Screen::kWidth / 2, secondRow + 137 + 40, "VLMRiversLocationViewController");
    // Its map asks the simulator for the city's tiles and draws every one it shows at its own level.
    EXPECT_TRUE(watch_->waitFor(
        [&] {
            return readText(dir_ / "sim-journal.txt").find("GET tiles.velmora-maps.test/12/") !=
                   std::string::npos;
        },
        15000ms))
        << readText(dir_ / "sim-journal.txt");
    EXPECT_TRUE(logShows("tiles drawn at zoom level 12", 15000ms)) << log();
    program_.signal(SIGTERM);
    EXPECT_EQ(program_.wait(15000ms), 0) << log();
}

TEST_F(WindowEndToEndTest, TypedCredentialsLogInOnTheCityPortalAndTheNetworkTabShowsConnected) {
    startSimulator("own-portal");
    joinCityNetwork();
    startProgram("home", dir_ / "last.png");
    // Without a stored account on the city's network the launch slides the login screen up by itself.
    ASSERT_TRUE(logShows("login screen: shown", 30000ms)) << log();

    EXPECT_TRUE(logInWithTheDemoAccount()) << log();

    // The main screen takes the login screen's place at once.
    ASSERT_TRUE(logShows("bottom bar: selected index 0", 30000ms)) << log();
    const double barY = plat::Screen::kHeight - 49 / 2.0;
    clickExpecting(plat::Screen::kWidth / 5 * 3.5, barY, "bottom bar: selected index 3");
    EXPECT_TRUE(logShows("network tab: connected", 15000ms)) << log();
    EXPECT_EQ(log().find("network tab: not connected"), std::string::npos) << log();

    program_.signal(SIGTERM);
    EXPECT_EQ(program_.wait(15000ms), 0) << log();
}

TEST_F(WindowEndToEndTest, AfterGivingUpAtLaunchTheNetworkTabOpensTheLoginAndShowsConnectedWhenShownAgain) {
    startSimulator("own-portal");
    joinCityNetwork();
    startProgram("home", dir_ / "last.png");
    ASSERT_TRUE(logShows("login screen: shown", 30000ms)) << log();

    // Not now: the login screen's cancel asks first; confirming gives the main screen.
    const plat::Point confirm = giveUpConfirmCentre();
    ASSERT_GT(confirm.y, plat::Screen::kHeight / 2) << confirm.x << ", " << confirm.y;
    clickExpecting(40, 41, "alert: shown");
    click(confirm.x, confirm.y);
    ASSERT_TRUE(logShows("bottom bar: selected index 0", 30000ms)) << log();

    // On the city portal without a login the tab offers to connect.
    const double barY = plat::Screen::kHeight - 49 / 2.0;
    clickExpecting(plat::Screen::kWidth / 5 * 3.5, barY, "bottom bar: selected index 3");
    ASSERT_TRUE(logShows("network tab: not connected", 15000ms)) << log();
    clickExpecting(plat::Screen::kWidth / 2, 185, "login screen: shown");

    ASSERT_TRUE(logInWithTheDemoAccount()) << log();
    EXPECT_EQ(count(log(), "login screen: shown"), 2u);
    ASSERT_TRUE(logShows("login screen: closed", 15000ms)) << log();

    // The login screen has no delegate to tell the tab; it reads the network again when shown again.
    selectTab(0);
    selectTab(3);
    EXPECT_TRUE(logShows("network tab: connected", 15000ms)) << log();

    program_.signal(SIGTERM);
    EXPECT_EQ(program_.wait(15000ms), 0) << log();
}

// The centres of rows of the personal tab under the 64-point bar: the avatar's row (220 high), the
// achievements row (44), a 22-point footer, then my account and the rest, 44 each.
constexpr double kAchievementsRow = 64 + 220 + 44 / 2.0, kMyAccountRow = 64 + 220 + 44 + 22 + 44 / 2.0;

TEST_F(WindowEndToEndTest, SigningOutOfTheNetworkTabShowsItNoLongerConnected) {
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    selectTab(3);
    ASSERT_TRUE(logShows("network tab: connected", 15000ms)) << log();

    // The sign-out button lies under the red top (250), the hotspot row (44) and picture (140 for
    // the width less two 12-point margins) and a 24-point gap, 44 high; then the alert confirms.
    const std::size_t disconnected = count(log(), "network tab: not connected");
    clickExpecting(plat::Screen::kWidth / 2, 64 + 250 + 44 + 140 + 24 + 22, "alert: shown");
    const plat::Point confirm =
        alertConfirmCentre(plat::localized("prompt"), plat::localized("signin_check_message"));
    click(confirm.x, confirm.y);
    // The login left the portal's logoff address behind.
    ASSERT_TRUE(logShows("sign out of the portal, logoff address stored", 10000ms)) << log();

    // The check that follows the logoff finds the portal closed, and nothing shows connected after.
    EXPECT_TRUE(logShowsMore("network tab: not connected", disconnected, 15000ms)) << log();
    EXPECT_EQ(logSinceLast("sign out of the portal").find("network tab: connected"), std::string::npos)
        << log();

    program_.signal(SIGTERM);
    EXPECT_EQ(program_.wait(15000ms), 0) << log();
}

// Off the city's Wi-Fi the login goes to the web service alone, and the account is stored only once
// it answers: the tab reads it then.
TEST_F(WindowEndToEndTest, ALoginFromThePersonalTabShowsTheAccountThere) {
    startSimulator("open");
    startProgram("home", dir_ / "last.png");
    ASSERT_TRUE(logShows("bottom bar: selected index 0", 30000ms)) << log();

    selectTab(4);
    ASSERT_TRUE(logShows("personal centre: shows no account", 15000ms)) << log();
    clickExpecting(plat::Screen::kWidth / 2, kMyAccountRow, "login screen: shown");
    submitTheDemoAccount();
    ASSERT_TRUE(logShows("loginAnswered", 15000ms)) << log();

    // The tab hears of the login and shows the account from then on.
    ASSERT_TRUE(logShows("personal centre: shows the stored account", 15000ms)) << log();
    EXPECT_EQ(logSinceLast("loginAnswered").find("personal centre: shows no account"), std::string::npos)
        << log();

    program_.signal(SIGTERM);
    EXPECT_EQ(program_.wait(15000ms), 0) << log();
}

TEST_F(WindowEndToEndTest, TheAchievementsPagerSettlesOnItsLastPageWhenSwipedPastIt) {
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    selectTab(4);
    clickOpening(plat::Screen::kWidth / 2, kAchievementsRow, "VLMAchieveViewController");

    // The rings' strip, 64 points down, opens on the middle of its three pages: a swipe to the left
    // shows the last, another one pulls past it and lets go.
    const double W = plat::Screen::kWidth;
    const std::string last = "achievements pager: settled on page 2 (offset " + std::to_string(int(2 * W)) +
                             ", page width " + std::to_string(int(W)) + ")";
    for (std::size_t swipe = 0; swipe < 2; ++swipe) {
        SCOPED_TRACE(swipe);
        drag({W - 30, 64 + 150}, {30, 64 + 150});
        EXPECT_TRUE(logShowsMore(last, swipe, 10000ms)) << log();
    }

    program_.signal(SIGTERM);
    EXPECT_EQ(program_.wait(15000ms), 0) << log();
}

TEST_F(WindowEndToEndTest, PasswordsTypedIntoTheChangePasswordScreenChangeIt) {
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    selectTab(4);
    clickOpening(plat::Screen::kWidth / 2, kMyAccountRow, "VLMPersonalInfoViewController");
    // Under the bar: a 10-point gap, the avatar's row (96), the three rows of the profile (44 each),
    // a 20-point gap, then the change-password row.
    clickOpening(plat::Screen::kWidth / 2, 64 + 10 + 96 + 3 * 44 + 20 + 22,
                 "VLMModifyPasswordViewController");

    // Under the bar, three blocks of 76 points from 20 down, each a 20-point caption, a 4-point gap
    // and a 40-point field; the 44-point button 12 below the blocks.
    const double x = plat::Screen::kWidth / 2, field = 64 + 20 + 20 + 4 + 20;
    clickExpecting(x, field, "window: text input started");
    type("velmora-demo");
    click(x, field + 76);
    type("kessmont-2026");
    click(x, field + 2 * 76);
    type("kessmont-2026");
    const std::size_t alerts = count(log(), "alert: shown");
    const std::string account = "screen: VLMPersonalInfoViewController on show";
    const std::size_t shown = count(log(), account);
    click(x, 64 + 20 + 3 * 76 + 12 + 22);

    // The service took the current password as typed and the new one, typed twice alike: the screen
    // closed back to the account's.
    EXPECT_TRUE(logShowsMore(account, shown, 15000ms)) << log();
    EXPECT_EQ(log().find("updatePassword - failure"), std::string::npos) << log();
    EXPECT_EQ(count(log(), "alert: shown"), alerts) << log();

    program_.signal(SIGTERM);
    EXPECT_EQ(program_.wait(15000ms), 0) << log();
}

}  // namespace
