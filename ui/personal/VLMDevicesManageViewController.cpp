#include "ui/personal/VLMDevicesManageViewController.h"

#include "module/common/NotificationHelpers.h"
#include "ui/shell/VLMBottomBar.h"
#include "ui/shell/VLMStandIn.h"

void VLMDevicesManageViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, "设备管理");
}

void VLMDevicesManageViewController::willMoveToParentViewController(plat::ViewController* parent) {
    plat::ViewController::willMoveToParentViewController(parent);
    if (!parent) postNotificationNamedWithFlag(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, true);
}
