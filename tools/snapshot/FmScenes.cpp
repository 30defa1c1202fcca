/*
 * Draws the radio home, one radio's screen and the player, each with an episode already playing.
 * FmWorld::play() fills the catalogue, records the radio and starts its third episode; the scene
 * then opens its screen on the plain root and settles several times before the drawing. Settling
 * alternates real waiting, in which the simulator can answer, with steps of the manual clock that
 * moves the player.
 */
#include "tools/snapshot/FmScenes.h"

#include "module/fm/VLMFMPlayerManager.h"
#include "module/fm/VLMFmDataGetter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "tools/snapshot/LiveWorld.h"
#include "ui/fm/VLMFMPlayerViewController.h"
#include "ui/fm/VLMFMRadioViewController.h"
#include "ui/fm/VLMFMRootViewController.h"

namespace scenes {

namespace {

using namespace std::chrono_literals;

// The live world with a root screen to present on. Its manual clock also makes the player the
// clock-driven one: nothing is heard.
class FmWorld : public LiveWorld {
public:
    FmWorld() {
        root = std::make_shared<plat::ViewController>();
        window->setRootViewController(root);
    }
    // Lets the simulator answer, then the clock move on.
    void settle(plat::Seconds clock) {
        // The condition is never true, so the wait lasts its full 400 ms. The second wait is for
        // requests made while the clock moved; settle(0s) therefore only waits. This overload
        // hides the base's settle() without arguments.
        plat::RunLoop::main().runUntil([] { return false; }, 400ms);
        plat::RunLoop::main().runFor(clock);
        plat::RunLoop::main().runUntil([] { return false; }, 400ms);
    }
    // The radio's episodes in the catalogue and the third playing for a while.
    void play(const std::string& radioId) {
        // No callback is passed, so nothing tells when the episodes are there and a fixed settle
        // stands in for it.
        VLMFmDataGetter::sharedInstance().updateItemWithRadioId(radioId, 0, 20, {});
        settle(0s);
        // The radio as its detail screen records it, so the player can name its user.
        bool done = false;
        // Only the first of the two lists reports its end; the second gets the settle below as
        // extra time. A list that did not come is skipped in the loop.
        VLMFmDataGetter::sharedInstance().updateKessicBlock([&] { done = true; });
        VLMFmDataGetter::sharedInstance().updateReBangWithPageIndex(0, 50, {});
        plat::RunLoop::main().runUntil([&] { return done; }, 10s);
        settle(0s);
        // The radio may be in either list, and if it is in both it is recorded twice, the later
        // list last.
        for (const auto* list : {&VLMFmDataGetter::sharedInstance().kessicList(),
                                 &VLMFmDataGetter::sharedInstance().reBangList()})
            if (*list)
                for (const auto& radio : **list)
                    if (radio.radioId == radioId)
                        VLMFmDataGetter::sharedInstance().updateRadioDicWithRadioId(radioId, radio, {});
        const auto* items = VLMFmDataGetter::sharedInstance().itemsForRadio(radioId);
        // With fewer than three episodes nothing is loaded and the caller is not told.
        if (!items || items->size() < 3) return;
        VLMFMPlayerManager::sharedInstance().loadItemInfo((*items)[2]);
        settle(8s);
    }
    bool write(const std::string& path) {
        window->layoutIfNeeded();
        return plat::writeSnapshotPNG(*window, path);
    }

    std::shared_ptr<plat::ViewController> root;
};

bool home(FmWorld& world, const std::string& path) {
    world.play("r-102");
    auto home = VLMFMRootViewController::initWithNibName("VLMFMRootViewController");
    auto navigation = std::make_shared<plat::NavigationController>(home);
    // The bar's background is set before the controller is presented, so the first layout already
    // has it.
    navigation->navigationBar()->setBackgroundImage(plat::Image::named("btn_gray_normal"));
    world.root->presentViewController(navigation, false);
    world.settle(1s);
    world.settle(1.5s);
    world.settle(2s);
    return world.write(path);
}

bool radio(FmWorld& world, const std::string& path) {
    world.play("r-101");
    const auto& list = VLMFmDataGetter::sharedInstance().kessicList();
    if (!list || list->empty()) return false;
    // The screen opened is that of the first radio in the list, whichever it is; "r-101" only
    // decides what is playing.
    vlm_fmOpenRadio(*world.root, list->front());
    world.settle(1s);
    world.settle(1s);
    return world.write(path);
}

bool player(FmWorld& world, const std::string& path) {
    world.play("r-104");
    // Opens on the item that play() loaded. The clock has then been moved 8 + 1 + 3.3 = 12.3
    // seconds since the loading when the picture is drawn.
    vlm_fmOpenPlayer(*world.root, VLMFMPlayerManager::sharedInstance().currentItem());
    world.settle(1s);
    world.settle(3.3s);
    return world.write(path);
}

}  // namespace

bool isFmScene(const std::string& name) {
    return name == "fm-home" || name == "fm-radio" || name == "fm-player";
}

bool writeFmScene(const std::string& name, const std::string& path) {
    FmWorld world;
    if (name == "fm-home") return home(world, path);
    if (name == "fm-radio") return radio(world, path);
    if (name == "fm-player") return player(world, path);
    return false;
}

}  // namespace scenes
