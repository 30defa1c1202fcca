#pragma once

#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/net/HttpSession.h"

namespace vtest {

// Whether every request the web-service client started has been answered and called back. Whatever
// an answer sets off has started by then, so a test that waits for this and finds no request it must
// not send knows none is still coming.
inline bool webServiceIdle() {
    auto& client = VLMWebserviceManagerV2::sharedInstance();
    for (const auto& manager : {client.httpSessionManager(), client.httpsSessionManager()})
        if (manager && manager->session()->hasRunningTasks()) return false;
    return true;
}

}  // namespace vtest
