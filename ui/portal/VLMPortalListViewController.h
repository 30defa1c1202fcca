#pragma once

#include <memory>
#include <string>
#include <vector>

#include "module/portal/VLMPortalList.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "ui/common/VLMFailedReloadView.h"
#include "ui/portal/VLMPortalControlDelegate.h"

// The views of one menu of the rear menu (not a view itself).
class VLMPortalMenuView {
public:
    std::shared_ptr<plat::Label> menuLabel;
    std::vector<std::shared_ptr<plat::ImageView>> imageViews;
    std::vector<std::shared_ptr<plat::Button>> subMenuButtons;
};

// The portal's rear menu: a home entry and every menu of the navigation list with its title, vendor
// logos and submenu buttons three to a row. Without a list it fetches one behind a spinner, and offers
// a reload view when that fails. The menu built is final for the container's life: a list the fetcher
// gets later shows at the next visit. Presses and the pager's pages are matched against the list the
// menu was built from, so a button always opens the entry its title names.
class VLMPortalListViewController : public plat::ViewController, public VLMPortalControlReverseDelegate {
public:
    static constexpr double kMargin = 20;
    static constexpr double kHomeTop = 30;
    static constexpr double kButtonHeight = 35;
    static constexpr double kButtonGap = 10;
    static constexpr double kRowStep = 45;
    static constexpr double kLogoHeight = 28;
    static constexpr double kLogoGap = 8;
    // Tags keep the menu in their high bits: m × 256 + s.
    static constexpr int kSubmenusPerMenuTag = 256;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void constructMain();
    void constructMenus();
    void constructMenu(const std::shared_ptr<VLMPortalMenu>& menu, std::size_t index);
    void arrangeMain();
    void arrangeMenus();
    void arrangeMenuView(VLMPortalMenuView& menuView);
    void arrangeVendorImageViews(VLMPortalMenuView& menuView);
    void arrangeContentSize();
    std::shared_ptr<plat::Label> createMenuLabelWithName(const std::optional<std::string>& name);
    std::shared_ptr<plat::Button> createSubMenuButtonWithTitle(const std::optional<std::string>& title);

    void onMainButtonPressed(plat::Control& sender);
    void resetToMainMenu();
    void onSubmenuButtonPressed(plat::Control& sender);
    void refreshButtonStateWithSelectedButton(const std::shared_ptr<plat::Button>& selected,
                                              const std::shared_ptr<plat::Button>& previous);

    void showLoadingView();
    void dismissLoadingView();
    void showError();
    void dismissErrorView();
    void onRefreshButtonPressed();

    void navigatedToSubmenu(const std::shared_ptr<VLMPortalSubMenu>& submenu) override;

    // The list the menus were built from.
    const std::shared_ptr<VLMPortalList>& builtList() const { return builtList_; }

    std::weak_ptr<VLMPortalControlDelegate> delegate;
    std::shared_ptr<plat::Button> homeButton;
    std::shared_ptr<plat::View> sep;
    std::vector<std::shared_ptr<VLMPortalMenuView>> menus;
    std::shared_ptr<plat::ScrollView> scrollView;
    std::shared_ptr<plat::View> contentView;
    double cursorY = 0;
    double calculatedButtonWidth = 0;
    std::shared_ptr<plat::ActivityIndicatorView> activityView;
    std::shared_ptr<plat::View> coverView;
    std::shared_ptr<VLMFailedReloadView> reloadView;
    std::shared_ptr<plat::Button> currentButton;

private:
    void fetchList();
    // The submenu a button of the built menus stands for, found by the button itself.
    bool positionOf(const plat::Control& button, std::size_t& menu, std::size_t& submenu) const;

    std::shared_ptr<VLMPortalList> builtList_;
};
