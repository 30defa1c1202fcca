/*
 * Gathers tile clicks under a header of user, times and system facts, and serialises them as one
 * document. The header is filled on construction, except for the end time, which the owner sets
 * when closing the batch.
 */
#include "module/statistics/VLMMetroStatObject.h"

#include "module/account/VLMAccountManager.h"
#include "module/common/DateFormatting.h"
#include "module/common/VLMVersion.h"
#include "module/statistics/TLDeviceInformation.h"

VLMMetroStatObject::VLMMetroStatObject()
    : start(plat::Date::now()),
      oslevel(TLDeviceInformation::getIOSVersion()),
      version(VLMVersion::version()) {
    // Without an account the user stays unset and its key is left out.
    if (auto account = VLMAccountManager::sharedInstance().getCurrentEnvironAccount())
        user = account->username();
}

plat::Json VLMMetroStatObject::toDictionary() const {
    plat::Json d = plat::Json::object();
    if (user) d["user"] = *user;
    if (start) d["start"] = standardStringFromDate(*start);
    if (end) d["end"] = standardStringFromDate(*end);
    if (os) d["os"] = *os;
    if (oslevel) d["oslevel"] = *oslevel;
    if (version) d["version"] = *version;
    plat::Json content = plat::Json::array();
    for (const auto& event : events) content.push_back(event.toDictionary());
    d["content"] = std::move(content);
    return d;
}

std::optional<plat::Data> VLMMetroStatObject::toJSON() const {
    // dump() throws on text that is not valid UTF-8.
    try {
        return toDictionary().dump();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
