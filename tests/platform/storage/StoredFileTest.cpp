/*
 * Checks two promises of the storage code: what it writes is open to the owner alone, and a file
 * that cannot be read is told apart from a missing one. The first two tests let the log and the
 * stores write to disk, then look at the permission bits found there. The last one takes a single
 * path through missing, readable, forbidden and folder, comparing each returned state with what
 * reached the log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/storage/ImageCache.h"
#include "platform/storage/Keychain.h"
#include "platform/storage/StoredFile.h"
#include "platform/storage/UserDefaults.h"
#include "platform/storage/Zip.h"
#include "tests/platform/storage/StorageTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/PlatformFixture.h"

namespace {

namespace fs = std::filesystem;
using plat::stored::Contents;

class StoredFileTest : public vtest::PlatformFixture {
protected:
    // Logging stops while the environment still has the test's values; only then are those put
    // back, and the base fixture goes last.
    void TearDown() override {
        plat::log::shutdown();
        env_.restore();
        vtest::PlatformFixture::TearDown();
    }
    // The search resumes one character after each match, so overlapping ones count too: "aa" is
    // found twice in "aaa".
    static std::size_t count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    vtest::EnvGuard env_;
};

TEST_F(StoredFileTest, EverythingTheProgramKeepsIsTheOwnersAlone) {
    // A home that does not exist yet: every folder on the way is the program's own.
    const fs::path fresh = home() / "fresh";
    // Set before the log is configured and any store is used, so that what they create lands under
    // `fresh`, the tree walked below.
    env_.set("VELMORA_HOME", fresh.string());
    plat::log::configure();
    LOG_INFO("the device did something");
    plat::UserDefaults::standard().setString("v", "com.tarvelion.velmora.key");
    ASSERT_EQ(plat::Keychain::add({"service", "account", "", std::nullopt, "secret"}),
              plat::KeychainStatus::Success);
    plat::ImageCache::sharedImageCache().registerImageFormat({"thumbs"});
    ASSERT_TRUE(
        plat::ImageCache::sharedImageCache().setImage("png bytes", "https://x.test/a.png", "thumbs", "meta"));
    ASSERT_TRUE(plat::writeZipArchive(plat::Paths::cachesDir() / "report.zip", {{"a.txt", "a"}}));
    plat::log::flush();

    int files = 0, folders = 0;
    // The recursive walk does not yield its own root, so the root is checked here.
    EXPECT_EQ(vtest::permissionsOf(fresh), 0700u);
    for (const auto& entry : fs::recursive_directory_iterator(fresh)) {
        SCOPED_TRACE(entry.path().string());
        if (entry.is_directory()) {
            ++folders;
            EXPECT_EQ(vtest::permissionsOf(entry.path()), 0700u);
        } else {
            ++files;
            EXPECT_EQ(vtest::permissionsOf(entry.path()), 0600u);
        }
    }
    // Lower bounds keep the loop from passing on a nearly empty tree, and leave room for further
    // files.
    EXPECT_GE(folders, 6);  // caches, Logs, config, data, keychain, ImageCache...
    EXPECT_GE(files, 5);    // log, defaults, keychain group, image and meta, zip
    EXPECT_TRUE(fs::exists(plat::Paths::logsDir() / "velmora.log"));
}

TEST_F(StoredFileTest, ALogFileOfAnEarlierVersionBecomesTheOwnersAlone) {
    plat::log::shutdown();
    const fs::path log = plat::Paths::logsDir() / "velmora.log";
    // Written with the log shut down and readable by others (0644), so configuring must both
    // narrow the mode and keep the old text.
    ASSERT_TRUE(plat::writeFileAtomically(log, "earlier line\n", 0644));
    plat::log::configure();
    LOG_INFO("later line");
    plat::log::flush();
    EXPECT_EQ(vtest::permissionsOf(log), 0600u);
    EXPECT_NE(plat::readFile(log)->find("earlier line"), std::string::npos);
}

TEST_F(StoredFileTest, ReadingTellsMissingReadAndUnreadableApartAndReportsEachProblemOnce) {
    const fs::path path = home() / "store.json";
    EXPECT_EQ(plat::stored::read(path, "Store").state, Contents::State::Missing);
    ASSERT_TRUE(plat::writeFileAtomically(path, "{}"));
    auto read = plat::stored::read(path, "Store");
    EXPECT_EQ(read.state, Contents::State::Read);
    EXPECT_EQ(read.text, "{}");
    {
        // Limited to this block: the dropped capabilities return at its end, but the file keeps
        // mode 0 until it is changed below.
        vtest::ObeyFilePermissions asUser;
        ASSERT_TRUE(vtest::cannotBeOpened(path));
        for (int i = 0; i < 3; ++i) {
            read = plat::stored::read(path, "Store");
            EXPECT_EQ(read.state, Contents::State::Unreadable);
            EXPECT_EQ(read.problem, "permission denied");
        }
    }
    const std::string log = allLogText();
    EXPECT_EQ(count(log, "Store: cannot read " + path.string() + ": permission denied"), 1u) << log;
    EXPECT_EQ(log.find("damaged"), std::string::npos);

    // Readable again, then a new problem: reported again.
    fs::permissions(path, fs::perms(0600));
    // This good read separates the two problems at the same path.
    EXPECT_EQ(plat::stored::read(path, "Store").state, Contents::State::Read);
    fs::remove(path);
    fs::create_directory(path);
    read = plat::stored::read(path, "Store");
    EXPECT_EQ(read.state, Contents::State::Unreadable);
    EXPECT_EQ(read.problem, "it is a folder, not a file");
    // One line for the three refused reads and one for the folder; the text searched for leaves
    // out the reason, so it matches both.
    EXPECT_EQ(count(allLogText(), "Store: cannot read"), 2u);
}

}  // namespace
