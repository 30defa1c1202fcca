// The folders the program writes its files into atomically: what a killed write left there goes with
// the next write, while another process's write in progress stays.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "module/resources/VLMResourceManager.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/graphics/NamedImages.h"
#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/ResourceEndpoints.h"
#include "tools/sim/WebService.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Declared ahead because the two types need each other: WriterCase::write takes the fixture by
// reference, and the fixture's base is parameterised by WriterCase.
class StaleTempFilesTest;

struct WriterCase {
    std::string name;
    // A function, not a path: the parameter values are built before a fixture has set up its test,
    // so the folder is asked for inside the test body.
    std::function<fs::path()> folder;
    // The name of the file the writer keeps there, whose killed writes leave "<name>.tmp-XXXXXX".
    std::string file;
    std::function<void(StaleTempFilesTest&)> write;
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.name;
}

class StaleTempFilesTest : public vtest::SimFixture, public ::testing::WithParamInterface<WriterCase> {
public:
    void downloadHotspots() {
        sim::resourceState(sim().webService()).publishHotspots(5, "Tue, 01 Mar 2016 08:00:00 GMT");
        bool done = false;
        VLMResourceManager::sharedManager().downloadWifiInfo([&](bool, bool, bool) { done = true; });
        // A failed ASSERT here leaves just this helper; the test body goes on and its own check
        // for a written file fails too.
        ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    }
    void drawPicture() {
        const fs::path dir = home() / "resources";
        ASSERT_TRUE(plat::writeFileAtomically(
            dir / "images" / "box.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='8'><rect width='10' height='8' "
            "fill='#DC5461'/></svg>"));
        ASSERT_TRUE(
            plat::writeFileAtomically(dir / "images" / "icons.json", R"({"pictures": {"box": "box.svg"}})"));
        // Set before `images` is made and cleared after the lookup, so the box drawn above is the
        // one found and later tests in this process do not see the folder.
        setenv("VELMORA_RESOURCES", dir.c_str(), 1);
        plat::NamedImages images;
        // EXPECT, not ASSERT: an early return would skip the unsetenv below.
        EXPECT_TRUE(images.image("box"));
        unsetenv("VELMORA_RESOURCES");
    }

protected:
    // As a killed process leaves it: a plain file, older than this process unless `fresh`.
    static void leave(const fs::path& path, bool fresh) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "half";
        // An hour back from its own time: a file made at 12:00 says 11:00, before this process
        // began as long as the run is shorter than that.
        if (!fresh) fs::last_write_time(path, fs::last_write_time(path) - 1h);
    }
};

TEST_P(StaleTempFilesTest, WhatAKilledWriteLeftGoesWithTheNextWrite) {
    const auto& c = GetParam();
    const fs::path folder = c.folder();
    const fs::path stale = folder / (c.file + ".tmp-Ab12Cd");
    const fs::path inProgress = folder / (c.file + ".tmp-Fr35h1");
    leave(stale, false);
    leave(inProgress, true);

    c.write(*this);
    std::error_code ec;
    bool written = false;
    // The prefix alone would also accept the leftover "info.dat.tmp-Fr35h1", so names of temporary
    // files are ruled out. A prefix is enough for "box-", whose full name is not spelled out here.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        written = written || (entry.path().filename().string().starts_with(c.file) &&
                              !plat::isAtomicWriteTempName(entry.path().filename().string()));
    EXPECT_TRUE(written) << "the writer wrote nothing into " << folder;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(inProgress));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, StaleTempFilesTest,
    ::testing::Values(WriterCase{"hotspot file", [] { return VLMResourceManager::wifiDirectory(); },
                                 "info.dat", [](StaleTempFilesTest& test) { test.downloadHotspots(); }},
                      WriterCase{"statistics archive",
                                 [] { return VLMResourceManager::statZipFile().parent_path(); }, "stat.zip",
                                 [](StaleTempFilesTest&) {
                                     ASSERT_TRUE(VLMResourceManager::sharedManager().createStatFile(
                                         std::string("batch")));
                                 }},
                      WriterCase{"drawn picture", [] { return plat::Paths::cachesDir() / "Pictures"; },
                                 "box-", [](StaleTempFilesTest& test) { test.drawPicture(); }}),
    vtest::CaseName());

}  // namespace
