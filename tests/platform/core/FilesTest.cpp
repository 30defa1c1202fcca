/*
 * Exercises whole-file reads and atomic writes against real folders below the fixture's home. A
 * write either puts the complete new content in place or leaves the previous file as it was, and
 * the folder listings show that no temporary file stays behind. Two tests cover temporary files
 * that earlier processes left: one calls the clean-up directly, the other lets the first write
 * into a folder trigger it. File ages are set by moving the last write time back, so no test has
 * to wait.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "tests/platform/storage/StorageTestSupport.h"
#include "tests/support/PlatformFixture.h"

namespace {

using FilesTest = vtest::PlatformFixture;
namespace fs = std::filesystem;

TEST_F(FilesTest, WritesBytesWithTheModeIntoNewFoldersAndReadsThemBack) {
    // The explicit length of 5 keeps the zero byte and what follows it; built from the literal
    // alone, the string would end after "a".
    const std::string bytes("a\0b\xff\n", 5);
    const fs::path path = home() / "new" / "deeper" / "file.bin";
    ASSERT_TRUE(plat::writeFileAtomically(path, bytes, 0600));
    EXPECT_EQ(plat::readFile(path), bytes);
    EXPECT_EQ(vtest::permissionsOf(path), 0600u);

    // Writing over the existing file replaces its mode as well: 0600 becomes 0644.
    ASSERT_TRUE(plat::writeFileAtomically(path, "", 0644));
    EXPECT_EQ(plat::readFile(path), "");  // an empty file is not a missing one
    EXPECT_EQ(vtest::permissionsOf(path), 0644u);
    EXPECT_FALSE(plat::readFile(home() / "missing"));
    EXPECT_FALSE(plat::readFile(home()));  // a folder is no file
}

TEST_F(FilesTest, FailedWriteKeepsThePreviousFileAndLeavesNoTemporaryFile) {
    const fs::path path = home() / "state.json";
    ASSERT_TRUE(plat::writeFileAtomically(path, "previous"));
    {
        // 4096 bytes do not fit under a limit of 1024, so the write has to fail. The limit object
        // lives only in this block, and the checks below run after it has gone.
        vtest::FileSizeLimit diskFull(1024);
        EXPECT_FALSE(plat::writeFileAtomically(path, std::string(4096, 'x')));
    }
    EXPECT_EQ(plat::readFile(path), "previous");
    // A temporary file is named after its target with ".tmp-" and six characters added, so a
    // leftover would show up under this prefix.
    EXPECT_EQ(vtest::filesStartingWith(home(), "state.json"), std::vector<std::string>{"state.json"});
}

TEST_F(FilesTest, WriteFailsWhenThePathCannotBeAFile) {
    ASSERT_TRUE(plat::writeFileAtomically(home() / "plain", "x"));
    EXPECT_FALSE(plat::writeFileAtomically(home() / "plain" / "below", "y"));  // parent is a file
    fs::create_directories(home() / "dir");
    EXPECT_FALSE(plat::writeFileAtomically(home() / "dir", "y"));  // target is a folder
    EXPECT_TRUE(fs::is_directory(home() / "dir"));
    EXPECT_EQ(vtest::filesStartingWith(home(), "dir"), std::vector<std::string>{"dir"});
}

TEST_F(FilesTest, NewFilesAndFoldersAreTheOwnersAloneUnlessAskedOtherwise) {
    ASSERT_TRUE(fs::create_directories(home() / "open"));
    // Set explicitly, because the mode create_directories gives depends on the umask. 0755 also
    // differs from the 0700 of new folders, so a changed mode would show.
    fs::permissions(home() / "open", fs::perms(0755));
    const fs::path path = home() / "open" / "a" / "b" / "file";
    ASSERT_TRUE(plat::writeFileAtomically(path, "x"));
    EXPECT_EQ(vtest::permissionsOf(path), 0600u);
    EXPECT_EQ(vtest::permissionsOf(home() / "open" / "a"), 0700u);
    EXPECT_EQ(vtest::permissionsOf(home() / "open" / "a" / "b"), 0700u);
    EXPECT_EQ(vtest::permissionsOf(home() / "open"), 0755u);  // an existing folder keeps its mode

    EXPECT_TRUE(plat::createFolders(home() / "c" / "d"));
    EXPECT_EQ(vtest::permissionsOf(home() / "c" / "d"), 0700u);
    EXPECT_TRUE(plat::createFolders(home() / "c" / "d"));  // already there
    EXPECT_FALSE(plat::createFolders(path / "below"));     // below a file
}

// Temporary files of atomic writes older than the process go; anything else in the folder, and a
// temporary file of a write this process may still be making, stays.
TEST_F(FilesTest, StaleTemporaryFilesOfAtomicWritesAreRemoved) {
    const fs::path dir = plat::Paths::dataDir() / "stale";
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    // A name counts as temporary when something stands before ".tmp-" and exactly six characters
    // follow it. Seven characters, four characters or an empty front part keep the file, however
    // old it is. The last row has a fitting name but is fresh, so it stays too.
    const Case cases[] = {
        {"settings.json.tmp-a1B2c3", true, true},
        {"settings.json.tmp-a1B2c3x", true, false},
        {"settings.json.tmp-a1B2", true, false},
        {".tmp-a1B2c3", true, false},
        {"settings.json", true, false},
        {"settings.json.damaged-17", true, false},
        {"settings.json.tmp-Z9y8X7", false, false},
    };
    for (const auto& c : cases) {
        // The first row's file is aged before the next row is written. The count of 1 below
        // therefore also needs later writes into this folder to leave old temporary files alone;
        // otherwise that file would be gone already and the count would be 0.
        ASSERT_TRUE(plat::writeFileAtomically(dir / c.name, "x"));
        if (c.old)
            fs::last_write_time(dir / c.name, fs::last_write_time(dir / c.name) - std::chrono::hours(2));
    }
    fs::create_directories(dir / "sub.tmp-a1B2c3");
    EXPECT_EQ(plat::removeStaleTempFiles(dir), 1u);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir / "sub.tmp-a1B2c3"));
}

TEST_F(FilesTest, TheFirstWriteIntoAFolderRemovesWhatKilledWritesLeftThere) {
    const fs::path dir = home() / "cache";
    struct Case {
        const char* name;
        bool old;  // left before this process started
        bool removed;
    };
    // The clean-up goes by folder, not by target: writing info.dat also removes the old temporary
    // file of other.json. It does not descend, so the file in "below" stays although its name and
    // age fit.
    const Case cases[] = {
        {"info.dat.tmp-Ab12Cd", true, true},
        {"other.json.tmp-Xy34Zw", true, true},
        // Another process's write in progress.
        {"info.dat.tmp-Fr35h1", false, false},
        {"info.dat.damaged-3", true, false},
        {"notes.tmp-long123", true, false},
        {"below/info.dat.tmp-Ab12Cd", true, false},
    };
    // As a killed process leaves them: plain files, not written through this process's writer.
    for (const auto& c : cases) {
        fs::create_directories((dir / c.name).parent_path());
        std::ofstream(dir / c.name) << "half";
        if (c.old)
            fs::last_write_time(dir / c.name, fs::last_write_time(dir / c.name) - std::chrono::hours(1));
    }
    // This has to be the first write into dir through the writer, since that is what starts the
    // clean-up.
    ASSERT_TRUE(plat::writeFileAtomically(dir / "info.dat", "whole"));
    EXPECT_EQ(plat::readFile(dir / "info.dat"), "whole");
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
}

TEST_F(FilesTest, ReadFailuresSayWhy) {
    ASSERT_TRUE(plat::writeFileAtomically(home() / "plain", "x"));
    ASSERT_TRUE(plat::writeFileAtomically(home() / "locked", "x"));
    vtest::ObeyFilePermissions asUser;
    // The "no permission" row depends on this: if the file could be opened, reading it would
    // succeed instead of giving EACCES.
    ASSERT_TRUE(vtest::cannotBeOpened(home() / "locked"));
    struct Case {
        const char* name;
        fs::path path;
        int error;
    };
    for (const Case& c : {Case{"missing", home() / "missing", ENOENT}, Case{"folder", home(), EISDIR},
                          Case{"no permission", home() / "locked", EACCES},
                          Case{"below a file", home() / "plain" / "x", ENOTDIR}}) {
        SCOPED_TRACE(c.name);
        // Starts at 0 for each row, so a code left from the row before cannot satisfy the check.
        int error = 0;
        EXPECT_FALSE(plat::readFile(c.path, &error));
        EXPECT_EQ(error, c.error);
    }
    // Starts at -1 so that the 0 expected below proves that a successful read sets it.
    int error = -1;
    EXPECT_EQ(plat::readFile(home() / "plain", &error), "x");
    EXPECT_EQ(error, 0);
}

}  // namespace
