#include "ui/personal/VLMAchieveViewController.h"

#include "platform/text/Localization.h"
#include "ui/shell/VLMStandIn.h"

void VLMAchieveViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, plat::localized("my_achievement"));
}
