#pragma once

#include <memory>
#include <vector>

#include "platform/core/Observation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageViewController.h"
#include "ui/common/VLMMainContentTopBar.h"

class VLMViewController;

// The home tab: the city, finance and districts pages side by side, swiped through or picked from a
// strip of titles on a red band, with the radio button at the band's left whose icon plays while the
// application's audio player plays. No wrap-around at either end.
class VLMMainContentViewController : public plat::PageViewController,
                                     public plat::PageViewControllerDataSource,
                                     public plat::PageViewControllerDelegate,
                                     public VLMMainContentTopBarDelegate {
public:
    static constexpr double kTopBarHeight = 64;
    static constexpr double kTopBarOffset = 44;

    VLMMainContentViewController() = default;
    ~VLMMainContentViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // Opens the radio's home over the pager.
    void fmAction();
    // Follows the player's playing flag.
    void observeIsplaying(bool isplaying);

    std::shared_ptr<plat::ViewController> viewControllerAfterViewController(
        plat::PageViewController&, plat::ViewController& page) override;
    std::shared_ptr<plat::ViewController> viewControllerBeforeViewController(
        plat::PageViewController&, plat::ViewController& page) override;
    void didFinishAnimating(plat::PageViewController&, bool finished,
                            const std::vector<std::shared_ptr<plat::ViewController>>& previousViewControllers,
                            bool completed) override;
    void onTopButtonSelected(long index) override;
    // Asks the page on screen to refresh itself, when it can.
    void updateInitialValue();

    // Set before the view loads: the pages push their screens on its navigation stack.
    std::weak_ptr<VLMViewController> mainViewController;
    void setMainViewController(const std::shared_ptr<VLMViewController>& main) { mainViewController = main; }

    std::shared_ptr<VLMMainContentTopBar> topBar;
    std::vector<std::shared_ptr<plat::ViewController>> contentViewControllers;
    std::shared_ptr<plat::View> radioButton;
    std::shared_ptr<plat::ImageView> radioView;

private:
    long indexOf(const plat::ViewController& page) const;
    long currentIndex() const;
    void updateRadioIcon(bool playing);

    plat::Subscription isplayingChanged_;
};
