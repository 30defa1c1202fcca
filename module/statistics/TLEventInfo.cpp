/*
 * Converts recorded events and their times to the JSON form of the statistics.
 */
#include "module/statistics/TLEventInfo.h"

std::int64_t tlMilliseconds(const std::optional<plat::Date>& date) {
    if (!date) return 0;
    // The cast drops the fraction: 1.2345 seconds become 1234.
    return static_cast<std::int64_t>(date->timeIntervalSince1970() * 1000.0);
}

plat::Json TLEventInfo::dictionary() const {
    return {{"event_name", event_name},
            {"event_para", event_para.is_object() ? event_para : plat::Json::object()},
            {"event_start", tlMilliseconds(event_start)},
            {"event_end", tlMilliseconds(event_end)}};
}
