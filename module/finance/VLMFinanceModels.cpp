/*
 * Turns single elements of the finance answers into rows, with a reader for each shape of feed.
 * The getter's parse functions call these for the elements of a list. The stock readers build on
 * one another: fromRankingJson reads the common members, and the hot and own-stock readers start
 * from its row and then add or replace fields.
 */
#include "module/finance/VLMFinanceModels.h"

#include "module/common/SafeDictionary.h"

namespace {

// The Chinese and English names sit in the row's "name" object.
std::optional<std::string> nameText(const plat::Json& element, const char* key) {
    auto name = vlm_safeDictionaryForKey(element, "name");
    return name ? vlm_safeStringForKey(*name, key) : std::nullopt;
}

}  // namespace

// The row's name comes from the member "code"; it is the text that applyIndexRoles compares with
// the markers.
VLMFinanceData VLMFinanceData::fromJson(const plat::Json& element) {
    VLMFinanceData data;
    data.name = vlm_safeStringForKey(element, "code");
    data.current = vlm_safeDoubleForKey(element, "val");
    data.change = vlm_safeDoubleForKey(element, "chg");
    data.percent = vlm_safeDoubleForKey(element, "ratio");
    return data;
}

// "0700_X" becomes "0700". Without an underscore find returns npos, and substr then keeps the
// whole code.
std::optional<std::string> VLMStockRanking::trimmedCode() const {
    if (!code) return std::nullopt;
    return code->substr(0, code->find('_'));
}

// The key of the code varies by feed: the industry detail list passes "secu", and the other
// members are read alike.
VLMStockRanking VLMStockRanking::fromRankingJson(const plat::Json& element, const char* codeKey) {
    VLMStockRanking row;
    row.code = vlm_safeStringForKey(element, codeKey);
    row.stockNameZH = nameText(element, "szh");
    row.stockNameEN = nameText(element, "en");
    row.price = vlm_safeDoubleForKey(element, "price");
    row.ratio = vlm_safeDoubleForKey(element, "ratio");
    return row;
}

VLMStockRanking VLMStockRanking::fromHotStockJson(const plat::Json& element) {
    VLMStockRanking row = fromRankingJson(element);
    row.tun = vlm_safeDoubleForKey(element, "tun");
    return row;
}

// The stock code is the key of the element's first member and the names lie directly in its value,
// as in {"0700_X": {"en": "Abc"}}. An element that is no object gives nothing, but an empty object
// gives a blank row.
std::optional<VLMStockRanking> VLMStockRanking::fromSearchJson(const plat::Json& element) {
    if (!element.is_object()) return std::nullopt;
    VLMStockRanking row;
    if (element.empty()) return row;
    const auto first = element.begin();
    row.code = first.key();
    row.stockNameZH = vlm_safeStringForKey(first.value(), "szh");
    row.stockNameEN = vlm_safeStringForKey(first.value(), "en");
    return row;
}

VLMStockRanking VLMStockRanking::fromSelfStockJson(const plat::Json& element) {
    VLMStockRanking row = fromRankingJson(element);
    // This feed names the stock by a plain text and has no English name.
    row.stockNameZH = vlm_safeStringForKey(element, "name");
    // Cleared after the shared reader ran, so the row has no English name whatever that reader
    // found.
    row.stockNameEN.reset();
    return row;
}

VLMIndustryRanking VLMIndustryRanking::fromJson(const plat::Json& element) {
    VLMIndustryRanking row;
    row.code = vlm_safeStringForKey(element, "code");
    row.nameZH = nameText(element, "szh");
    row.nameEN = nameText(element, "en");
    row.change = vlm_safeDoubleForKey(element, "change");
    row.count = vlm_safeIntForKey(element, "count");
    row.date = vlm_safeStringForKey(element, "date");
    return row;
}

// The keys follow the feed's own spelling, such as "titl", and must stay that way to match. No
// member is required: an item without an id still becomes a row.
VLMFinanceNewsInfo VLMFinanceNewsInfo::fromJson(const plat::Json& element) {
    VLMFinanceNewsInfo news;
    news.identity = vlm_safeStringForKey(element, "id");
    news.code = vlm_safeStringForKey(element, "code");
    news.nameEn = nameText(element, "en");
    news.nameZh = nameText(element, "szh");
    news.title = vlm_safeStringForKey(element, "titl");
    news.pdt = vlm_safeStringForKey(element, "pdt");
    news.ratio = vlm_safeDoubleForKey(element, "ratio");
    news.indsc = vlm_safeDoubleForKey(element, "indsc");
    news.profsc = vlm_safeDoubleForKey(element, "profsc");
    news.dynsc = vlm_safeDoubleForKey(element, "dynsc");
    news.grosc = vlm_safeDoubleForKey(element, "grosc");
    news.type = vlm_safeIntForKey(element, "type");
    return news;
}
