// The headless program, run as a person runs it, against the simulator of this process.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "tests/captive/CaptiveTestSupport.h"
#include "tests/support/FolderWatch.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vtest;

struct ProgramRun {
    int exitCode = -1;
    std::string out;
};

// The program next to this test program in the build tree.
fs::path programPath() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path().parent_path() / "app" / "velmora";
}

// The program with `args`, on `settings` and `home`; its standard output to `out`, and its errors too
// with `errorsToo`. The process, or -1.
pid_t startProgram(const std::vector<std::string>& args, const fs::path& settings, const fs::path& home,
                   int out, bool errorsToo = false) {
    std::vector<std::string> all{programPath().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("VELMORA_SETTINGS=", 0) != 0 && entry.rfind("VELMORA_HOME=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("VELMORA_SETTINGS=" + settings.string());
    env.push_back("VELMORA_HOME=" + home.string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    if (errorsToo) posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Runs the program to its end, reading what it prints (with its errors when `errorsToo`).
ProgramRun runProgram(const std::vector<std::string>& args, const fs::path& settings, const fs::path& home,
                      bool errorsToo = false) {
    ProgramRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return run;
    const pid_t pid = startProgram(args, settings, home, fds[1], errorsToo);
    close(fds[1]);
    if (pid > 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n > 0)
                run.out.append(buffer, static_cast<std::size_t>(n));
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
    }
    close(fds[0]);
    if (pid <= 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class EngineProgramTest : public CaptiveFixture {
protected:
    // A folder of its own for one run, with the simulator's settings and the demo account.
    fs::path programFolder(const std::string& name) {
        const fs::path dir = home() / name;
        fs::create_directories(dir / "home");
        plat::Json settings = sim().settings();
        settings["demoAccount"] = {{"phone", kPhone}, {"password", kPassword}};
        EXPECT_TRUE(plat::writeFileAtomically(dir / "settings.json", settings.dump(), 0600));
        return dir;
    }
};

TEST_F(EngineProgramTest, SaysWhatTheEngineDecided) {
    if (!fs::exists(programPath())) GTEST_SKIP() << "the program is not built at " << programPath();
    struct Case {
        const char* name;
        std::string join;
        std::function<void(EngineProgramTest&)> setUp;
        int exitCode;
        std::vector<std::string> lines;      // each printed as a line of its own
        std::vector<std::string> forbidden;  // printed nowhere
        std::size_t logins;
        std::size_t probes;
    };
    const std::vector<Case> cases = {
        {"online after one login",
         "Velmora",
         [](auto&) {},
         0,
         {"  login succeeded", "  probe: checking the network", "  online", "done: online"},
         {"login failed"},
         1,
         2},
        {"a joined network that is not supported ends at once",
         "Cafe",
         [](auto&) {},
         1,
         {"  Wi-Fi \"Cafe\" is not one of the supported networks (Velmora, portal-test, Corvane)",
          "done: not online"},
         {"no outcome in time", "probe:"},
         0,
         0},
        {"a code that is no number: a failure that still carries the portal's message",
         "Velmora",
         [](auto& t) {
             sim::OwnPortalOptions o;
             o.loginResponseCodeText = "OK";
             t.world().setOwnPortal(o);
         },
         1,
         {"  login failed: the portal's reply carried no success code (code 7); portal said: Login "
          "succeeded"},
         {"login succeeded"},
         1,
         1},
        {"a refused account: the portal's message follows its code",
         "Velmora",
         [](auto& t) { t.world().addAccount(kPhone, "another"); },
         1,
         {"  login failed: the portal refused the account (code 4); portal said: 账号或密码错误"},
         {},
         1,
         1},
        {"a portal that keeps the network after a success: the next check says so, no second login",
         "Velmora",
         [](auto& t) {
             sim::OwnPortalOptions o;
             o.holdsNetworkAfterLogin = true;
             t.world().setOwnPortal(o);
         },
         1,
         {"  login succeeded", "  still captive: the portal reported success but still holds the network"},
         {"login failed"},
         1,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world().setOwnPortal({});
        world().setLoggedIn(false);
        world().setNetwork(sim::Network::OwnPortal);
        world().addAccount(kPhone, kPassword);
        c.setUp(*this);
        sim().journal().clear();

        const fs::path dir = programFolder("program-" + std::to_string(&c - cases.data()));

        const ProgramRun run = runProgram({"--headless", "--join", c.join, "--timeout", "20"},
                                          dir / "settings.json", dir / "home");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        for (const auto& line : c.lines)
            EXPECT_NE(run.out.find("\n" + line + "\n"), std::string::npos) << line;
        for (const auto& text : c.forbidden) EXPECT_EQ(run.out.find(text), std::string::npos) << text;
        EXPECT_EQ(sim().journal().matching("POST", "/wispr/login").size(), c.logins);
        EXPECT_EQ(sim().journal().matching("GET", "/ping").size(), c.probes);
        for (const auto& r : sim().journal().all())
            if (r.scheme != "https") {
                EXPECT_FALSE(r.formValue("Password")) << r.path;
            }
    }
}

// One program per data folder: a second start on it says so and ends, the first running on with its
// files untouched; once the first is killed, the next start takes the folder and removes the page
// folders of pictures it left, nothing else.
TEST_F(EngineProgramTest, OneProgramPerDataFolder) {
    if (!fs::exists(programPath())) GTEST_SKIP() << "the program is not built at " << programPath();
    world().setNetwork(sim::Network::OwnPortal);
    world().addAccount(kPhone, kPassword);
    const fs::path dir = programFolder("one-folder");
    const fs::path home = dir / "home";
    const std::string refusal = "another Velmora is running on the data folder " + (home / "data").string();

    const int firstOut = ::open((dir / "first.out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(firstOut, 0);
    const pid_t first = startProgram({"--headless", "--join", "Velmora", "--keep-running"},
                                     dir / "settings.json", home, firstOut, true);
    ::close(firstOut);
    ASSERT_GT(first, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
        }
    } reaper{first};
    const vtest::FolderWatch watch(dir);
    // It prints where its logs go once it holds the folder.
    ASSERT_TRUE(watch.waitFor(
        [&] { return plat::readFile(dir / "first.out").value_or("").find("logs:") != std::string::npos; },
        30000ms))
        << plat::readFile(dir / "first.out").value_or("");
    // The first's page folders, as a page of it keeps them.
    const fs::path pages = home / "caches" / "Web pictures";
    for (const char* file : {"0/0", "0/1", "1/0", "2/3"})
        ASSERT_TRUE(plat::writeFileAtomically(pages / file, "photo"));
    const fs::path other = home / "caches" / "Pictures" / "drawn.png";
    ASSERT_TRUE(plat::writeFileAtomically(other, "kept"));

    for (const auto& args : {std::vector<std::string>{"--headless", "--join", "Velmora", "--timeout", "20"},
                             std::vector<std::string>{"--screenshot", (dir / "screen.png").string()}}) {
        SCOPED_TRACE(args[0]);
        const ProgramRun second = runProgram(args, dir / "settings.json", home, true);
        EXPECT_EQ(second.exitCode, 1) << second.out;
        EXPECT_NE(second.out.find(refusal), std::string::npos) << second.out;
        EXPECT_EQ(second.out.find("done:"), std::string::npos) << second.out;
        EXPECT_FALSE(fs::exists(dir / "screen.png"));
    }
    int status = 0;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first program ended";
    for (const char* file : {"0/0", "0/1", "1/0", "2/3"})
        EXPECT_EQ(plat::readFile(pages / file), "photo") << file;
    std::string logs;
    for (const auto& entry : fs::directory_iterator(home / "caches" / "Logs"))
        logs += plat::readFile(entry.path()).value_or("");
    EXPECT_NE(logs.find(refusal), std::string::npos);

    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_EQ(waitpid(first, nullptr, 0), first);
    reaper.pid = -1;
    const ProgramRun after =
        runProgram({"--headless", "--join", "Velmora", "--timeout", "20"}, dir / "settings.json", home, true);
    EXPECT_EQ(after.exitCode, 0) << after.out;
    EXPECT_EQ(after.out.find(refusal), std::string::npos) << after.out;
    std::error_code ec;
    EXPECT_TRUE(fs::is_empty(pages, ec)) << ec.message();
    EXPECT_EQ(plat::readFile(other), "kept");
}

}  // namespace
