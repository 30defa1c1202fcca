#include "ui/portal/VLMPortalContainerViewController.h"

#include "ui/shell/VLMStandIn.h"

void VLMPortalContainerViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, "门户");
}
