#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "ui/common/VLMViewController.h"

// A placeholder screen: one picture under the screen's bar.
class VLMShotTempViewController : public VLMViewController {
public:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::shared_ptr<plat::ImageView> imageView;
};

// A placeholder page: one picture over the whole page.
class VLMTrafficTempViewController : public plat::ViewController {
public:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void didReceiveMemoryWarning() {}
    std::shared_ptr<plat::ImageView> imageView;
};
