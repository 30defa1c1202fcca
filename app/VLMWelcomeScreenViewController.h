#pragma once

#include <memory>

#include "platform/ui/PageViewController.h"

// The first welcome page; it has no behaviour of its own.
class VLMWelFirstViewController : public plat::ViewController {};

// The two welcome pages, swiped through. Nothing in the application opens them.
class VLMWelcomeScreenViewController : public plat::PageViewController,
                                       public plat::PageViewControllerDataSource {
public:
    static constexpr long kPresentationCount = 2;

    void viewDidLoad() override;
    std::shared_ptr<plat::ViewController> viewControllerAfterViewController(
        plat::PageViewController&, plat::ViewController& page) override;
    std::shared_ptr<plat::ViewController> viewControllerBeforeViewController(
        plat::PageViewController&, plat::ViewController& page) override;
    long presentationCount() const { return kPresentationCount; }
};
