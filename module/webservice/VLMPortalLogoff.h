#pragma once

#include <memory>
#include <optional>
#include <string>

#include "module/common/PortalAddress.h"
#include "platform/core/SharedInstance.h"

// The way from the web-service logout down to the captive portal's logoff: the captive layer
// registers its authenticator at start-up, so module/ never includes captive/.
class VLMPortalLogoff {
public:
    virtual ~VLMPortalLogoff() = default;
    // With family None or no address nothing is sent.
    virtual void doLogoff(PortalFamily family, const std::optional<std::string>& logoffURL) = 0;

    // The registered portal logoff; empty before registration.
    static std::shared_ptr<VLMPortalLogoff> registered() { return slot().logoff.lock(); }
    static void registerPortalLogoff(const std::shared_ptr<VLMPortalLogoff>& logoff) {
        slot().logoff = logoff;
    }

    struct Slot {
        std::weak_ptr<VLMPortalLogoff> logoff;
    };

private:
    static Slot& slot() { return plat::sharedInstance<Slot>(); }
};
