#include "ui/personal/VLMPersonalViewController.h"

#include "module/common/NotificationHelpers.h"
#include "platform/text/Localization.h"
#include "platform/ui/NavigationController.h"
#include "ui/personal/VLMDevicesManageViewController.h"
#include "ui/shell/VLMBottomBar.h"
#include "ui/shell/VLMStandIn.h"

void VLMPersonalViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, plat::localized("mine"));
}

void VLMPersonalViewController::showDeviceManagementView() {
    if (auto navigation = navigationController()) {
        navigation->popToRootViewControllerAnimated(false);
        navigation->pushViewController(std::make_shared<VLMDevicesManageViewController>(), true);
    }
    postNotificationNamedWithFlag(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, false);
}
