#include "module/common/NotificationHelpers.h"

#include "platform/core/NotificationCenter.h"

void postNotificationNamed(const std::string& name) { plat::NotificationCenter::defaultCenter().post(name); }

void postNotificationNamedWithFlag(const std::string& name, bool flag) {
    plat::NotificationCenter::defaultCenter().post(name, plat::Json{{"key", flag ? "YES" : "NO"}});
}
