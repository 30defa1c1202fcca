#include "ui/fm/VLMFMRootViewController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "ui/shell/VLMStandIn.h"

std::shared_ptr<VLMFMRootViewController> VLMFMRootViewController::initWithNibName(const std::string&) {
    return std::make_shared<VLMFMRootViewController>();
}

void VLMFMRootViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, "FM");
    std::weak_ptr<plat::ViewController> weak = weak_from_this();
    navigationItem()->setLeftBarButtonItem(
        plat::BarButtonItem::withTitle("关闭", plat::BarButtonItemStyle::Plain, [weak](plat::BarButtonItem&) {
            if (auto self = std::static_pointer_cast<VLMFMRootViewController>(weak.lock())) self->close();
        }));
}

void VLMFMRootViewController::close() {
    dismissViewController(true);
}
