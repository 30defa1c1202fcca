#include "module/webservice/PushService.h"

#include "platform/core/SharedInstance.h"

PushService& PushService::sharedInstance() {
    return plat::sharedInstance<PushService>();
}

void PushService::registerUserNotificationSettings(long types) {
    types_ = types;
    userSettings_ = true;
}

void PushService::registerForRemoteNotificationTypes(long types) {
    types_ = types;
    userSettings_ = false;
}

void PushService::handleRemoteNotification(const plat::Json&) {
    ++handled_;
}
