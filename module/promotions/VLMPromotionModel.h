#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/text/Date.h"

// Where a promotion stands, read from its "status" text.
enum class VLMPromotionStatus : long { Initial = 0, Active = 1, Completed = 2 };

// One of the operator's promotions, as the list answer gives it.
struct VLMPromotionModel {
    std::optional<plat::Json> pid;  // "id" as sent (not converted)
    std::optional<plat::Json> name;
    std::optional<plat::Json> status;
    std::optional<plat::Json> type;
    std::optional<plat::Date> begin, end;
    std::optional<std::string> background, tips, content, category, href;

    // "initial", "active", "completed" (any letter case); initial for anything else.
    VLMPromotionStatus currentStatus() const;
    // The id as text, for the paths that carry it.
    std::optional<std::string> pidText() const;
    // An element that is no object gives an empty promotion.
    static VLMPromotionModel fromJson(const plat::Json& element);
};

struct VLMPromotionDetailModel : VLMPromotionModel {
    std::optional<std::string> userId;
    bool participated = false;
    std::vector<plat::Json> history;
};

struct VLMPromotionParticipationModel {
    std::optional<std::string> promotionId;
    std::optional<std::string> userId;
    double amount = 0;
    std::optional<std::string> remarks;
    std::optional<plat::Date> time;
    long round = 0;
    bool isWinner = false;
};
