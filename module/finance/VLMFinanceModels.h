#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"

// The values the finance-content service sends. A missing key, or one of the wrong kind, leaves its
// field empty: no text, 0 for numbers.

// One index quote.
struct VLMFinanceData {
    std::optional<std::string> name;
    double current = 0;
    double change = 0;
    double percent = 0;

    static VLMFinanceData fromJson(const plat::Json& element);
};

// One stock row, as one of the six stock feeds gives it.
struct VLMStockRanking {
    std::optional<std::string> code;
    std::optional<std::string> stockNameZH;
    std::optional<std::string> stockNameEN;
    double price = 0;
    double ratio = 0;
    double tun = 0;

    // The code up to its first "_"; the whole code when it has none; nothing without a code.
    std::optional<std::string> trimmedCode() const;

    // A row of the rising and falling stocks; one industry's stocks name their code "secu".
    static VLMStockRanking fromRankingJson(const plat::Json& element, const char* codeKey = "code");
    // A row of the hottest stocks: a ranking row with its turnover.
    static VLMStockRanking fromHotStockJson(const plat::Json& element);
    // A search hit: {code: {szh, en}}; nothing for an element that is no object.
    static std::optional<VLMStockRanking> fromSearchJson(const plat::Json& element);
    // A row of the user's own stocks: the Chinese name is "name" itself.
    static VLMStockRanking fromSelfStockJson(const plat::Json& element);
};

// One industry or concept row.
struct VLMIndustryRanking {
    std::optional<std::string> code;
    double change = 0;
    std::optional<std::string> date;
    std::optional<std::string> nameZH;
    std::optional<std::string> nameEN;
    std::int64_t count = 0;

    static VLMIndustryRanking fromJson(const plat::Json& element);
};

// One strategy or news entry. `type` 1 is an announcement, 2 a report, anything else news.
struct VLMFinanceNewsInfo {
    std::optional<std::string> identity;
    std::optional<std::string> code;
    std::optional<std::string> nameEn;
    std::optional<std::string> nameZh;
    double ratio = 0;
    std::optional<std::string> title;
    std::optional<std::string> pdt;
    double indsc = 0;
    double profsc = 0;
    double dynsc = 0;
    double grosc = 0;
    std::int64_t type = 0;

    static VLMFinanceNewsInfo fromJson(const plat::Json& element);
};
