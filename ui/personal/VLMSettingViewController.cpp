#include "ui/personal/VLMSettingViewController.h"

#include "platform/text/Localization.h"
#include "ui/shell/VLMStandIn.h"

void VLMSettingViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, plat::localized("setup"));
}
