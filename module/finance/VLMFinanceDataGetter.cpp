/*
 * Builds the finance requests, reads their answers and stores the resulting lists. The public
 * loads hand an address and a lambda to load, which sends the GET, decodes the body with
 * answerJson and passes on JSON or nothing. The lambda runs one of the static parse functions,
 * which make rows from an envelope of "code" and "message" or from a bare array, then fills the
 * matching property, where there is one, before calling the caller back. Each lambda holds a
 * shared pointer to the getter, which therefore lives until the answer arrives and must itself be
 * owned by a shared pointer.
 */
#include "module/finance/VLMFinanceDataGetter.h"

#include <cmath>
#include <utility>

#include "module/account/VLMAccountManager.h"
#include "module/common/SafeDictionary.h"
#include "module/common/StringHelpers.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/LogExcerpt.h"
#include "platform/core/MainThread.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/HttpSession.h"
#include "platform/net/Url.h"
#include "platform/text/TextEncoding.h"

namespace {

// Compared with the "code" member inside the body, not with the HTTP status: an answer can pass
// the status test in load and still be refused here.
constexpr long kAccepted = 200;

std::string setting(const char* key) {
    return plat::BuildSettings::shared().string(key);
}

bool isAccepted(const plat::Json& answer) {
    return vlm_safeIntForKey(answer, "code") == kAccepted;
}

// The list under "message"; an empty one when it is missing or no list.
plat::Json messageList(const plat::Json& answer) {
    auto list = vlm_safeArrayForKey(answer, "message");
    return list ? std::move(*list) : plat::Json::array();
}

// Makes one row for each element, in order, so an element with unusable members still takes up a
// row. Anything but an array gives no rows.
template <class T, class Make>
std::vector<T> rowsOf(const plat::Json& list, Make make) {
    std::vector<T> rows;
    if (!list.is_array()) return rows;
    rows.reserve(list.size());
    for (const auto& element : list) rows.push_back(make(element));
    return rows;
}

// Keeps two kinds of empty apart: a refused answer has accepted false, while an accepted one
// without a list has accepted true and no rows. loadRanking depends on this to decide whether the
// stored list is replaced.
template <class T, class Make>
VLMFinanceDataGetter::Feed<T> envelopeFeed(const plat::Json& answer, Make make) {
    VLMFinanceDataGetter::Feed<T> feed;
    feed.accepted = isAccepted(answer);
    if (feed.accepted) feed.rows = rowsOf<T>(messageList(answer), make);
    return feed;
}

// The body as text in the charset the answer declares (UTF-8 when none), empty when it does not read.
std::string bodyText(const plat::Data& body, const std::optional<plat::HttpResponse>& response) {
    // This text is for the log lines in load. Without a response there is no declared charset, and
    // the bytes are taken as they are.
    const auto charset = response ? response->textEncodingName() : std::nullopt;
    if (!charset) return body;
    if (!plat::isSupportedCharset(*charset)) return {};
    return plat::decodeToUTF8(body, *charset).value_or("");
}

}  // namespace

VLMFinanceDataGetter& VLMFinanceDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMFinanceDataGetter>();
}

std::optional<std::string> VLMFinanceDataGetter::uid() {
    ASSERT_MAIN_THREAD();
    // Once known it stays for the life of the process, whoever logs in later.
    if (!uid_) uid_ = VLMAccountManager::sharedInstance().encryptedPhonenumber();
    return uid_;
}

// Runs for each request that load sends. It calls uid(), so it is bound to the main thread as
// well.
void VLMFinanceDataGetter::configureRequestHeader(plat::HttpRequest& request) {
    request.headers.set("accessKey", setting("financeAccessKey"));
    request.headers.set("source", std::string(kSource));
    request.headers.set("uid", uid());
}

// The three parts are joined without separators and in this order: user "u1", constant "K" and
// time 1700000000 give the md5 of "u1K1700000000". The time has to be the same number that goes
// into the query beside the token.
std::string VLMFinanceDataGetter::selfStocksToken(const std::string& userId, std::int64_t time) {
    return md5(userId + setting("financeTokenConstant") + std::to_string(time));
}

// Ends right after the host, so callers append either a path with its leading slash or, as the
// news load does, a colon and a port first.
std::string VLMFinanceDataGetter::webAddress() {
    return "http://" + setting("financeServiceHost");
}

// The common path of all loads. The operation name serves the log and is held as a bare pointer
// until the answer comes, so it must be a literal or live equally long.
void VLMFinanceDataGetter::load(const char* operation, const std::string& address, Answer answer) {
    ASSERT_MAIN_THREAD();
    auto url = plat::Url::parse(address);
    if (!url) {
        LOG_DEBUG("{} - failure, the address does not parse", operation);
        // Posted to the main loop instead of called directly, so that the caller gets its answer
        // after this method has returned, even when nothing is sent.
        plat::dispatchMain(plat::bindOnce(std::move(answer), std::optional<plat::Json>()));
        return;
    }
    plat::HttpRequest request(*url);
    // Quotes and rankings change, so an answer from the local cache is not used.
    request.cachePolicy = plat::CachePolicy::ReloadIgnoringLocalCacheData;
    request.timeoutInterval = plat::Seconds(kTimeout);
    configureRequestHeader(request);
    auto task = plat::HttpSession::shared()->dataTask(
        std::move(request), [operation, answer = std::move(answer)](
                                const plat::Data& body, const std::optional<plat::HttpResponse>& response,
                                const std::optional<plat::Error>& error) mutable {
            // A missing response counts as status 0 and so fails the range test; past that test
            // the response is known to be present. A 204 passes too, and its empty body then
            // becomes an empty object.
            const int status = response ? response->statusCode : 0;
            if (error || status < 200 || status > 299) {
                LOG_DEBUG("{} - failure, responseString:{}", operation,
                          plat::log::excerpt(bodyText(body, response)));
                std::move(answer)(std::nullopt);
                return;
            }
            LOG_VERBOSE("{} - success, responseString:{}", operation, bodyText(body, response));
            std::move(answer)(answerJson(body, response->textEncodingName()));
        });
    task->resume();
}

// The result is an object or an array whatever comes in, so the parse functions need not handle
// other kinds. A charset that is declared but unsupported leaves no text and leads to the empty
// object; the bytes are not tried as UTF-8 then.
plat::Json VLMFinanceDataGetter::answerJson(const plat::Data& body,
                                            const std::optional<std::string>& charset) {
    std::optional<std::string> text;
    if (charset)
        text = plat::isSupportedCharset(*charset) ? plat::decodeToUTF8(body, *charset) : std::nullopt;
    else
        text = body;
    // The nesting is tested on the text, before the parser builds a value from it; the order
    // matters, as the parser would otherwise already have worked through the deep input.
    if (!text || text->empty() || !plat::jsonNestingWithin(*text)) return plat::Json::object();
    // With false as the last argument the parser returns a discarded value for malformed text
    // instead of throwing. A bare scalar such as 5 parses but is turned into an empty object
    // below.
    plat::Json value = plat::Json::parse(*text, nullptr, false);
    if (value.is_discarded() || !(value.is_object() || value.is_array())) return plat::Json::object();
    return value;
}

VLMFinanceDataGetter::Feed<VLMFinanceData> VLMFinanceDataGetter::parseMarketIndex(const plat::Json& answer) {
    return envelopeFeed<VLMFinanceData>(answer, VLMFinanceData::fromJson);
}

VLMFinanceDataGetter::Feed<VLMStockRanking> VLMFinanceDataGetter::parseCompanyRanking(
    const plat::Json& answer) {
    // A lambda is needed because fromRankingJson takes a second parameter, and its default does
    // not apply through a function pointer.
    return envelopeFeed<VLMStockRanking>(
        answer, [](const plat::Json& e) { return VLMStockRanking::fromRankingJson(e); });
}

VLMFinanceDataGetter::Feed<VLMStockRanking> VLMFinanceDataGetter::parseHotStocks(const plat::Json& answer) {
    return envelopeFeed<VLMStockRanking>(answer, VLMStockRanking::fromHotStockJson);
}

VLMFinanceDataGetter::Feed<VLMIndustryRanking> VLMFinanceDataGetter::parseIndustryRanking(
    const plat::Json& answer) {
    return envelopeFeed<VLMIndustryRanking>(answer, VLMIndustryRanking::fromJson);
}

VLMFinanceDataGetter::Feed<VLMStockRanking> VLMFinanceDataGetter::parseIndustryDetail(
    const plat::Json& answer) {
    Feed<VLMStockRanking> feed;
    feed.accepted = isAccepted(answer);
    if (!feed.accepted) return feed;
    // The service sends one member, named after the industry; its value is the list.
    auto message = vlm_safeDictionaryForKey(answer, "message");
    // An empty object has no first member to read, so it is tested before begin(). A message of
    // {"Banks": [a, b]} gives two rows, whose codes are read from "secu".
    if (message && !message->empty())
        feed.rows = rowsOf<VLMStockRanking>(message->begin().value(), [](const plat::Json& e) {
            return VLMStockRanking::fromRankingJson(e, "secu");
        });
    return feed;
}

VLMFinanceDataGetter::Feed<VLMStockRanking> VLMFinanceDataGetter::parseSearch(const plat::Json& answer) {
    Feed<VLMStockRanking> feed;
    feed.accepted = isAccepted(answer);
    if (!feed.accepted) return feed;
    // Not done with rowsOf, because fromSearchJson may return nothing: such elements are left out
    // instead of becoming blank rows.
    for (const auto& element : messageList(answer))
        if (auto row = VLMStockRanking::fromSearchJson(element)) feed.rows.push_back(std::move(*row));
    return feed;
}

// This feed has no envelope: the answer itself is the array, and an object gives no rows.
std::vector<VLMStockRanking> VLMFinanceDataGetter::parseSelfStocks(const plat::Json& answer) {
    return rowsOf<VLMStockRanking>(answer, VLMStockRanking::fromSelfStockJson);
}

// Does not look at "code": what counts is the list under "message", and an answer without one
// gives no news.
std::vector<VLMFinanceNewsInfo> VLMFinanceDataGetter::parseNews(const plat::Json& answer) {
    return rowsOf<VLMFinanceNewsInfo>(messageList(answer), VLMFinanceNewsInfo::fromJson);
}

// Markers and roles are paired by position: the first marker fills kessmont, the second shenzhen,
// then dow and hsi. With the markers "AA" and "BB" a quote named "BB1" goes to shenzhen. A role
// that no quote matches keeps its earlier value, and when two quotes match the same role the later
// one stays.
void VLMFinanceDataGetter::applyIndexRoles(const std::vector<VLMFinanceData>& quotes) {
    const auto markers = plat::BuildSettings::shared().strings("financeIndexMarkers");
    std::optional<VLMFinanceData>* roles[] = {&kessmont, &shenzhen, &dow, &hsi};
    for (const auto& quote : quotes) {
        const std::string name = quote.name.value_or("");
        // Both bounds are needed: fewer than four markers leave the remaining roles alone, and
        // further markers have no role to fill. A quote takes the first marker that matches.
        for (std::size_t i = 0; i < markers.size() && i < std::size(roles); ++i) {
            if (containsStringIngoreCase(name, markers[i])) {
                *roles[i] = quote;
                break;
            }
        }
    }
}

void VLMFinanceDataGetter::updateMarketIndex(ListCallback<VLMFinanceData> callback) {
    LOG_VERBOSE("updateMarketIndex");
    load("updateMarketIndex", webAddress() + "/portalmobile/api/index.json",
         [self = shared_from_this(),
          callback = std::move(callback)](std::optional<plat::Json> answer) mutable {
             if (!answer) return std::move(callback)(std::nullopt);
             auto feed = parseMarketIndex(*answer);
             // A refusal counts as a failure here, whereas loadRanking passes on an empty list for
             // it.
             if (!feed.accepted) return std::move(callback)(std::nullopt);
             // The roles are set while the rows are still here, since the next line moves them
             // into the callback.
             self->applyIndexRoles(feed.rows);
             std::move(callback)(std::move(feed.rows));
         });
}

// The member pointer chooses which list is replaced and `parse` how the answer is read, so the
// ranking loads differ only in their arguments. A failed load leaves the stored list as it was.
template <class T>
void VLMFinanceDataGetter::loadRanking(const char* operation, const char* query,
                                       std::optional<std::vector<T>> VLMFinanceDataGetter::*property,
                                       Feed<T> (*parse)(const plat::Json& answer), ListCallback<T> callback) {
    LOG_VERBOSE("{}", operation);
    load(operation, webAddress() + query,
         [self = shared_from_this(), property, parse,
          callback = std::move(callback)](std::optional<plat::Json> answer) mutable {
             if (!answer) return std::move(callback)(std::nullopt);
             auto feed = parse(*answer);
             // Copied, not moved, because the callback still needs the rows. After a refusal the
             // old list stays in the property although the caller receives an empty one.
             if (feed.accepted) (*self).*property = feed.rows;
             std::move(callback)(std::move(feed.rows));
         });
}

// The up and down lists share path and parser; the sort value, -1 here and 1 for the down list,
// and the property tell them apart. The industry pair works the same way.
void VLMFinanceDataGetter::updateCompanyUpRanking(ListCallback<VLMStockRanking> callback) {
    loadRanking<VLMStockRanking>(
        "updateCompanyUpRanking", "/portalmobile/api/company/ratio.json?sort=-1&limit=20",
        &VLMFinanceDataGetter::companyUpRanking, parseCompanyRanking, std::move(callback));
}

void VLMFinanceDataGetter::updateCompanyDownRanking(ListCallback<VLMStockRanking> callback) {
    loadRanking<VLMStockRanking>(
        "updateCompanyDownRanking", "/portalmobile/api/company/ratio.json?sort=1&limit=20",
        &VLMFinanceDataGetter::companyDownRanking, parseCompanyRanking, std::move(callback));
}

void VLMFinanceDataGetter::updateHotestStocks(ListCallback<VLMStockRanking> callback) {
    loadRanking<VLMStockRanking>("updateHotestStocks", "/portalmobile/api/company/tun.json?sort=-1&limit=20",
                                 &VLMFinanceDataGetter::hotStocks, parseHotStocks, std::move(callback));
}

void VLMFinanceDataGetter::updateIndustryUpRanking(ListCallback<VLMIndustryRanking> callback) {
    loadRanking<VLMIndustryRanking>(
        "updateIndustryUpRanking", "/portalmobile/api/industry/ratio.json?sort=-1&limit=20",
        &VLMFinanceDataGetter::industryUpRanking, parseIndustryRanking, std::move(callback));
}

void VLMFinanceDataGetter::updateIndustryDownRanking(ListCallback<VLMIndustryRanking> callback) {
    loadRanking<VLMIndustryRanking>(
        "updateIndustryDownRanking", "/portalmobile/api/industry/ratio.json?sort=1&limit=20",
        &VLMFinanceDataGetter::industryDownRanking, parseIndustryRanking, std::move(callback));
}

// The rows go to the caller alone; no property keeps them. A refused answer arrives as an empty
// list, a failed load as no list. The code is encoded so that a character such as "&" in it cannot
// start another parameter.
void VLMFinanceDataGetter::getIndustryCompanyArray(const std::string& industryCode,
                                                   ListCallback<VLMStockRanking> callback) {
    load("getIndustryCompanyArray",
         webAddress() + "/portalmobile/api/industry/detail.json?code=" +
             plat::Url::encodeQueryValue(industryCode) + "&sort=1",
         [self = shared_from_this(),
          callback = std::move(callback)](std::optional<plat::Json> answer) mutable {
             if (!answer) return std::move(callback)(std::nullopt);
             std::move(callback)(parseIndustryDetail(*answer).rows);
         });
}

// Nothing is stored here either. Several searches may run at once, and their answers may arrive in
// another order than they were sent.
void VLMFinanceDataGetter::searchStocksForString(const std::string& text,
                                                 ListCallback<VLMStockRanking> callback) {
    load("searchStocksForString",
         webAddress() + "/portalmobile/api/company/search.json?key=" + plat::Url::encodeQueryValue(text) +
             "&limit=20",
         [self = shared_from_this(),
          callback = std::move(callback)](std::optional<plat::Json> answer) mutable {
             if (!answer) return std::move(callback)(std::nullopt);
             std::move(callback)(parseSearch(*answer).rows);
         });
}

void VLMFinanceDataGetter::updateSelfStocks(ListCallback<VLMStockRanking> callback) {
    ASSERT_MAIN_THREAD();
    LOG_VERBOSE("updateSelfStocks");
    auto& accounts = VLMAccountManager::sharedInstance();
    // Asks the account manager afresh instead of using uid(), whose kept value would not follow a
    // later change of account.
    auto userId = accounts.accountCanLogin() ? accounts.encryptedPhonenumber() : std::nullopt;
    // This callback runs before the method returns, unlike those that go through load, so the
    // caller must be ready for it by then.
    if (!userId) return std::move(callback)(std::nullopt);
    // The fraction is cut off and the number read once, so the "time" parameter and the token are
    // made from the same value.
    const auto time = static_cast<std::int64_t>(std::floor(plat::currentClock().wallNow()));
    const std::string query = "/velmora/get?uid=" + plat::Url::encodeQueryValue(*userId) +
                              "&time=" + std::to_string(time) + "&token=" + selfStocksToken(*userId, time) +
                              "&limit=2";
    load("updateSelfStocks", webAddress() + query,
         [self = shared_from_this(),
          callback = std::move(callback)](std::optional<plat::Json> answer) mutable {
             if (!answer) return std::move(callback)(std::nullopt);
             // Every answer counts, an error envelope too: it has no rows.
             self->selfStocks = parseSelfStocks(*answer);
             std::move(callback)(self->selfStocks);
         });
}

void VLMFinanceDataGetter::updateNewsWithStart(long start, long count,
                                               ListCallback<VLMFinanceNewsInfo> callback) {
    load("updateNewsWithStart",
         webAddress() + ":" + std::to_string(kNewsPort) + "/portalmobile/api/stock/strategy?start=" +
             std::to_string(start) + "&limit=" + std::to_string(count),
         [self = shared_from_this(),
          callback = std::move(callback)](std::optional<plat::Json> answer) mutable {
             if (!answer) return std::move(callback)(std::nullopt);
             // Replaces the stored news and does not append: after a load with start 20 and count
             // 10 the property holds just that page, so a caller that pages must join the parts
             // itself.
             self->newslist = parseNews(*answer);
             std::move(callback)(self->newslist);
         });
}
