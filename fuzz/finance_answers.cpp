// The finance service's answers as the client reads them: the first line names the declared charset
// (empty for none), the rest is the body, read by every feed's parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "module/finance/VLMFinanceDataGetter.h"

namespace {

void checkRow(const VLMStockRanking& row) {
    // The trimmed code is a prefix of the code.
    if (row.code && row.trimmedCode()->size() > row.code->size()) std::abort();
    if (!row.code && row.trimmedCode()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> charset;
    if (auto newline = input.find('\n'); newline != std::string::npos) {
        if (newline > 0) charset = input.substr(0, newline);
        input.erase(0, newline + 1);
    }
    const plat::Json answer = VLMFinanceDataGetter::answerJson(input, charset);
    if (!answer.is_object() && !answer.is_array()) std::abort();
    VLMFinanceDataGetter::parseMarketIndex(answer);
    VLMFinanceDataGetter::parseIndustryRanking(answer);
    VLMFinanceDataGetter::parseNews(answer);
    for (const auto& row : VLMFinanceDataGetter::parseCompanyRanking(answer).rows) checkRow(row);
    for (const auto& row : VLMFinanceDataGetter::parseHotStocks(answer).rows) checkRow(row);
    for (const auto& row : VLMFinanceDataGetter::parseIndustryDetail(answer).rows) checkRow(row);
    for (const auto& row : VLMFinanceDataGetter::parseSearch(answer).rows) checkRow(row);
    for (const auto& row : VLMFinanceDataGetter::parseSelfStocks(answer)) checkRow(row);
    return 0;
}
