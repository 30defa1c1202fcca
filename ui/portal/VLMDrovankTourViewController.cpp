#include "ui/portal/VLMDrovankTourViewController.h"

#include "platform/text/Localization.h"
#include "ui/shell/VLMStandIn.h"

void VLMDrovankTourViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    showStandInTitle(*this, plat::localized("drovank_travel"));
}
