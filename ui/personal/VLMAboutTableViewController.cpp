#include "ui/personal/VLMAboutTableViewController.h"

#include "platform/text/Localization.h"
#include "ui/shell/VLMStandIn.h"

void VLMAboutTableViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, plat::localized("about"));
}
