/*
 * Posts notifications on the default centre, either bare or with user info built here as a JSON
 * object.
 */
#include "module/common/NotificationHelpers.h"

#include "platform/core/NotificationCenter.h"

void postNotificationNamed(const std::string& name) {
    plat::NotificationCenter::defaultCenter().post(name);
}

void postNotificationNamedWithFlag(const std::string& name, bool flag) {
    plat::NotificationCenter::defaultCenter().post(name, plat::Json{{"key", flag ? "YES" : "NO"}});
}

void postResultNotification(const std::string& name, plat::Json result,
                            const std::optional<plat::Error>& error) {
    // "result" is set even when the result is null or there is an error, so observers should look
    // for "error" to detect a failure.
    plat::Json userInfo = plat::Json::object();
    userInfo["result"] = std::move(result);
    if (error) {
        plat::Json errorInfo = {{"domain", error->domain}, {"code", error->code}};
        // An empty reason is left out, so observers must expect the key to be missing.
        if (!error->localizedFailureReason.empty())
            errorInfo["localizedFailureReason"] = error->localizedFailureReason;
        userInfo["error"] = std::move(errorInfo);
    }
    plat::NotificationCenter::defaultCenter().post(name, std::move(userInfo));
}
