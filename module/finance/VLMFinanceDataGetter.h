#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/finance/VLMFinanceModels.h"
#include "platform/core/Callback.h"
#include "platform/core/Data.h"
#include "platform/core/Json.h"
#include "platform/net/HttpRequest.h"

// The client of the outside finance-content service (plain HTTP on the host of the build setting
// "financeServiceHost"). Every load is one GET that calls back exactly once on the main loop, after
// the property it feeds (if any) changed; no list means the load failed (or, for the index, that the
// service refused). Main loop only.
class VLMFinanceDataGetter : public std::enable_shared_from_this<VLMFinanceDataGetter> {
public:
    template <class T>
    using ListCallback = plat::OnceCallback<void(std::optional<std::vector<T>> list)>;

    static constexpr double kTimeout = 45.0;
    static constexpr int kNewsPort = 888;
    static constexpr const char* kSource = "velmora";

    static VLMFinanceDataGetter& sharedInstance();
    // A getter of its own (the company list uses one); make it with std::make_shared.
    VLMFinanceDataGetter() = default;

    // The user id of the "uid" header: the stored account's phone number under the finance pass
    // phrase. Asked for until there is one, then kept for the life of the getter.
    std::optional<std::string> uid();
    // "accessKey", "source" and, when there is a user id, "uid".
    void configureRequestHeader(plat::HttpRequest& request);

    void updateMarketIndex(ListCallback<VLMFinanceData> callback);
    void updateCompanyUpRanking(ListCallback<VLMStockRanking> callback);
    void updateCompanyDownRanking(ListCallback<VLMStockRanking> callback);
    void updateIndustryUpRanking(ListCallback<VLMIndustryRanking> callback);
    void updateIndustryDownRanking(ListCallback<VLMIndustryRanking> callback);
    void getIndustryCompanyArray(const std::string& industryCode, ListCallback<VLMStockRanking> callback);
    void searchStocksForString(const std::string& text, ListCallback<VLMStockRanking> callback);
    void updateHotestStocks(ListCallback<VLMStockRanking> callback);
    // Without an account that can log in: no list at once, nothing sent.
    void updateSelfStocks(ListCallback<VLMStockRanking> callback);
    void updateNewsWithStart(long start, long count, ListCallback<VLMFinanceNewsInfo> callback);

    // The signed query of the own-stocks service and page: md5 of user id, token constant and time.
    static std::string selfStocksToken(const std::string& userId, std::int64_t time);
    // "http://" and the service's host.
    static std::string webAddress();

    // --- Reading answers (pure, for the fuzz target and the tests) --------------------------------

    // A feed's rows and whether the service accepted the load ("code" exactly 200).
    template <class T>
    struct Feed {
        bool accepted = false;
        std::vector<T> rows;
    };
    // The body as text in the declared charset (UTF-8 when none; empty when it does not decode),
    // parsed as JSON; an empty object for anything that is no JSON object or array.
    static plat::Json answerJson(const plat::Data& body, const std::optional<std::string>& charset);
    static Feed<VLMFinanceData> parseMarketIndex(const plat::Json& answer);
    static Feed<VLMStockRanking> parseCompanyRanking(const plat::Json& answer);
    static Feed<VLMStockRanking> parseHotStocks(const plat::Json& answer);
    static Feed<VLMIndustryRanking> parseIndustryRanking(const plat::Json& answer);
    static Feed<VLMStockRanking> parseIndustryDetail(const plat::Json& answer);
    static Feed<VLMStockRanking> parseSearch(const plat::Json& answer);
    static std::vector<VLMStockRanking> parseSelfStocks(const plat::Json& answer);
    static std::vector<VLMFinanceNewsInfo> parseNews(const plat::Json& answer);

    // Filled by the loads; other code only reads them.
    std::optional<VLMFinanceData> kessmont, shenzhen, dow, hsi;
    std::optional<std::vector<VLMStockRanking>> companyUpRanking, companyDownRanking;
    std::optional<std::vector<VLMIndustryRanking>> industryUpRanking, industryDownRanking;
    std::optional<std::vector<VLMStockRanking>> hotStocks, selfStocks;
    std::optional<std::vector<VLMFinanceNewsInfo>> newslist;

private:
    using Answer = plat::OnceCallback<void(std::optional<plat::Json> answer)>;
    // GETs the address and calls back with the decoded answer, or nothing on a failure.
    void load(const char* operation, const std::string& address, Answer answer);
    // A ranking feed: an accepted answer replaces `property`; a refusal calls back with no rows.
    template <class T>
    void loadRanking(const char* operation, const char* query,
                     std::optional<std::vector<T>> VLMFinanceDataGetter::*property,
                     Feed<T> (*parse)(const plat::Json& answer), ListCallback<T> callback);
    void applyIndexRoles(const std::vector<VLMFinanceData>& quotes);

    std::optional<std::string> uid_;
};
