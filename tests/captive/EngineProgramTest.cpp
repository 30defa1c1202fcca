// The headless program, run as a person runs it, against the simulator of this process.
#include <fcntl.h>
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

ProgramRun runProgram(const std::vector<std::string>& args, const fs::path& settings, const fs::path& home) {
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

    ProgramRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned == 0) {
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
    if (spawned != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class EngineProgramTest : public CaptiveFixture {};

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

        const fs::path dir = home() / ("program-" + std::to_string(&c - cases.data()));
        fs::create_directories(dir / "home");
        plat::Json settings = sim().settings();
        settings["demoAccount"] = {{"phone", kPhone}, {"password", kPassword}};
        ASSERT_TRUE(plat::writeFileAtomically(dir / "settings.json", settings.dump(), 0600));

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

}  // namespace
