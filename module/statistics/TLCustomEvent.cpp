/*
 * Turns a custom event into a JSON object, with 0 for a missing time.
 */
#include "module/statistics/TLCustomEvent.h"

#include "module/statistics/TLEventInfo.h"

plat::Json TLCustomEvent::dictionary() const {
    return {{"event_name", event_name},
            {"event_value", event_value},
            {"event_timestamp", tlMilliseconds(event_timestamp)}};
}
