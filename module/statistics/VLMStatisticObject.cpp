/*
 * Gathers connection events under a header describing the device, and serialises them as one
 * document. The events are shared pointers read at each call, so a later change to one shows up in
 * the next serialisation.
 */
#include "module/statistics/VLMStatisticObject.h"

#include "module/account/VLMUUIDManager.h"
#include "module/common/VLMVersion.h"
#include "platform/core/Log.h"
#include "platform/system/Device.h"

VLMStatisticObject::VLMStatisticObject()
    : creationDate(plat::Date::now()),
      identity(VLMUUIDManager::sharedInstance().getUUIDString()),
      version(VLMVersion::version()) {
    // Every idiom other than Phone is reported as a tablet.
    if (plat::Device::current().userInterfaceIdiom() != plat::UserInterfaceIdiom::Phone) type = "tablet";
}

plat::Json VLMStatisticObject::toDictionary() const {
    plat::Json d = plat::Json::object();
    if (identity) d["identity"] = *identity;
    if (mac) d["mac"] = *mac;
    d["os"] = os;
    d["type"] = type;
    if (version) d["version"] = *version;
    if (!logs.empty()) {
        plat::Json list = plat::Json::array();
        // Null entries are skipped; if all are null, logs is an empty array.
        for (const auto& event : logs)
            if (event) list.push_back(event->toDictionary());
        d["logs"] = std::move(list);
    }
    return d;
}

std::optional<std::string> VLMStatisticObject::toJSON() const {
    try {
        // Strict dump: invalid UTF-8 throws and ends in the nullopt below.
        return toDictionary().dump(2);
    } catch (const std::exception& e) {
        LOG_ERROR("{} - convert to json error : {}", __func__, e.what());
        return std::nullopt;
    }
}
