// The headless program, run as a person runs it, against the simulator of this process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/BuildInfo.h"
#include "platform/core/Files.h"
#include "tests/captive/CaptiveTestSupport.h"
#include "tests/support/FolderWatch.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vtest;

struct ProgramRun {
    int exitCode = -1;
    bool hung = false;  // killed past the bound
    std::string out;
};

// The program next to this test program in the build tree.
fs::path programPath() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path().parent_path() / "app" / "velmora";
}

// The environment of a program on `settings` and `home`.
std::vector<std::string> homeOf(const fs::path& settings, const fs::path& home) {
    return {"VELMORA_SETTINGS=" + settings.string(), "VELMORA_HOME=" + home.string()};
}

// The program with `args` and the variables `own` beside this process's other ones (none naming its
// folders); its standard output to `out`, and its errors too with `errorsToo`. The process, or -1.
pid_t startProgram(const std::vector<std::string>& args, const std::vector<std::string>& own, int out,
                   bool errorsToo = false) {
    std::vector<std::string> all{programPath().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> names{"VELMORA_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
    for (const auto& entry : own) names.push_back(entry.substr(0, entry.find('=')));
    std::vector<std::string> env = own;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& name) { return entry.rfind(name + "=", 0) == 0; }))
            env.push_back(entry);
    }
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

pid_t startProgram(const std::vector<std::string>& args, const fs::path& settings, const fs::path& home,
                   int out, bool errorsToo = false) {
    return startProgram(args, homeOf(settings, home), out, errorsToo);
}

// Runs the program to its end, reading what it prints (with its errors when `errorsToo`); killed when
// it has not ended within `limit`.
ProgramRun runProgram(const std::vector<std::string>& args, const std::vector<std::string>& own,
                      bool errorsToo = false, std::chrono::milliseconds limit = 120s) {
    ProgramRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return run;
    const pid_t pid = startProgram(args, own, fds[1], errorsToo);
    close(fds[1]);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd entry{fds[0], POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&entry, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            run.hung = true;
            kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            run.out.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    if (pid <= 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ProgramRun runProgram(const std::vector<std::string>& args, const fs::path& settings, const fs::path& home,
                      bool errorsToo = false) {
    return runProgram(args, homeOf(settings, home), errorsToo);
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

// Each folder the program writes is one program's, whatever stands in it or leads to it: a second
// start beside the first says which folder another program runs on and ends with 1 at once, the first
// running on with its page folders; a start on a folder that cannot be locked says why and ends with 3.
// Before, only a file `lock` in the data folder was locked: a second program on its own data folder
// removed the first's page folders, a folder or a link there let both run, and a named pipe there held
// the start for ever.
TEST_F(EngineProgramTest, OneProgramPerFolderWhateverStandsInIt) {
    if (!fs::exists(programPath())) GTEST_SKIP() << "the program is not built at " << programPath();
    world().setNetwork(sim::Network::OwnPortal);
    world().addAccount(kPhone, kPassword);
    struct Programs {
        std::vector<std::string> first, second;  // each one's environment; no first when empty
        fs::path caches;                         // the first's, else the second's
        std::string said;                        // by the second, on stderr and in the log
    };
    struct Case {
        const char* name;
        std::function<Programs(const fs::path& dir)> setUp;
        int exitCode;
    };
    const std::string product = plat::buildinfo::productName();
    // A program on folders of the XDG variables, as on a desktop.
    const auto xdg = [](const fs::path& dir, const std::string& data, const std::string& caches) {
        return std::vector<std::string>{"VELMORA_SETTINGS=" + (dir / "settings.json").string(),
                                        "VELMORA_KEYCHAIN=files", "XDG_DATA_HOME=" + (dir / data).string(),
                                        "XDG_CONFIG_HOME=" + (dir / data / "config").string(),
                                        "XDG_CACHE_HOME=" + (dir / caches).string()};
    };
    // Both on `home`, its data folder made first by `make`.
    const auto oneHome = [](std::function<void(const fs::path& data)> make) {
        return [make](const fs::path& dir) {
            const fs::path home = dir / "home";
            fs::create_directories(home / "data");
            make(home / "data");
            const auto env = homeOf(dir / "settings.json", home);
            return Programs{env, env, home / "caches",
                            "another Velmora is running on the data folder " + (home / "data").string()};
        };
    };
    const std::vector<Case> cases = {
        {"another data folder beside the same caches",
         [&](const fs::path& dir) {
             return Programs{
                 xdg(dir, "first", "caches"), xdg(dir, "second", "caches"), dir / "caches" / product,
                 "another Velmora is running on the caches folder " + (dir / "caches" / product).string()};
         },
         1},
        {"a folder where the lock was",
         oneHome([](const fs::path& data) { fs::create_directory(data / "lock"); }), 1},
        {"a link where the lock was", oneHome([](const fs::path& data) {
             fs::create_symlink(data.parent_path() / "elsewhere", data / "lock");
         }),
         1},
        {"a named pipe where the lock was",
         oneHome([](const fs::path& data) { ASSERT_EQ(mkfifo((data / "lock").c_str(), 0600), 0); }), 1},
        {"a data folder no file can be made in", oneHome([](const fs::path& data) {
             fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
         }),
         1},
        {"a file where the data folder goes",
         [](const fs::path& dir) {
             const fs::path home = dir / "home";
             EXPECT_TRUE(plat::writeFileAtomically(home / "data", "not a folder"));
             return Programs{{},
                             homeOf(dir / "settings.json", home),
                             home / "caches",
                             "cannot make the data folder " + (home / "data").string()};
         },
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = programFolder("folders-" + std::to_string(&c - cases.data()));
        const Programs programs = c.setUp(dir);
        struct Reaper {
            pid_t pid = -1;
            fs::path data;
            ~Reaper() {
                if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
                std::error_code ignored;
                fs::permissions(data, fs::perms::owner_all, ignored);  // for the home to be removed
            }
        } reaper{-1, dir / "home" / "data"};
        const fs::path pages = programs.caches / "Web pictures";
        std::vector<std::string> pageFiles;
        if (!programs.first.empty()) {
            const int out = ::open((dir / "first.out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(out, 0);
            reaper.pid = startProgram({"--headless", "--join", "Velmora", "--keep-running"}, programs.first,
                                      out, true);
            ::close(out);
            ASSERT_GT(reaper.pid, 0);
            const vtest::FolderWatch watch(dir);
            ASSERT_TRUE(watch.waitFor(
                [&] {
                    return plat::readFile(dir / "first.out").value_or("").find("logs:") != std::string::npos;
                },
                30000ms))
                << plat::readFile(dir / "first.out").value_or("");
            // The first's page folders, as its pages keep them.
            for (const char* file : {"-0/0", "-0/1", "-1/0"}) {
                pageFiles.push_back(std::to_string(reaper.pid) + file);
                ASSERT_TRUE(plat::writeFileAtomically(pages / pageFiles.back(), "photo"));
            }
        }
        const ProgramRun second =
            runProgram({"--headless", "--join", "Velmora", "--timeout", "20"}, programs.second, true, 60s);
        EXPECT_FALSE(second.hung) << second.out;
        EXPECT_EQ(second.exitCode, c.exitCode) << second.out;
        EXPECT_NE(second.out.find(programs.said), std::string::npos) << second.out;
        EXPECT_EQ(second.out.find("done:"), std::string::npos) << second.out;
        std::string logs;
        std::error_code ec;
        for (fs::directory_iterator it(programs.caches / "Logs", ec), end; !ec && it != end; it.increment(ec))
            logs += plat::readFile(it->path()).value_or("");
        EXPECT_NE(logs.find(programs.said), std::string::npos);
        if (reaper.pid > 0) {
            EXPECT_EQ(waitpid(reaper.pid, nullptr, WNOHANG), 0) << "the first program ended";
            for (const auto& file : pageFiles) EXPECT_EQ(plat::readFile(pages / file), "photo") << file;
        }
    }
}

}  // namespace
