/*
 * Builds a promotion from one JSON element and reads its status and id on demand. fromJson() keeps
 * "id", "name", "status" and "type" as raw JSON, so their types are checked only when
 * currentStatus() or pidText() needs them.
 */
#include "module/promotions/VLMPromotionModel.h"

#include "module/common/DateFormatting.h"
#include "module/common/SafeDictionary.h"
#include "module/common/ValueConversion.h"
#include "platform/text/AsciiText.h"

VLMPromotionStatus VLMPromotionModel::currentStatus() const {
    // The type test must come first, as the text is taken out as a string below. "ACTIVE" gives
    // Active; "initial" needs no test of its own, since unknown texts end there too.
    if (!status || !status->is_string()) return VLMPromotionStatus::Initial;
    const std::string text = plat::asciiLowercase(status->get<std::string>());
    if (text == "active") return VLMPromotionStatus::Active;
    if (text == "completed") return VLMPromotionStatus::Completed;
    return VLMPromotionStatus::Initial;
}

std::optional<std::string> VLMPromotionModel::pidText() const {
    return pid ? getStringValue(*pid) : std::nullopt;
}

VLMPromotionModel VLMPromotionModel::fromJson(const plat::Json& element) {
    VLMPromotionModel model;
    // Treats a JSON null like a missing key, so a raw field that is set never holds null.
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
