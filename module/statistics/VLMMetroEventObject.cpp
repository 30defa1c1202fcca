/*
 * Builds a tile click from its parts and writes it as JSON. The four integers are written even
 * when zero; the optional members appear only when they hold a value.
 */
#include "module/statistics/VLMMetroEventObject.h"

#include "module/common/DateFormatting.h"

VLMMetroEventObject VLMMetroEventObject::initWithCategory(std::optional<std::string> category, std::int64_t x,
                                                          std::int64_t y, std::int64_t w, std::int64_t h,
                                                          std::optional<std::string> rid,
                                                          std::optional<plat::Date> click) {
    VLMMetroEventObject event;
    event.category = std::move(category);
    event.x = x;
    event.y = y;
    event.w = w;
    event.h = h;
    event.rid = std::move(rid);
    event.clickTime = click;
    return event;
}

plat::Json VLMMetroEventObject::toDictionary() const {
    plat::Json d = plat::Json::object();
    if (category) d["category"] = *category;
    d["x"] = x;
    d["y"] = y;
    d["w"] = w;
    d["h"] = h;
    if (rid) d["rid"] = *rid;
    if (clickTime) d["clickTime"] = standardStringFromDate(*clickTime);
    // A duration of zero or less is omitted, and the fraction is cut off: 2.9 gives 2, while 0.4
    // is still written, as 0.
    if (duration > 0.0) d["duration"] = static_cast<std::int64_t>(duration);
    return d;
}
