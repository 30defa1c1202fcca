#include "ui/personal/VLMFeedbackViewController.h"

#include "platform/text/Localization.h"
#include "ui/shell/VLMStandIn.h"

void VLMFeedbackViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, plat::localized("user_feedback"));
}
