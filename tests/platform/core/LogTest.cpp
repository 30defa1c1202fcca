/*
 * Checks what a log line contains and where it is stored. A helper logs a marker at a chosen level
 * and records its own source line, and the test then finds the marker in the log text and compares
 * file, line, function and level. The second test moves the home folder through the environment
 * and shows that logging follows once it is shut down and configured again.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "tests/support/PlatformFixture.h"

namespace {

using LogTest = vtest::PlatformFixture;

// Set by writeMarkedLine just before it logs and read by the test right after the call.
int lineOfMarkedLogCall = 0;

void writeMarkedLine(plat::log::Level level, const std::string& marker) {
    // clang-format off
    switch (level) {
        // The assignment and the macro have to share one source line, as __LINE__ must equal the
        // line the macro records. That is why formatting is switched off here.
        case plat::log::Level::Verbose: lineOfMarkedLogCall = __LINE__; LOG_VERBOSE("marker {}", marker); break;
        case plat::log::Level::Debug: lineOfMarkedLogCall = __LINE__; LOG_DEBUG("marker {}", marker); break;
        case plat::log::Level::Info: lineOfMarkedLogCall = __LINE__; LOG_INFO("marker {}", marker); break;
        case plat::log::Level::Warning: lineOfMarkedLogCall = __LINE__; LOG_WARN("marker {}", marker); break;
        case plat::log::Level::Error: lineOfMarkedLogCall = __LINE__; LOG_ERROR("marker {}", marker); break;
    }
    // clang-format on
}

TEST_F(LogTest, LinesCarryFileFunctionAndLineAndLandInLogsUnderTheCaches) {
    struct Case {
        plat::log::Level level;
        const char* marker;
        const char* levelText;
        bool written;
    };
    for (const Case& c : {Case{plat::log::Level::Verbose, "m-verbose", "trace", false},
                          Case{plat::log::Level::Debug, "m-debug", "debug", true},
                          Case{plat::log::Level::Info, "m-info", "info", true},
                          Case{plat::log::Level::Warning, "m-warning", "warning", true},
                          Case{plat::log::Level::Error, "m-error", "error", true}}) {
        SCOPED_TRACE(c.marker);
        writeMarkedLine(c.level, c.marker);
        const std::string all = allLogText();
        const auto at = all.find(std::string("marker ") + c.marker);
        ASSERT_EQ(at != std::string::npos, c.written);
        // Verbose lines are not written, so there is no position to cut a line from.
        if (!c.written) continue;
        // Cuts out the line around the marker. On the first line of the log rfind gives npos;
        // adding 1 wraps to 0 and the length comes to the position of the next newline, so that
        // case works too.
        const std::string line =
            all.substr(all.rfind('\n', at) + 1, all.find('\n', at) - all.rfind('\n', at) - 1);
        EXPECT_NE(line.find("LogTest.cpp:" + std::to_string(lineOfMarkedLogCall)), std::string::npos) << line;
        EXPECT_NE(line.find("writeMarkedLine"), std::string::npos) << line;
        EXPECT_NE(line.find(std::string("[") + c.levelText + "]"), std::string::npos) << line;
    }
    EXPECT_EQ(plat::Paths::logsDir(), plat::Paths::cachesDir() / "Logs");
    EXPECT_TRUE(std::filesystem::exists(plat::Paths::logsDir() / "velmora.log"));
}

TEST_F(LogTest, ReconfiguringFollowsTheNewCachesFolder) {
    LOG_INFO("before the move");
    // The order matters: close the old log, change the folder, then configure, which picks up the
    // new location.
    plat::log::shutdown();
    setenv("VELMORA_HOME", (home() / "moved").c_str(), 1);
    plat::log::configure();
    LOG_INFO("after the move");
    plat::log::flush();
    EXPECT_EQ(plat::Paths::logsDir(), home() / "moved" / "caches" / "Logs");
    EXPECT_NE(allLogText().find("after the move"), std::string::npos);
    EXPECT_EQ(allLogText().find("before the move"), std::string::npos);
    // The environment belongs to the whole process, so the fixture's home is put back for whatever
    // runs next.
    setenv("VELMORA_HOME", home().c_str(), 1);
}

}  // namespace
