/*
 * Gives a test a home directory of its own and brings the process-wide platform objects to a known
 * start, then takes it all down again. The directory and its environment variable come first, so
 * that the settings, log and singletons set up afterwards find the temporary home. Teardown runs
 * the other way: loop, platform and log end before the directory is removed.
 */
#include "tests/support/PlatformFixture.h"

#include <cstdlib>

#include "platform/core/BuildSettings.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "platform/core/Shutdown.h"
#include "platform/system/Application.h"
#include "platform/system/Location.h"
#include "platform/ui/NavigationBar.h"

namespace vtest {
namespace fs = std::filesystem;

void PlatformFixture::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "velmora-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so pattern holds the real path only after this
    // call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    setenv("VELMORA_HOME", home_.c_str(), 1);
    plat::resumeAfterShutdown();
    plat::resetSharedInstances();
    // Addresses are recorded, never handed to the desktop's browser.
    plat::ApplicationCore::shared().setURLOpener({});
    plat::LocationManager::setDesktopLocationEnabled(false);
    // Every test starts with the platform's own bar look, whatever an earlier one styled.
    plat::NavigationBar::appearance() = plat::NavigationBarAppearance{};
    clock_ = std::make_shared<plat::ManualClock>();
    loop().reset();
    loop().setClock(clock_);
    plat::log::configure();
    plat::BuildSettings::shared().reload();
}

void PlatformFixture::TearDown() {
    loop().reset();
    plat::shutdown();
    // What the shutdown handed to the main loop.
    loop().reset();
    plat::log::shutdown();
    std::error_code ec;
    // With the error code a failed removal throws nothing. Setting the variable to any value, even
    // an empty one, keeps the directory.
    if (!std::getenv("VELMORA_KEEP_TEST_HOME")) fs::remove_all(home_, ec);
    unsetenv("VELMORA_HOME");
}

std::string PlatformFixture::allLogText() const {
    // Lines still buffered would be missing from the files read below.
    plat::log::flush();
    std::string all;
    std::error_code ec;
    // A folder that cannot be opened gives an empty text; files come in no fixed order.
    for (auto& entry : fs::directory_iterator(plat::Paths::logsDir(), ec)) {
        if (auto text = plat::readFile(entry.path())) all += *text;
    }
    return all;
}

}  // namespace vtest
