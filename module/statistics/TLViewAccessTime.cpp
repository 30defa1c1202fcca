/*
 * Turns one page view into JSON, both times passing through tlMilliseconds().
 */
#include "module/statistics/TLViewAccessTime.h"

plat::Json TLViewAccessTime::dictionary() const {
    return {{"view_name", event_name},
            {"view_start", tlMilliseconds(event_start)},
            {"view_stop", tlMilliseconds(event_end)}};
}
