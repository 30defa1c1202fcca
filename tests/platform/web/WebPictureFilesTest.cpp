// The files a page keeps, with another process of this code on the same home.
#include "platform/web/WebPictureFiles.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "tests/support/PlatformFixture.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr const char* kSharedHome = "VELMORA_TEST_SHARED_HOME";

// Keeps `photo` as picture `number` of `page`; true once it is written.
bool keep(plat::WebPictureFiles& page, std::size_t number, const std::string& photo, plat::RunLoop& loop) {
    std::optional<bool> written;
    if (!page.write(number, std::make_shared<const std::string>(photo), nullptr,
                    [&written](bool ok) { written = ok; }))
        return false;
    return loop.runUntil([&] { return written.has_value(); }, 30s) && *written;
}

class WebPictureFilesTest : public vtest::PlatformFixture {};

// Run by the test below in a process of its own: the first page of that process keeps a photo on the
// home it is given.
TEST_F(WebPictureFilesTest, DISABLED_AnotherProcessKeepsAPhoto) {
    const char* shared = std::getenv(kSharedHome);
    ASSERT_NE(shared, nullptr);
    setenv("VELMORA_HOME", shared, 1);
    plat::WebPictureFiles page;
    ASSERT_TRUE(keep(page, 0, "the other process's photo", loop()));
}

// A page's folder is its process's alone: another process of this code on the same home keeping the
// first photo of its first page leaves this process's first page and its photo as they were. Before,
// both took the same folder: the second cleared the first's photos and wrote its own in their place.
TEST_F(WebPictureFilesTest, APagesFolderIsNeverAnotherProcesss) {
    plat::WebPictureFiles page;
    ASSERT_TRUE(keep(page, 0, "this process's photo", loop()));

    std::string self = "/proc/self/exe", filter = "--gtest_filter=*.DISABLED_AnotherProcessKeepsAPhoto",
                disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    std::vector<std::string> env{std::string(kSharedHome) + "=" + home().string()};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    pid_t other = -1;
    const int spawned = posix_spawn(&other, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    ASSERT_EQ(spawned, 0);
    // What it says, until it ends; killed past the bound.
    std::string said;
    const auto end = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd entry{out[0], POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&entry, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            ADD_FAILURE() << "the other process did not end";
            kill(other, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0)
            said.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    ASSERT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
    EXPECT_EQ(plat::readFile(page.pathOf(0)), "this process's photo");
}

}  // namespace
