#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "module/portal/VLMPortalList.h"
#include "platform/ui/Button.h"
#include "platform/ui/PageViewController.h"
#include "ui/common/VLMMainContentTopBar.h"
#include "ui/portal/VLMPortalControlDelegate.h"

class VLMViewController;

// The front of the portal tab: the main page alone, or the pages of one menu (one per submenu) that
// the user swipes through, picks from the strip of titles or from the rear menu. The districts route
// shows the native districts page. Up to five pages stay cached for reuse.
class VLMPortalContentViewController : public plat::PageViewController,
                                       public plat::PageViewControllerDataSource,
                                       public plat::PageViewControllerDelegate,
                                       public VLMMainContentTopBarDelegate,
                                       public VLMPortalControlDelegate {
public:
    static constexpr std::size_t kCacheCapacity = 5;
    static constexpr double kTopBarHeight = 64;
    static constexpr double kTopBarOffset = 44;
    static constexpr double kDetailSlideDuration = 0.4;
    static constexpr const char* kDistrictsRoute = "velmora://kessmont/districts";

    VLMPortalContentViewController();
    ~VLMPortalContentViewController() override;

    void didReceiveMemoryWarning();
    void viewDidLoad() override;

    void selectMainMenu() override;
    void selectSubmenu(const std::shared_ptr<VLMPortalSubMenu>& submenu,
                       const std::shared_ptr<VLMPortalMenu>& menu) override;
    // From a page whose link is that submenu's address.
    void navigateToSubmenu(const std::shared_ptr<VLMPortalSubMenu>& submenu);
    std::shared_ptr<plat::ViewController> findCachedVC(
        const std::shared_ptr<VLMPortalSubMenu>& submenu) const;
    std::size_t getViewControllerIndex(const plat::ViewController& page) const;
    std::size_t getCurrentVCIndex() const;
    void updateCachedViewControllers(const std::shared_ptr<plat::ViewController>& page);
    void onTopButtonSelected(long index) override;
    // Slides the detail page in over the whole tab and hides the bottom bar.
    void showDetailWithURL(const std::optional<std::string>& urlString);
    std::shared_ptr<plat::ViewController> createViewControllerFromSubmenu(
        const std::shared_ptr<VLMPortalSubMenu>& submenu);

    std::shared_ptr<plat::ViewController> viewControllerAfterViewController(
        plat::PageViewController&, plat::ViewController& page) override;
    std::shared_ptr<plat::ViewController> viewControllerBeforeViewController(
        plat::PageViewController&, plat::ViewController& page) override;
    void didFinishAnimating(plat::PageViewController&, bool finished,
                            const std::vector<std::shared_ptr<plat::ViewController>>& previousViewControllers,
                            bool completed) override;
    // Narrow (30) while the menu is closed, wide (60) while it is open.
    void updateLeftDetectionAreaSize(bool narrow);

    std::weak_ptr<VLMViewController> mainViewController;
    std::shared_ptr<VLMMainContentTopBar> topBar;
    std::weak_ptr<VLMPortalControlReverseDelegate> reverseDelegate;
    std::shared_ptr<plat::Button> naviButton;
    std::shared_ptr<VLMPortalMenu> currentMenu;
    std::shared_ptr<plat::View> slideView;
    std::vector<std::shared_ptr<plat::ViewController>> cachedViewControllers;

private:
    static bool isDistrictsRoute(const VLMPortalSubMenu& submenu);
    // The page for submenu `index` of the current menu, from the cache or made and cached.
    std::shared_ptr<plat::ViewController> pageAt(std::size_t index);
    void show(const std::shared_ptr<plat::ViewController>& page);
    void closeRearMenu();
};
