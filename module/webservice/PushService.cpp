/*
 * Keeps the last registration and counts payloads without reading them; both registrations write
 * the same two fields, so the later call decides the types and which style is reported.
 */
#include "module/webservice/PushService.h"

#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"

PushService& PushService::sharedInstance() {
    return plat::sharedInstance<PushService>();
}

void PushService::registerUserNotificationSettings(long types) {
    ASSERT_MAIN_THREAD();
    types_ = types;
    userSettings_ = true;
}

void PushService::registerForRemoteNotificationTypes(long types) {
    ASSERT_MAIN_THREAD();
    types_ = types;
    userSettings_ = false;
}

void PushService::handleRemoteNotification(const plat::Json&) {
    ASSERT_MAIN_THREAD();
    ++handled_;
}
