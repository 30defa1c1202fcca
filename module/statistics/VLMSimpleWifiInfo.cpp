/*
 * Writes the network's name alone; isPublic and rssi stay out.
 */
#include "module/statistics/VLMSimpleWifiInfo.h"

plat::Json VLMSimpleWifiInfo::toDictionary() const {
    if (name.empty()) return plat::Json::object();
    return {{"name", name}};
}
