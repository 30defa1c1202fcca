/*
 * Hands out the one shared Telephony object, obtained through sharedInstance.
 */
#include "platform/system/Telephony.h"

#include "platform/core/SharedInstance.h"

namespace plat {

Telephony& Telephony::shared() {
    return sharedInstance<Telephony>();
}

}  // namespace plat
