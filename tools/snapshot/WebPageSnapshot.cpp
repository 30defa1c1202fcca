/*
 * Renders a screen fed by the local simulator into a PNG, using a temporary home directory. The
 * caller's scene function fills the window and returns a test for readiness; the main loop runs
 * until that test passes or 15 seconds are over. The platform is shut down at the end.
 */
#include "tools/snapshot/WebPageSnapshot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/core/BuildSettings.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Shutdown.h"
#include "platform/ui/Renderer.h"
#include "tools/sim/Simulator.h"
#include "tools/sim/WebPages.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMWebContentViewController.h"

bool writeSimulatorSnapshot(const std::string& path, const SimulatorScene& scene) {
    namespace fs = std::filesystem;
    // Nothing of the person's own home is touched.
    std::string pattern = (fs::temp_directory_path() / "velmora-snapshot-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so from here on pattern is the directory
    // itself. The variable is set before the simulator starts.
    if (!mkdtemp(pattern.data())) return false;
    setenv("VELMORA_HOME", pattern.c_str(), 1);
    bool written = false;
    {
        // The inner block destroys the window and the simulator before the platform shuts down and
        // the directory is removed.
        sim::Simulator simulator;
        const plat::Json settings = simulator.settings();
        for (auto it = settings.begin(); it != settings.end(); ++it)
            plat::BuildSettings::shared().set(it.key(), *it);

        auto window = std::make_shared<plat::Window>();
        window->makeKeyAndVisible();
        const std::function<bool()> ready = scene(*window);
        bool loaded = plat::RunLoop::main().runUntil(ready, plat::Seconds(15));
        window->layoutIfNeeded();
        if (!loaded) {
            std::fprintf(stderr, "velmora-snapshot: the page did not load\n");
        } else {
            written = plat::writeSnapshotPNG(*window, path);
        }
        simulator.stop();
    }
    plat::shutdown();
    std::error_code ec;
    fs::remove_all(pattern, ec);
    return written;
}

bool writeWebPageSnapshot(const std::string& path) {
    return writeSimulatorSnapshot(path, [](plat::Window& window) {
        auto root = std::make_shared<VLMViewController>();
        auto stack = VLMNavigationViewController::initWithRootViewController(root);
        window.setRootViewController(stack);
        auto screen = VLMWebContentViewController::init();
        screen->openURL(*plat::Url::parse(std::string("http://") + sim::kWebPagesHost + "/index.html"));
        screen->setTitle("城市资讯");
        stack->pushViewController(screen, false);
        // The view is tested first, so webView is not touched before it exists. Capturing screen
        // also keeps the controller alive while waiting.
        return [screen] {
            return screen->isViewLoaded() && screen->webView->hasDocument() && !screen->webView->isLoading();
        };
    });
}
