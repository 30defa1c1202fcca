#include "module/promotions/VLMPromotionModel.h"

#include "module/common/DateFormatting.h"
#include "module/common/SafeDictionary.h"
#include "module/common/ValueConversion.h"
#include "platform/text/AsciiText.h"

long VLMPromotionModel::currentStatus() const {
    if (!status || !status->is_string()) return 0;
    const std::string text = plat::asciiLowercase(status->get<std::string>());
    if (text == "active") return 1;
    if (text == "completed") return 2;
    return 0;
}

std::optional<std::string> VLMPromotionModel::pidText() const {
    return pid ? getStringValue(*pid) : std::nullopt;
}

VLMPromotionModel VLMPromotionModel::fromJson(const plat::Json& element) {
    VLMPromotionModel model;
    auto member = [&](const char* key) -> std::optional<plat::Json> {
        auto value = vlm_safeObjectForKey(element, key);
        if (value && value->is_null()) return std::nullopt;
        return value;
    };
    model.pid = member("id");
    model.name = member("name");
    model.status = member("status");
    model.type = member("type");
    if (auto text = vlm_safeStringForKey(element, "begin")) model.begin = dateFromStandardString(*text);
    if (auto text = vlm_safeStringForKey(element, "end")) model.end = dateFromStandardString(*text);
    model.background = vlm_safeStringForKey(element, "background");
    model.tips = vlm_safeStringForKey(element, "tips");
    model.content = vlm_safeStringForKey(element, "content");
    model.category = vlm_safeStringForKey(element, "category");
    model.href = vlm_safeStringForKey(element, "href");
    return model;
}
