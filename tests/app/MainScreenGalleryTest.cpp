// Renders the launch and the main screen in their main states into PNG files for people to look at
// (<build>/tests/gallery/app/). Nothing here compares pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ui/Renderer.h"
#include "tests/app/AppTestSupport.h"
#include "ui/wifi/VLMConnectionIndicator.h"

namespace {

namespace fs = std::filesystem;
using namespace vtest;

class MainScreenGallery : public AppFixture {
protected:
    void write(const std::string& name) {
        // The folder is taken from the running executable through /proc/self/exe, so the pictures
        // land beside the test binary whatever the working directory is.
        fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "gallery" / "app";
        fs::create_directories(dir);
        const fs::path path = dir / name;
        // A fatal failure here leaves only this helper; the calling test goes on to its next
        // picture.
        ASSERT_TRUE(plat::writeSnapshotPNG(*window(), path));
        EXPECT_GT(fs::file_size(path), 1000u);
    }
};

TEST_F(MainScreenGallery, LaunchAndMainScreen) {
    onWifi("Velmora");
    world().setNetwork(sim::Network::OwnPortal);
    launch(false);
    write("overlay-detecting.png");
    ASSERT_TRUE(waitFor([&] { return loginScreen() != nullptr; }));
    advance(0.5);
    write("login-screen.png");
    giveUpLogin();
    advance(0.5);
    ASSERT_TRUE(main());
    write("main-home.png");

    main()->willDoCaptiveAuthentication();
    main()->bottomBar()->setBadgeOnPersonal(true);
    main()->bottomBar()->highlightNetworkButton();
    advance(0.5);
    write("main-home-login-pill.png");
    main()->doCaptiveAuthenticationCompleted(
        plat::unexpected(plat::Error{kVLMCaptiveErrorDomain, 4, "账号或密码错误"}));
    advance(0.5);
    write("main-login-failed.png");
}

TEST_F(MainScreenGallery, Tabs) {
    onCellular();
    launch(true);
    advance(0.5);
    const char* names[] = {"main-home.png", "main-portal.png", "main-activity.png", "main-network.png",
                           "main-mine.png"};
    // Home comes last because the launch already shows it: by then another tab is open, so this
    // tap changes the page too. Index 0 gives "tab-main-home.png".
    for (long index : {1L, 2L, 3L, 4L, 0L}) {
        tap(*main()->bottomBar()->buttons[static_cast<std::size_t>(index)]);
        advance(0.5);
        write(std::string("tab-") + names[index]);
    }
    // The loop ended on the home tab, so the network tab is opened again before the check is
    // announced.
    tap(*main()->bottomBar()->networkButton);
    main()->willCheckCaptiveStatus();
    advance(0.3);
    write("tab-network-checking.png");
}

TEST_F(MainScreenGallery, LaunchScreenAndAdvertisement) {
    onCellular();
    serveAd();
    launch(false);
    write("launch-screen.png");
    ASSERT_TRUE(waitForAdAnswers());
    // The answers only settle what is to be shown; two more seconds pass before the picture is
    // taken.
    advance(2.0);
    write("advertisement.png");
}

}  // namespace
