#include "platform/core/DataFolderLock.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "tests/support/PlatformFixture.h"

extern char** environ;

namespace {

using plat::DataFolderLock;
namespace fs = std::filesystem;

class DataFolderLockTest : public vtest::PlatformFixture {};

// A process that holds the folders' lock until it is killed, on `home` when given.
pid_t startHolder(const fs::path& home = {}) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        if (!home.empty()) setenv("VELMORA_HOME", home.c_str(), 1);
        const DataFolderLock lock;
        const char held = lock.held() ? 1 : 0;
        if (write(ready[1], &held, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char held = 0;
    const bool told = pid > 0 && read(ready[0], &held, 1) == 1;
    close(ready[0]);
    return told && held ? pid : -1;
}

TEST_F(DataFolderLockTest, OneProcessAtATimeUntilItEndsHoweverItEnds) {
    const pid_t holder = startHolder();
    ASSERT_GT(holder, 0);
    {
        const DataFolderLock second;
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.heldElsewhere());
        EXPECT_EQ(second.folder(), plat::Paths::dataDir());
    }
    kill(holder, SIGKILL);
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
    const DataFolderLock after;
    EXPECT_TRUE(after.held());
    EXPECT_FALSE(after.heldElsewhere());
}

// A child the program starts (the desktop's opener) outlives it without keeping the folder. The
// child says so only once it runs its own code: the parent may go on before the exec has closed
// what it inherited.
TEST_F(DataFolderLockTest, AChildDoesNotKeepIt) {
    auto first = std::make_unique<DataFolderLock>();
    ASSERT_TRUE(first->held());
    EXPECT_TRUE(DataFolderLock().heldElsewhere());
    int said[2];
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, said[1], STDOUT_FILENO);
    pid_t child = 0;
    char sh[] = "sh", c[] = "-c", script[] = "echo running; exec sleep 60";
    char* argv[] = {sh, c, script, nullptr};
    const int spawned = posix_spawnp(&child, "sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(said[1]);
    ASSERT_EQ(spawned, 0);
    char line[8] = {};
    EXPECT_EQ(read(said[0], line, sizeof line), 8) << "the child never ran";
    close(said[0]);
    first.reset();
    const DataFolderLock next;
    EXPECT_TRUE(next.held());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST_F(DataFolderLockTest, AFolderThatCannotBeMadeIsSaidAndHoldsNothing) {
    ASSERT_TRUE(plat::writeFileAtomically(plat::Paths::dataDir(), "a file where the folder goes"));
    const DataFolderLock lock;
    EXPECT_EQ(lock.state(), DataFolderLock::State::CannotLock);
    EXPECT_EQ(lock.folder(), plat::Paths::dataDir());
    EXPECT_NE(lock.problem().find(plat::Paths::dataDir().string()), std::string::npos) << lock.problem();
}

// Each folder the program writes is locked, whatever name leads to it: a program on a data folder of
// its own beside another on the same caches does not start; one whose caches are its data folder does.
TEST_F(DataFolderLockTest, AFolderIsLockedWhateverNameLeadsToIt) {
    const fs::path other = home() / "other";
    fs::create_directories(other);
    fs::create_directory_symlink(plat::Paths::cachesDir(), other / "caches");
    const pid_t holder = startHolder(other);
    ASSERT_GT(holder, 0);
    {
        const DataFolderLock second;
        EXPECT_TRUE(second.heldElsewhere());
        EXPECT_EQ(second.folder(), plat::Paths::cachesDir());
    }
    kill(holder, SIGKILL);
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);

    fs::remove_all(plat::Paths::cachesDir());
    fs::create_directories(plat::Paths::dataDir());
    fs::create_directory_symlink(plat::Paths::dataDir(), plat::Paths::cachesDir());
    const DataFolderLock one;
    EXPECT_TRUE(one.held()) << one.problem();
}

// The page folders a killed run left go at start, with the lock held, and nothing else in the caches.
TEST_F(DataFolderLockTest, PageFoldersAnEarlierRunLeftGo) {
    const fs::path pages = plat::Paths::webPicturesDir();
    const fs::path others[] = {plat::Paths::cachesDir() / "Pictures" / "drawn.png",
                               plat::Paths::cachesDir() / "Web pictures.txt",
                               plat::Paths::logsDir() / "earlier.log"};
    const auto leave = [&] {
        for (const char* file : {"0/0", "0/1", "1/0", "2/7"})
            ASSERT_TRUE(plat::writeFileAtomically(pages / file, "x"));
        for (const auto& other : others) ASSERT_TRUE(plat::writeFileAtomically(other, "kept"));
    };
    const auto folders = [&] {
        std::size_t n = 0;
        std::error_code ec;
        for (fs::directory_iterator it(pages, ec), end; !ec && it != end; it.increment(ec)) ++n;
        return n;
    };
    {
        SCOPED_TRACE("another process holds the lock");
        leave();
        const pid_t holder = startHolder();
        ASSERT_GT(holder, 0);
        const DataFolderLock lock;
        EXPECT_EQ(plat::removePageFoldersLeftBehind(lock), 0u);
        EXPECT_EQ(folders(), 3u);
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    }
    {
        SCOPED_TRACE("held");
        leave();
        const DataFolderLock lock;
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(plat::removePageFoldersLeftBehind(lock), 3u);
        EXPECT_EQ(folders(), 0u);
        for (const auto& other : others) EXPECT_EQ(plat::readFile(other), "kept") << other;
        EXPECT_EQ(plat::removePageFoldersLeftBehind(lock), 0u);
    }
}

}  // namespace
