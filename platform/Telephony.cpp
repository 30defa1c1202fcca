/*
 * Hands out the common Telephony object by way of sharedInstance.
 */
#include "platform/Telephony.h"

#include "platform/SharedInstance.h"

namespace plat {

Telephony& Telephony::shared() { return sharedInstance<Telephony>(); }

}  // namespace plat
