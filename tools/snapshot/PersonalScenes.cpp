/*
 * Renders the personal centre and the screens reached from it to PNG files. writePersonalScene
 * builds a fresh live world and picks one scene function; scenes that need an account call logIn
 * first, then showHub builds the main screen's frame, and a further screen may be pushed,
 * presented or laid over it. They end in write, which lets a last second pass on the clock before
 * drawing. A login or a checked wait that fails makes the scene return false without a picture.
 */
#include "tools/snapshot/PersonalScenes.h"

#include "module/account/VLMAccount.h"
#include "module/account/VLMAccountManager.h"
#include "module/common/VLMSettingConfig.h"
#include "module/devices/VLMDeviceManager.h"
#include "module/devices/VLMSafeMessageManager.h"
#include "module/devices/VLMUserManager.h"
#include "module/login/VLMLoginManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "tools/sim/PersonalEndpoints.h"
#include "tools/sim/WebService.h"
#include "tools/snapshot/LiveWorld.h"
#include "ui/common/VLMViewController.h"
#include "ui/main/VLMBottomBar.h"
#include "ui/personal/VLMAboutTableViewController.h"
#include "ui/personal/VLMAchieveViewController.h"
#include "ui/personal/VLMAvatarTableViewCell.h"
#include "ui/personal/VLMDeveloperView.h"
#include "ui/personal/VLMDeviceTableViewCellSimple.h"
#include "ui/personal/VLMDevicesManageViewController.h"
#include "ui/personal/VLMInstructionViewController.h"
#include "ui/personal/VLMLogViewController.h"
#include "ui/personal/VLMPersonalViewController.h"
#include "ui/personal/VLMProfileSettingViewControllers.h"
#include "ui/personal/VLMRebootViewController.h"
#include "ui/personal/VLMSettingViewController.h"

namespace scenes {
namespace {

using namespace std::chrono_literals;

// The simulator keys its accounts by this number, so logIn and devices have to use the same one.
constexpr const char* kPhone = "13912345678";

// The main screen's frame: the tab's navigation controller above the bottom bar, the "mine" tab on.
struct Tab {
    std::shared_ptr<VLMPersonalViewController> hub;
    std::shared_ptr<plat::NavigationController> navigation;
    std::shared_ptr<VLMBottomBar> bar;
};

// Builds the hub inside a navigation controller with the bottom bar below it, and returns the
// parts that callers go on to change. The window must exist already, because the frames are worked
// out from its root view's bounds.
Tab showHub(LiveWorld& live) {
    auto main = std::make_shared<VLMViewController>();
    main->isRoot = true;
    live.window->setRootViewController(main);
    Tab tab;
    tab.hub = std::make_shared<VLMPersonalViewController>();
    tab.navigation = std::make_shared<plat::NavigationController>(tab.hub);
    main->addChildViewController(tab.navigation);
    auto bar = VLMBottomBar::make();
    const plat::Rect bounds = main->view()->bounds();
    tab.navigation->view()->setFrame({0, 0, bounds.width(), bounds.height() - bar->frame().height()});
    main->view()->addSubview(tab.navigation->view());
    bar->setFrame({0, bounds.height() - bar->frame().height(), bounds.width(), bar->frame().height()});
    main->view()->addSubview(bar);
    // The tap goes through the bar's own control event, so the fifth button becomes the current
    // one the way it would for a person.
    bar->buttons[4]->sendActionsForControlEvents(plat::ControlEventTouchUpInside);
    tab.bar = bar;
    live.window->layoutIfNeeded();
    return tab;
}

// Registers the sample account with the simulator, saves the same credentials locally and logs in,
// then loads what the hub shows. True means that login, profile and device list all succeeded.
bool logIn(LiveWorld& live) {
    auto& service = live.simulator->webService();
    // The server side is filled first, since the login and the fetches below are answered from it.
    service.accounts().addAccount(kPhone, "sms-4821");
    service.accounts().setProfile(kPhone, sim::sampleProfile());
    service.accounts().setDevices(kPhone, sim::sampleDevices());
    service.accounts().setSafetyMessage(kPhone, std::nullopt);
    if (!VLMAccountManager::sharedInstance().saveAccount(VLMAccount(kPhone, "sms-4821", std::nullopt, 1)))
        return false;
    // An empty optional means no answer yet, which keeps a pending request apart from one that was
    // refused.
    std::optional<bool> login, profile, devices;
    VLMLoginManager::sharedInstance().doWebserviceLoginWithCredential(
        *VLMAccountManager::sharedInstance().getCurrentEnvironAccount()->makeCredential(),
        [&](bool ok, const std::optional<plat::Error>&) { login = ok; });
    // The profile and devices are requested after a successful login, so a refusal ends the scene
    // here.
    if (!live.waitFor([&] { return login.has_value(); }) || !*login) return false;
    VLMUserManager::sharedManager().retriveUserInfomationWithSuccess([&] { profile = true; },
                                                                     [&] { profile = false; });
    VLMDeviceManager::sharedInstance().updateDeviceList([&](bool ok) { devices = ok; });
    // Either outcome of the safety message check counts as finished. The scene needs the check to
    // be over, not to find a message.
    bool checked = false;
    VLMSafeMessageManager::sharedInstance().checkSafeMessageSet([&](bool) { checked = true; },
                                                                [&] { checked = true; });
    // Inside the wait the optionals are tested for having an answer, and after it for what the
    // answer was. A profile of false therefore ends the wait early once the others are in, and
    // makes logIn return false.
    return live.waitFor([&] { return profile && devices && checked; }) && *profile && *devices;
}

// The extra second lets running animations move on, and the layout pass applies their result
// before the window is drawn.
bool write(LiveWorld& live, const std::string& path) {
    live.run(1s);
    live.window->layoutIfNeeded();
    return plat::writeSnapshotPNG(*live.window, path);
}

bool hubLoggedIn(LiveWorld& live, const std::string& path) {
    if (!logIn(live)) return false;
    auto tab = showHub(live);
    // The avatar counts as loaded once its image has no name; until then the picture would show
    // the one set before it.
    if (!live.waitFor([&] { return tab.hub->avatarCell->avatarView->image()->name().empty(); })) return false;
    return write(live, path);
}

// Skips logIn, so no account is saved for this scene and there is nothing to wait for.
bool hubLoggedOut(LiveWorld& live, const std::string& path) {
    showHub(live);
    return write(live, path);
}

bool devices(LiveWorld& live, const std::string& path) {
    if (!logIn(live)) return false;
    // A busy morning: more devices wait for approval.
    auto list = sim::sampleDevices();
    // The three added devices carry durations of their own, so the loop below leaves them alone:
    // 1260 stays 1260, while a pending sample device with 0 or no duration gets 2410.
    list.push_back({{"id", "dev-tv"},
                    {"name", "卧室电视盒子"},
                    {"mac", "02:B8:6A:45:10:2C"},
                    {"status", "pending"},
                    {"lastLoginSuccess", true},
                    {"lastLoginTime", "2026-12-14T07:55:00.000+0800"},
                    {"lastLoginDuration", 1260}});
    list.push_back({{"id", "dev-guest"},
                    {"name", "访客的手机"},
                    {"status", "pending"},
                    {"lastLoginSuccess", true},
                    {"lastLoginTime", "2026-12-14T10:02:17.000+0800"},
                    {"lastLoginDuration", 1805}});
    list.push_back({{"id", "dev-car"},
                    {"name", "车载终端"},
                    {"status", "pending"},
                    {"lastLoginSuccess", true},
                    {"lastLoginTime", "2026-12-12T17:31:40.000+0800"},
                    {"lastLoginDuration", 2745}});
    // A device waiting for approval is not in use yet: each has ended its last session.
    for (auto& device : list)
        if (device.value("status", "") == "pending" && device.value("lastLoginDuration", 0.0) == 0)
            device["lastLoginDuration"] = 2410;
    // Replaces the list that logIn has already fetched, so the new entries reach the screen
    // through a later fetch.
    live.simulator->webService().accounts().setDevices(kPhone, list);
    auto tab = showHub(live);
    auto screen = std::make_shared<VLMDevicesManageViewController>();
    // The main screen hides its bar under pushed screens, and the list takes the room.
    tab.bar->setHidden(true);
    // showHub left room for the bar; with the bar hidden, the navigation view takes the full
    // window before the push.
    tab.navigation->view()->setFrame(live.window->bounds());
    tab.navigation->pushViewController(screen, false);
    live.window->layoutIfNeeded();
    // An earlier, shorter list may be on screen first, so the wait is for the exact row count and
    // not for just any rows.
    if (!live.waitFor([&] { return screen->tableView->numberOfRowsInSection(0) == 5; })) return false;
    return write(live, path);
}

bool editor(LiveWorld& live, const std::string& path) {
    if (!logIn(live)) return false;
    auto tab = showHub(live);
    auto editor = std::make_shared<VLMNickNameSettingViewController>();
    tab.hub->presentViewController(std::make_shared<plat::NavigationController>(editor), false);
    // Half a second passes before the field is touched, so that the text set next replaces
    // whatever the editor put there when it appeared.
    live.run(0.5s);
    editor->cell->textField->setText("江畔晨跑的小河");
    editor->cell->textField->becomeFirstResponder();
    return write(live, path);
}

// A screen pushed over the hub as a person opens it: the bottom bar hidden, the screen taking the room.
void pushOverHub(LiveWorld& live, const std::shared_ptr<plat::ViewController>& screen) {
    // Does for a finished controller what devices does by hand: a page that showHub cut to 618
    // points above a 49-point bar grows back to 667.
    auto tab = showHub(live);
    tab.bar->setHidden(true);
    tab.navigation->view()->setFrame(live.window->bounds());
    tab.navigation->pushViewController(screen, false);
    live.window->layoutIfNeeded();
}

bool settings(LiveWorld& live, const std::string& path) {
    // The person has turned the Wi-Fi warning off before.
    VLMSettingConfig::setValue(false, kVLMSettingKeyWifiWarningShow);
    // Created after the setting is stored, so that the screen reads the changed value when it
    // builds its rows.
    pushOverHub(live, std::make_shared<VLMSettingViewController>(plat::TableViewStyle::Grouped));
    return write(live, path);
}

bool about(LiveWorld& live, const std::string& path) {
    pushOverHub(live, std::make_shared<VLMAboutTableViewController>());
    return write(live, path);
}

bool achievements(LiveWorld& live, const std::string& path) {
    if (!logIn(live)) return false;
    auto screen = std::make_shared<VLMAchieveViewController>();
    pushOverHub(live, screen);
    // The page index reaching 1 is the signal that the achievements screen has started its
    // animation; the run below then carries it through.
    if (!live.waitFor([&] { return screen->lastAnimationPageIndex == 1; })) return false;
    // The ring and the counts run to their end.
    live.run(2s);
    return write(live, path);
}

// The troubleshooting guide that no code opens, presented as its opener would.
bool guide(LiveWorld& live, const std::string& path) {
    auto tab = showHub(live);
    tab.hub->presentViewController(
        std::make_shared<plat::NavigationController>(std::make_shared<VLMRebootViewController>()), false);
    live.window->layoutIfNeeded();
    return write(live, path);
}

// The log viewer on the log this render itself writes.
bool logViewer(LiveWorld& live, const std::string& path) {
    auto tab = showHub(live);
    tab.hub->presentViewController(
        std::make_shared<plat::NavigationController>(std::make_shared<VLMLogViewController>()), false);
    live.window->layoutIfNeeded();
    // Unlike waitFor, settle needs no condition from the screen: it runs until the background work
    // is delivered. The layout after it places the text that arrived.
    live.settle();
    live.window->layoutIfNeeded();
    return write(live, path);
}

// The instruction card slid up over the hub.
bool instructions(LiveWorld& live, const std::string& path) {
    auto tab = showHub(live);
    auto card = std::make_shared<VLMInstructionViewController>();
    tab.hub->presentViewController(card, false);
    // The callback is empty because the picture is taken with the card still open and nothing
    // follows it.
    card->showContentWithTarget([] {});
    live.run(1s);
    live.window->layoutIfNeeded();
    return write(live, path);
}

// The developer view laid over the window.
bool developer(LiveWorld& live, const std::string& path) {
    showHub(live);
    auto view = VLMDeveloperView::make(live.window->bounds());
    live.window->addSubview(view);
    // The view has to be in the window before it unfolds, so that the following second of clock
    // time shows it in place.
    view->showTopView();
    live.run(1s);
    live.window->layoutIfNeeded();
    return write(live, path);
}

}  // namespace

// A name added here needs its branch in writePersonalScene as well, or that function returns false
// for it.
bool isPersonalScene(const std::string& name) {
    return name == "personal-hub" || name == "personal-hub-logged-out" || name == "personal-devices" ||
           name == "personal-editor" || name == "personal-settings" || name == "personal-about" ||
           name == "personal-achievements" || name == "personal-guide" || name == "personal-log" ||
           name == "personal-instructions" || name == "personal-developer";
}

bool writePersonalScene(const std::string& name, const std::string& path) {
    // Built anew for each picture and torn down on return, after the PNG has been written.
    LiveWorld live;
    if (name == "personal-hub") return hubLoggedIn(live, path);
    if (name == "personal-hub-logged-out") return hubLoggedOut(live, path);
    if (name == "personal-devices") return devices(live, path);
    if (name == "personal-editor") return editor(live, path);
    if (name == "personal-settings") return settings(live, path);
    if (name == "personal-about") return about(live, path);
    if (name == "personal-achievements") return achievements(live, path);
    if (name == "personal-guide") return guide(live, path);
    if (name == "personal-log") return logViewer(live, path);
    if (name == "personal-instructions") return instructions(live, path);
    if (name == "personal-developer") return developer(live, path);
    return false;
}

}  // namespace scenes
