/*
 * Simulates a finance provider: market feeds in JSON and HTML pages for quotes, diagnoses, the
 * market outlook, a user's own stocks and news, all built from the constant tables below. A feed
 * request goes through feedAnswer(), which checks its headers and picks an answer by path; the
 * answer then filters, sorts and cuts table rows. The market feeds go out in GBK inside a
 * code/message envelope, while own stocks and news skip that conversion. installFinanceEndpoints()
 * has to run first, because it copies the keys that later checks compare against. The fault
 * functions then register one path again, and some of them still end in feedAnswer(). Figures are
 * fixed, but dates follow the demo calendar.
 */
#include "tools/sim/FinanceEndpoints.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "platform/net/Url.h"
#include "platform/text/Crypto.h"
#include "platform/text/TextEncoding.h"
#include "tools/sim/DemoCalendar.h"
#include "tools/sim/PortalEndpoints.h"
#include "tools/sim/Simulator.h"

namespace sim {

namespace {

// One row of the market. `code` is a number with an exchange suffix, `ratio` the day's change in
// percent and `tun` the turnover rate in percent. `industry` holds an Industry::code, which is the
// only link between the two tables, so a mistyped value drops the stock from its industry's count
// and list.
struct Stock {
    const char* code;
    const char* szh;
    const char* en;
    double price;
    double ratio;
    double tun;
    const char* industry;
};

// A trading day of the market: rising and falling stocks across the industries below.
const Stock kStocks[] = {
    {"712406_KS", "岚泉酒业", "Lanquan Distillery", 1688.00, 2.35, 0.41, "HY0101"},
    {"460317_LV", "雁汀酒厂", "Yanting Brewery", 142.56, 3.12, 0.87, "HY0101"},
    {"712853_KS", "苍澜酿造", "Canglan Spirits", 231.40, -1.08, 0.66, "HY0101"},
    {"713120_KS", "凯斯蒙特商业银行", "Kessmont Commercial Bank", 5.21, 0.58, 0.09, "HY0102"},
    {"712087_KS", "澄屿银行", "Chengyu Bank", 33.87, -0.62, 0.32, "HY0102"},
    {"460014_LV", "汐晖银行", "Xihui Bank", 10.45, -2.15, 0.74, "HY0102"},
    {"713264_KS", "望澜银行", "Wanglan Bank", 17.92, 0.00, 0.28, "HY0102"},
    {"468205_LV", "翎动汽车", "Lingdong Motors", 186.30, 5.87, 2.95, "HY0103"},
    {"462381_LV", "澜能电池", "Lanneng Battery", 221.08, 4.46, 1.83, "HY0103"},
    {"468042_LV", "晓渚锂业", "Xiaozhu Lithium", 42.17, 9.98, 7.12, "HY0103"},
    {"462756_LV", "荻川新能", "Dichuan New Energy", 35.66, -4.21, 3.40, "HY0103"},
    {"719318_KS", "芯澄微电子", "Xincheng Microelectronics", 48.72, 7.53, 4.86, "HY0104"},
    {"715526_KS", "砚光半导体", "Yanguang Semiconductor", 98.15, 6.02, 2.71, "HY0104"},
    {"462509_LV", "鹤芯装备", "Hexin Equipment", 265.90, -3.37, 1.95, "HY0104"},
    {"712634_KS", "桐汐制药", "Tongxi Pharma", 44.32, -5.64, 1.22, "HY0105"},
    {"468677_LV", "蓼岸医疗", "Liao'an Medical", 289.51, 1.27, 0.38, "HY0105"},
    {"715948_KS", "栖渚生物", "Qizhu Biotech", 52.80, -7.85, 5.63, "HY0105"},
    {"713571_KS", "澜安保险", "Lan'an Insurance", 41.26, -1.73, 0.55, "HY0106"},
    {"713812_KS", "汀和人寿", "Tinghe Life", 27.43, 2.88, 0.47, "HY0106"},
    {"712295_KS", "琴湾证券", "Qinwan Securities", 19.76, 8.14, 3.98, "HY0107"},
    {"468133_LV", "鸥矶财富", "Ouji Wealth", 13.05, 10.02, 9.46, "HY0107"},
    {"713906_KS", "苇渡矿业", "Weidu Mining", 13.62, -9.97, 4.25, "HY0108"},
    {"712471_KS", "芷港黄金", "Zhigang Gold", 24.09, -6.48, 3.11, "HY0108"},
    {"460592_LV", "松汐电器", "Songxi Appliances", 62.75, 1.96, 0.61, "HY0109"},
    {"460845_LV", "槐屿家电", "Huaiyu Home", 38.40, -0.84, 0.44, "HY0109"},
    // Invented companies, so that every industry of the ranking has stocks to list.
    {"719801_KS", "凯斯电力", "Kessmont Power", 6.18, 0.00, 0.21, "HY0110"},
    {"469802_LV", "蒙特置业", "Mont Estates", 8.05, -2.94, 0.93, "HY0111"},
    {"719803_KS", "青崖网络", "Qingya Networks", 27.66, 2.17, 1.48, "HY0112"},
};

// `change` is a percentage written by hand, not worked out from the member stocks, so editing a
// stock's ratio leaves its industry's figure as it was.
struct Industry {
    const char* code;
    const char* szh;
    const char* en;
    double change;
};

// predictionPage() picks entries 6, 2 and 3 by position, so inserting or reordering rows changes
// which industries that page names.
const Industry kIndustries[] = {
    {"HY0101", "酿酒行业", "Liquor", 1.46},
    {"HY0102", "银行", "Banks", -0.55},
    {"HY0103", "新能源车", "New Energy Vehicles", 4.02},
    {"HY0104", "半导体", "Semiconductors", 3.39},
    {"HY0105", "医药制造", "Pharmaceuticals", -4.07},
    {"HY0106", "保险", "Insurance", 0.58},
    {"HY0107", "券商信托", "Brokerage", 9.08},
    {"HY0108", "有色金属", "Non-ferrous Metals", -8.23},
    {"HY0109", "家电行业", "Home Appliances", 0.56},
    {"HY0110", "电力行业", "Utilities", 0.00},
    {"HY0111", "房地产开发", "Real Estate", -2.94},
    {"HY0112", "互联网服务", "Internet Services", 2.17},
};

struct Quote {
    const char* name;
    double val;
    double chg;
    double ratio;
};

// The first entry has to stay the composite index, because predictionPage() reads it by position
// and names it in its text.
const Quote kQuotes[] = {
    {"凯证综合指数", 3287.45, 39.96, 1.23},     {"洛证成份指数", 10892.31, -61.27, -0.56},
    {"道琼斯工业指数", 38912.60, 120.34, 0.31}, {"恒生指数", 17654.20, -182.45, -1.02},
    {"成长板指数", 2163.88, 18.42, 0.86},
};

// `type` selects the kind of article: 1 is an announcement, 2 a research report, and any other
// value reads as market news. `pdt` is parsed by newsTime() and has to keep its "year-month-day
// hour:minute:second" form. `stock` is a Stock::code, through which the name and ratio are found.
struct News {
    const char* id;
    int type;
    const char* title;
    const char* pdt;
    const char* stock;
    double indsc, profsc, dynsc, grosc;
};

// Entries stand newest first. newsAnswer() cuts its pages by position and does not sort, so a new
// entry has to be put in its place by time, and a new first entry also changes the minute below.
const News kNews[] = {
    {"n20260302014", 3, "两市早盘震荡走高，新能源车板块领涨", "2026-03-02 11:32:05", "468205_LV", 82, 76, 88,
     71},
    {"a20260302009", 1, "岚泉酒业：关于2025年度利润分配预案的公告", "2026-03-02 10:48:30", "712406_KS", 91,
     95, 62, 68},
    {"r20260302006", 2, "半导体行业深度报告：国产替代进入加速期", "2026-03-02 09:55:12", "719318_KS", 79, 64,
     90, 83},
    {"n20260302003", 3, "凯斯蒙特市场流动性合理充裕，回购利率平稳", "2026-03-02 09:20:00", "713120_KS", 66,
     70, 55, 52},
    {"a20260301021", 1, "翎动汽车：2025年年度业绩快报", "2026-03-01 18:06:44", "468205_LV", 88, 84, 86, 89},
    {"r20260301017", 2, "券商板块点评：成交放量，业绩弹性可期", "2026-03-01 16:40:10", "712295_KS", 73, 69,
     81, 77},
    {"n20260301012", 3, "有色金属价格回落，黄金股集体下挫", "2026-03-01 15:12:37", "713906_KS", 58, 61, 47,
     50},
    {"a20260301008", 1, "澜安保险：关于回购公司股份的进展公告", "2026-03-01 12:30:00", "713571_KS", 70, 77,
     58, 60},
    {"r20260228025", 2, "医药行业周报：集采续约落地，估值修复可期", "2026-02-28 20:15:22", "712634_KS", 64,
     66, 59, 62},
    {"n20260228019", 3, "凯斯蒙特证券交易所发布新一期市场运行报告", "2026-02-28 17:45:09", "460014_LV", 61,
     63, 57, 54},
    {"a20260228011", 1, "澜能电池：2月动力电池产销快报", "2026-02-28 16:02:51", "462381_LV", 85, 80, 87, 90},
    {"r20260228004", 2, "家电行业专题：以旧换新政策带动需求回暖", "2026-02-28 10:25:33", "460592_LV", 72, 75,
     68, 66},
    {"n20260227022", 3, "外地资金连续三日净流入，消费板块获加仓", "2026-02-27 19:36:18", "460317_LV", 77, 73,
     70, 69},
    {"a20260227015", 1, "鸥矶财富：关于股东减持计划实施完毕的公告", "2026-02-27 18:10:41", "468133_LV", 68,
     65, 79, 72},
    {"r20260227007", 2, "保险行业月报：保费增速企稳，负债端改善", "2026-02-27 11:58:02", "713812_KS", 69, 71,
     63, 61},
    {"n20260226020", 3, "锂价企稳反弹，产业链公司盈利有望修复", "2026-02-26 21:04:27", "462756_LV", 63, 58,
     74, 67},
    {"a20260226013", 1, "澄屿银行：2025年度业绩快报公告", "2026-02-26 17:22:15", "712087_KS", 80, 86, 60, 63},
    {"r20260226005", 2, "白酒行业跟踪：春节动销平稳，渠道库存良性", "2026-02-26 09:41:50", "712853_KS", 75,
     78, 64, 65},
    {"n20260225018", 3, "成长板指数站上两千一百点，科技股活跃", "2026-02-25 15:30:00", "715526_KS", 71, 62,
     83, 80},
    {"a20260225010", 1, "槐屿家电：关于召开2026年第一次临时股东大会的通知", "2026-02-25 12:18:36",
     "460845_LV", 65, 72, 56, 58},
    {"r20260225003", 2, "电力行业点评：电价机制改革稳步推进", "2026-02-25 08:52:14", "713264_KS", 62, 67, 55,
     57},
    {"n20260224016", 3, "医疗器械板块午后拉升，蓼岸医疗涨逾一成", "2026-02-24 14:47:03", "468677_LV", 76, 79,
     72, 74},
    {"a20260224009", 1, "鹤芯装备：关于获得政府补助的公告", "2026-02-24 11:05:48", "462509_LV", 74, 70, 85,
     81},
    {"r20260224002", 2, "新能源车月度数据跟踪：渗透率再创新高", "2026-02-24 09:10:25", "462381_LV", 83, 77,
     89, 87},
    {"n20260223011", 3, "芷港黄金获机构调研，关注资源储量提升", "2026-02-23 16:33:59", "712471_KS", 60, 64,
     52, 55},
};

// The list is written as of 2 March 2026, its newest entry at 11:32. The entries keep their clock times
// and move by whole days, so that the newest is of the latest day whose 11:32 has passed.
constexpr int kNewestNewsMinute = 11 * 60 + 32;

std::string newsTime(const News& news) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::sscanf(news.pdt, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    const calendar::Moment now = calendar::now();
    // On 5 March 2026 at 10:00 the shift is 3 days less 1, because 11:32 has not come yet, so the
    // newest entry reads 2026-03-04 11:32:05. From 11:32 on the shift is 3 and it reads
    // 2026-03-05.
    const long shift = calendar::dayNumber(now.day) - calendar::dayNumber({2026, 3, 2}) -
                       (now.hour * 60 + now.minute < kNewestNewsMinute ? 1 : 0);
    char text[40];
    std::snprintf(text, sizeof text, "%s %02d:%02d:%02d",
                  calendar::isoDay(calendar::addDays({year, month, day}, shift)).c_str(), hour, minute,
                  second);
    return text;
}

// Titles name years as of that day too: "2025年" is the year before now, "2026年" this year.
std::string newsTitle(const News& news) {
    const int year = calendar::today().year;
    std::string title = news.title;
    for (const auto& [from, to] : {std::pair{std::string("2025年"), std::to_string(year - 1) + "年"},
                                   std::pair{std::string("2026年"), std::to_string(year) + "年"}})
        if (auto at = title.find(from); at != std::string::npos) title.replace(at, from.size(), to);
    return title;
}

// Compares the whole code with its suffix, so "712406" alone finds nothing and gives null. A
// result points into the constant table and stays valid for as long as the program runs.
const Stock* findStock(std::string_view code) {
    for (const auto& stock : kStocks)
        if (code == stock.code) return &stock;
    return nullptr;
}

plat::Json nameOf(const char* szh, const char* en) {
    return {{"szh", szh}, {"en", en}};
}

plat::Json rankingRow(const Stock& stock, bool withTun) {
    plat::Json row = {{"code", stock.code},
                      {"name", nameOf(stock.szh, stock.en)},
                      {"price", stock.price},
                      {"ratio", stock.ratio}};
    // Only the hot list carries the turnover; the ranking by ratio leaves the field out altogether
    // rather than sending a zero.
    if (withTun) row["tun"] = stock.tun;
    return row;
}

// The companies the industry lists are all it has, so its count and its list agree.
int industryCount(const Industry& industry) {
    int count = 0;
    for (const auto& stock : kStocks)
        if (std::string_view(stock.industry) == industry.code) ++count;
    return count;
}

// A missing or empty field gives the fallback, and so does text without a leading number or a
// number too large for int, since std::stoi throws on both. Parsing stops at the first character
// that does not belong to the number, so "12abc" counts as 12.
int intValue(const Request& request, const char* name, int fallback) {
    auto text = request.formValue(name);
    if (!text || text->empty()) return fallback;
    try {
        return std::stoi(*text);
    } catch (...) {
        return fallback;
    }
}

// "sort=-1" lists the risers, highest first; anything else the fallers, lowest first (a leaders'
// list holds no one going the other way). "limit" cuts the list.
template <class T, class Key>
std::vector<const T*> ranked(const T* begin, const T* end, const Request& request, Key key) {
    // Without a "sort" field the value is 1, so a plain request lists the fallers.
    const bool rising = intValue(request, "sort", 1) == -1;
    std::vector<const T*> rows;
    // A key of exactly zero belongs to neither side: a stock at 0.00, such as 望澜银行, is missing
    // from both the risers and the fallers.
    for (const T* item = begin; item != end; ++item)
        if (rising ? key(*item) > 0 : key(*item) < 0) rows.push_back(item);
    // The stable sort leaves items with equal keys in table order.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const T* a, const T* b) { return rising ? key(*a) > key(*b) : key(*a) < key(*b); });
    const int limit = intValue(request, "limit", 20);
    // A negative limit leaves the list whole and 0 empties it. The size comparison matters because
    // resize() would otherwise lengthen the list with null pointers, which the callers
    // dereference.
    if (limit >= 0 && static_cast<std::size_t>(limit) < rows.size())
        rows.resize(static_cast<std::size_t>(limit));
    return rows;
}

// Every item, in the order of "sort" as above, cut by "limit": the hot list (turnover never falls below
// zero) and an industry's own companies (all of them, as its count says).
template <class T, class Key>
std::vector<const T*> sortedAll(const T* begin, const T* end, const Request& request, Key key) {
    // The result points into the caller's range and copies nothing, so that range has to stay
    // alive and unmoved while the rows are read.
    std::vector<const T*> rows;
    for (const T* item = begin; item != end; ++item) rows.push_back(item);
    const bool highest = intValue(request, "sort", 1) == -1;
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const T* a, const T* b) { return highest ? key(*a) > key(*b) : key(*a) < key(*b); });
    // Without a "limit" field the cut is at 20, so the hot list then shows 20 of the 28 stocks.
    const int limit = intValue(request, "limit", 20);
    if (limit >= 0 && static_cast<std::size_t>(limit) < rows.size())
        rows.resize(static_cast<std::size_t>(limit));
    return rows;
}

// The provider's JSON in GBK, as it declares.
Response gbkJson(const plat::Json& value) {
    Response response = Response::json(value);
    // The bytes and the declared charset change together. If the conversion gives nothing, both
    // stay as Response::json() made them, so the header never claims GBK for a body that was not
    // converted.
    if (auto bytes = plat::encodeFromUTF8(response.body, "GBK")) {
        response.body = std::move(*bytes);
        response.contentType = "application/json; charset=GBK";
    }
    return response;
}

Response envelope(const plat::Json& message) {
    return gbkJson({{"code", 200}, {"message", message}});
}

// The refusal is told by `code` in the body; the HTTP status is not touched here, so a client has
// to read the body to notice it.
Response refusal(int code, const char* message) {
    return gbkJson({{"code", code}, {"message", message}});
}

std::string setting(const char* key) {
    return plat::BuildSettings::shared().string(key);
}

// The service keeps the keys it was set up with; a client whose settings change later is refused.
std::mutex keysMutex;
std::map<std::string, std::string> serviceKeys;

// Runs at installation, and isSigned(), hasValidToken() and phoneNumberOf() then work from this
// copy instead of the settings. Installing again takes over whatever the settings hold by then.
void takeServiceKeys() {
    std::lock_guard lock(keysMutex);
    for (const char* key : {"financeAccessKey", "financeTokenConstant", "financePassPhrase"})
        serviceKeys[key] = setting(key);
}

std::string serviceKey(const char* key) {
    // The lookup needs the lock as much as the update does, because operator[] inserts an entry
    // for a key it does not find. The text is returned by value, so the caller can go on using it
    // while another installation replaces the keys.
    std::lock_guard lock(keysMutex);
    return serviceKeys[key];
}

// Every request names the build's access key and source.
bool isSigned(const Request& request) {
    return request.header("accessKey") == serviceKey("financeAccessKey") &&
           request.header("source") == "velmora";
}

// The phone number behind a user id, when it is one of ours.
std::optional<std::string> phoneNumberOf(const std::string& uid) {
    // A user id is the phone number encrypted with AES-256 in CBC mode, under the SHA-256 digest
    // of the pass phrase, and written in hex. The steps here undo that in reverse order, and the
    // first one that fails makes the id unknown.
    auto cipher = plat::hexDecode(uid);
    if (!cipher) return std::nullopt;
    const plat::Data key = plat::sha256Digest(serviceKey("financePassPhrase"));
    auto plain = plat::aes256CbcDecrypt(*cipher, key, std::string(16, '\0'));
    // Decryption that succeeds does not prove that the key was right, so bytes that are not valid
    // UTF-8 count as no user too.
    if (!plain || !plat::isValidUTF8(*plain)) return std::nullopt;
    return std::string(*plain);
}

// The query of an own-stocks request or page is good when its token signs its user id and time.
bool hasValidToken(const Request& request) {
    auto uid = request.formValue("uid");
    auto time = request.formValue("time");
    auto token = request.formValue("token");
    // All three fields have to be present before they are dereferenced. The empty time is refused
    // by name because std::all_of is true for an empty range and would let it pass the digit
    // check.
    if (!uid || !time || !token || time->empty()) return false;
    if (!std::all_of(time->begin(), time->end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    // The token is the MD5 in hex of user id, constant and time, joined in this order without
    // separators. A client has to build the very same text, so any change to the order breaks
    // every token.
    return *token == plat::md5Hex(*uid + serviceKey("financeTokenConstant") + *time);
}

std::vector<const Stock*> ownStocksOf(const std::string& phone) {
    if (phone == kFinanceDemoUser)
        return {findStock("712406_KS"), findStock("468205_LV"), findStock("713571_KS")};
    // Every other user follows two stocks of their own, picked by their number.
    std::uint32_t hash = 2166136261u;
    // This is 32-bit FNV-1a. Unsigned arithmetic wraps on overflow, so a phone number gives the
    // same hash in every run and on every platform, which std::hash does not promise.
    for (unsigned char c : phone) hash = (hash ^ c) * 16777619u;
    const std::size_t n = std::size(kStocks);
    return {&kStocks[hash % n], &kStocks[(hash / n + 1 + hash % n) % n]};
}

Response indexAnswer(const Request&) {
    plat::Json list = plat::Json::array();
    // Quote has no code of its own, so the index's name is sent in the `code` field.
    for (const auto& quote : kQuotes)
        list.push_back(
            {{"code", quote.name}, {"val", quote.val}, {"chg", quote.chg}, {"ratio", quote.ratio}});
    return envelope(list);
}

Response companyRatioAnswer(const Request& request) {
    plat::Json list = plat::Json::array();
    for (const Stock* stock :
         ranked(std::begin(kStocks), std::end(kStocks), request, [](const Stock& s) { return s.ratio; }))
        list.push_back(rankingRow(*stock, false));
    return envelope(list);
}

Response hotAnswer(const Request& request) {
    plat::Json list = plat::Json::array();
    for (const Stock* stock :
         sortedAll(std::begin(kStocks), std::end(kStocks), request, [](const Stock& s) { return s.tun; }))
        list.push_back(rankingRow(*stock, true));
    return envelope(list);
}

Response industryRatioAnswer(const Request& request) {
    plat::Json list = plat::Json::array();
    for (const Industry* industry : ranked(std::begin(kIndustries), std::end(kIndustries), request,
                                           [](const Industry& i) { return i.change; }))
        list.push_back({{"code", industry->code},
                        {"name", nameOf(industry->szh, industry->en)},
                        {"change", industry->change},
                        {"count", industryCount(*industry)},
                        {"date", calendar::isoDay(calendar::today())}});
    return envelope(list);
}

Response industryDetailAnswer(const Request& request) {
    const std::string code = request.formValue("code").value_or("");
    // The industry's own stocks are ranked and cut, not the leaders of the whole market.
    std::vector<Stock> members;
    // The stocks are copied into one contiguous vector because sortedAll() takes a pointer range.
    // Its result points into `members`, which therefore must not grow or go away before the loop
    // below is done.
    for (const auto& stock : kStocks)
        if (code == stock.industry) members.push_back(stock);
    plat::Json list = plat::Json::array();
    for (const Stock* stock : sortedAll(members.data(), members.data() + members.size(), request,
                                        [](const Stock& s) { return s.ratio; }))
        list.push_back({{"secu", stock->code},
                        {"name", nameOf(stock->szh, stock->en)},
                        {"price", stock->price},
                        {"ratio", stock->ratio}});
    // The list sits under the requested code as its key, not under a fixed name. An unknown code
    // is not refused: it gets an empty list under that same code.
    return envelope({{code, list}});
}

Response searchAnswer(const Request& request) {
    const std::string key = request.formValue("key").value_or("");
    const int limit = intValue(request, "limit", 20);
    plat::Json list = plat::Json::array();
    for (const auto& stock : kStocks) {
        // A limit of 0 or below ends the search at once with an empty list, unlike in the
        // rankings, where a negative limit leaves the list whole.
        if (static_cast<int>(list.size()) >= limit) break;
        const std::string_view code(stock.code), szh(stock.szh), en(stock.en);
        std::string lowerEn(en), lowerKey(key);
        // std::tolower is only defined for values that fit an unsigned char, and the bytes of
        // Chinese text in UTF-8 can be negative as plain char, hence the parameter type.
        std::transform(lowerEn.begin(), lowerEn.end(), lowerEn.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::transform(lowerKey.begin(), lowerKey.end(), lowerKey.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        // An empty key matches every stock. Code and Chinese name are matched as typed, and only
        // the English name ignores case, so "BANK" finds "Kessmont Commercial Bank". Hits keep
        // table order, and each is an object whose single key is the stock's code.
        if (key.empty() || code.find(key) != std::string_view::npos ||
            szh.find(key) != std::string_view::npos || lowerEn.find(lowerKey) != std::string::npos)
            list.push_back({{stock.code, nameOf(stock.szh, stock.en)}});
    }
    return envelope(list);
}

Response selfStocksAnswer(const Request& request) {
    // The answers here do not use the envelope: success is a bare array, and failure is an object
    // with `code` and `message`. The token is checked first, so a user id is decrypted only once
    // its signature has held.
    if (!hasValidToken(request)) return Response::json({{"code", 403}, {"message", "token error"}});
    auto phone = phoneNumberOf(request.formValue("uid").value_or(""));
    if (!phone) return Response::json({{"code", 404}, {"message", "unknown user"}});
    // Without a "limit" field two stocks go out. The demo user follows three, so the third appears
    // in the feed only when more are asked for, while the page of own stocks lists them all.
    const int limit = intValue(request, "limit", 2);
    plat::Json list = plat::Json::array();
    for (const Stock* stock : ownStocksOf(*phone)) {
        if (static_cast<int>(list.size()) >= limit) break;
        list.push_back(
            {{"code", stock->code}, {"name", stock->szh}, {"price", stock->price}, {"ratio", stock->ratio}});
    }
    return Response::json(list);
}

Response newsAnswer(const Request& request) {
    // Negative values are raised to 0. With 25 entries, a start of 20 and a limit of 10 give the
    // last five, and a start of 25 or more gives an empty list rather than an error.
    const int start = std::max(0, intValue(request, "start", 0));
    const int limit = std::max(0, intValue(request, "limit", 10));
    plat::Json list = plat::Json::array();
    for (int i = start; i < start + limit && i < static_cast<int>(std::size(kNews)); ++i) {
        const News& news = kNews[i];
        // An entry may name a stock that is not in the table; it is then sent with an empty name
        // and a ratio of 0 instead of being dropped.
        const Stock* stock = findStock(news.stock);
        list.push_back({{"id", news.id},
                        {"type", news.type},
                        {"titl", newsTitle(news)},
                        {"pdt", newsTime(news)},
                        {"code", news.stock},
                        {"name", nameOf(stock ? stock->szh : "", stock ? stock->en : "")},
                        {"ratio", stock ? stock->ratio : 0.0},
                        {"indsc", news.indsc},
                        {"profsc", news.profsc},
                        {"dynsc", news.dynsc},
                        {"grosc", news.grosc}});
    }
    // News uses the same code/message layout as envelope() but is declared as UTF-8, so it must
    // not pass through gbkJson().
    Response response = Response::json({{"code", 200}, {"message", list}});
    response.contentType = "application/json; charset=UTF-8";
    return response;
}

bool onNewsPort(const Request& request) {
    const std::string host = request.header("Host");
    // The colon is part of the comparison, so a host ending in ":1888" does not match. The length
    // has to exceed four, so a bare ":888" without a host name does not count either.
    return host.size() > 4 && host.compare(host.size() - 4, 4, ":888") == 0;
}

Response page(const std::string& title, const std::string& body) {
    return Response::text(portalStyledPage(title, body), "text/html; charset=utf-8");
}

// Text that comes from a request has to pass through here before it is put into a page, as
// stockPage() does with the code it could not find. The result suits element text and attributes
// in double quotes; single quotes are left as they are.
std::string escaped(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// The code as people read it, without the exchange's suffix: "713120".
std::string shownCode(std::string_view code) {
    // Without an underscore find() gives npos, and substr() then keeps the whole code.
    return std::string(code.substr(0, code.find('_')));
}

const Industry* industryOf(const Stock& stock) {
    for (const auto& industry : kIndustries)
        if (std::string_view(industry.code) == stock.industry) return &industry;
    return nullptr;
}

// `format` has to take exactly one double, since nothing checks it at run time. Output beyond 63
// characters is cut off.
std::string figure(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string quoteTable(const Stock& stock) {
    // A stock at exactly zero gets an empty class, so it is styled neither as a riser nor as a
    // faller.
    const char* trend = stock.ratio > 0 ? "up" : stock.ratio < 0 ? "down" : "";
    // The previous close is not stored but derived from price and percentage: 5.21 at +0.58 gives
    // 5.21 / 1.0058, shown as 5.18.
    const double previous = stock.price / (1 + stock.ratio / 100);
    const Industry* industry = industryOf(stock);
    return "<table><tr><th>最新价</th><td class=\"" + std::string(trend) + "\">" +
           figure("%.2f", stock.price) + "</td><th>涨跌幅</th><td class=\"" + trend + "\">" +
           figure("%+.2f%%", stock.ratio) + "</td></tr><tr><th>昨收</th><td>" + figure("%.2f", previous) +
           "</td><th>换手率</th><td>" + figure("%.2f%%", stock.tun) + "</td></tr><tr><th>所属行业</th><td>" +
           (industry ? industry->szh : "—") + "</td><th>行业涨跌</th><td>" +
           (industry ? figure("%+.2f%%", industry->change) : "—") + "</td></tr></table>";
}

// Scores out of 100 that follow the day's move and turnover, so each stock reads differently.
std::string diagnosis(const Stock& stock) {
    // The casts drop the fraction before the limits of 20 and 95 apply. 岚泉酒业 with ratio 2.35 and
    // turnover 0.41 gets 60 + 7.05, so 67, and 55 + 1.64 + 2.35, so 58. A turnover of 9.46 with a
    // ratio of 10.02 would make 102 for money and is held at 95.
    const int technical = std::clamp(static_cast<int>(60 + stock.ratio * 3), 20, 95);
    const int money = std::clamp(static_cast<int>(55 + stock.tun * 4 + stock.ratio), 20, 95);
    // Depends on the last digit of the code before its suffix, giving 50 to 86, so every code has
    // to end in a digit there. "712406" gives 50 + 6 * 4 = 74.
    const int fundamental = 50 + (shownCode(stock.code).back() - '0') * 4;
    // Integer division rounds down: 67, 58 and 74 add up to 199 and give 66, which falls into the
    // middle verdict.
    const int overall = (technical + money + fundamental) / 3;
    const char* verdict = overall >= 70   ? "走势较强，可继续关注"
                          : overall >= 55 ? "震荡整理，宜观望"
                                          : "走势偏弱，注意风险";
    std::string body = "<h2>综合诊断</h2><p>综合评分 <b>" + std::to_string(overall) + "</b> 分：" + verdict +
                       "。</p><table><tr><th>技术面</th><td>" + std::to_string(technical) +
                       "</td></tr><tr><th>资金面</th><td>" + std::to_string(money) +
                       "</td></tr><tr><th>基本面</th><td>" + std::to_string(fundamental) +
                       "</td></tr></table>";
    body += "<h2>要点</h2><ul>";
    body += stock.ratio > 0   ? "<li>今日放量上涨，短期均线向上发散。</li>"
            : stock.ratio < 0 ? "<li>今日缩量回调，关注下方支撑位。</li>"
                              : "<li>今日平盘整理，多空力量均衡。</li>";
    body += stock.tun > 3 ? "<li>换手活跃，资金分歧较大。</li>" : "<li>换手平稳，筹码相对集中。</li>";
    body += "<li>近一季度经营稳健，估值处于行业中游。</li></ul>";
    return body;
}

Response stockPage(const Request& request, bool withDiagnosis) {
    const std::string code = request.formValue("secu").value_or("");
    const Stock* stock = findStock(code);
    // An unknown code gets an ordinary page with a message, and the status is left alone, whereas
    // newsPage() sets 404 for an unknown entry. The code is echoed from the request, so it is
    // escaped first.
    if (!stock) return page("未找到该股票", "<p>没有代码为 " + escaped(code) + " 的股票，请检查后重试。</p>");
    std::string body = "<h1>" + std::string(stock->szh) + " <span class=\"note\">" + shownCode(stock->code) +
                       "</span></h1>" + quoteTable(*stock);
    if (withDiagnosis) body += diagnosis(*stock);
    body += "<p class=\"note\">行情截至 " + calendar::isoDay(calendar::today()) +
            "，数据仅供参考，不构成投资建议。</p>";
    return page(std::string(stock->szh) + (withDiagnosis ? " 个股诊断" : " 个股行情"), body);
}

Response predictionPage() {
    const Quote& composite = kQuotes[0];
    // Support lies 1.5 percent below the index, rounded down to a full ten, and resistance 1.5
    // percent above, rounded up. For 3287.45 that is 3238.14, so 3230, and 3336.76, so 3340.
    const double support = std::floor(composite.val * 0.985 / 10) * 10;
    const double pressure = std::ceil(composite.val * 1.015 / 10) * 10;
    std::string body = "<h2>" + calendar::isoDay(calendar::today()) + " 大盘研判</h2>";
    // The direction is told by the word in the format, so the number goes in without its sign;
    // otherwise a fall would read as falling by a negative amount.
    body += "<p>凯证综指收于 " + figure("%.2f", composite.val) + " 点，" +
            figure(composite.ratio >= 0 ? "上涨 %.2f%%" : "下跌 %.2f%%", std::fabs(composite.ratio)) +
            "。短期有望震荡上行，量能能否持续是关键。</p>";
    body += "<table><tr><th>支撑位</th><td>" + figure("%.0f", support) + "</td></tr><tr><th>压力位</th><td>" +
            figure("%.0f", pressure) +
            "</td></tr><tr><th>短期趋势</th><td class=\"up\">震荡偏强</td></tr>"
            "<tr><th>中期趋势</th><td>区间整理</td></tr></table>";
    body += "<h2>板块关注</h2><ul>";
    // These are always styled as risers, whatever their sign, so the three picked here have to be
    // industries with a positive change.
    for (const Industry* industry : {&kIndustries[6], &kIndustries[2], &kIndustries[3]})
        body += "<li>" + std::string(industry->szh) + " <span class=\"up\">" +
                figure("%+.2f%%", industry->change) + "</span></li>";
    body += "</ul><p class=\"note\">以上观点仅供参考，不构成投资建议。</p>";
    return page("大盘预测", body);
}

// A few paragraphs in the manner of the entry's kind, with its scores, so the page reads as an article.
std::string articleBody(const News& news) {
    const char* kind = news.type == 1 ? "公告" : news.type == 2 ? "研究报告" : "市场资讯";
    const Stock* stock = findStock(news.stock);
    // When the stock is not in the table, its number without the suffix stands in for name and
    // number.
    const std::string security =
        stock ? std::string(stock->szh) + "（" + shownCode(stock->code) + "）" : shownCode(news.stock);
    std::string body =
        "<p class=\"meta\">" + newsTime(news) + "　" + kind + "　相关证券 " + security + "</p>";
    if (news.type == 1) {
        body +=
            "<p>本公司及董事会全体成员保证公告内容真实、准确、完整，没有虚假记载、误导性陈述或重大遗漏。</p>"
            "<p>公司将严格按照有关规定履行信息披露义务，敬请广大投资者注意投资风险。</p>";
    } else if (news.type == 2) {
        body +=
            "<p>我们维持行业“增持”评级。板块估值处于历史中枢下方，基本面改善的确定性较高。</p>"
            "<p>风险提示：需求恢复不及预期，原材料价格大幅波动，政策推进慢于预期。</p>";
    } else {
        body +=
            "<p>今日两市成交额较上一交易日有所放大，板块轮动加快，资金关注度明显提升。</p>"
            "<p>分析人士认为，短期市场仍以结构性行情为主，投资者宜关注业绩确定性较高的方向。</p>";
    }
    char scores[200];
    // snprintf counts bytes, and each Chinese character takes three in UTF-8. A longer text needs
    // a larger buffer, or it is cut, possibly in the middle of a character and before the closing
    // tag.
    std::snprintf(scores, sizeof scores, "<p>综合评分：行业 %.0f　盈利 %.0f　动量 %.0f　成长 %.0f</p>",
                  news.indsc, news.profsc, news.dynsc, news.grosc);
    return body + scores;
}

Response newsPage(const Request& request) {
    // The id is the last segment of the path, which the wildcard route leaves open. If there were
    // no slash, npos + 1 would wrap to 0 and the whole path would be taken as the id.
    const std::string id = request.path.substr(request.path.rfind('/') + 1);
    for (const auto& news : kNews)
        if (id == news.id) return page(newsTitle(news), articleBody(news));
    Response missing = page("内容不存在", "");
    missing.status = 404;
    return missing;
}

// The feeds by path, each behind the access check.
Response feedAnswer(const Request& request) {
    const std::string& path = request.path;
    // Own stocks and news come before the common check below because they refuse in the same
    // unconverted JSON they answer in, not in GBK.
    if (path == "/velmora/get") {
        if (!isSigned(request)) return Response::json({{"code", 401}, {"message", "accessKey invalid"}});
        return selfStocksAnswer(request);
    }
    if (path == "/portalmobile/api/stock/strategy") {
        // The port is checked before the access key, so a request on another port gets 404 even
        // when its headers are right.
        if (!onNewsPort(request)) return Response::text("not found", "text/plain", 404);
        if (!isSigned(request)) return Response::json({{"code", 401}, {"message", "accessKey invalid"}});
        return newsAnswer(request);
    }
    // For the remaining paths the headers are checked before the path is matched, so an unsigned
    // request to an unknown path gets the refusal and not a 404.
    if (!isSigned(request)) return refusal(401, "accessKey无效");
    if (path == "/portalmobile/api/index.json") return indexAnswer(request);
    if (path == "/portalmobile/api/company/ratio.json") return companyRatioAnswer(request);
    if (path == "/portalmobile/api/company/tun.json") return hotAnswer(request);
    if (path == "/portalmobile/api/industry/ratio.json") return industryRatioAnswer(request);
    if (path == "/portalmobile/api/industry/detail.json") return industryDetailAnswer(request);
    if (path == "/portalmobile/api/company/search.json") return searchAnswer(request);
    return Response::text("not found", "text/plain", 404);
}

// Unlike the keys, the host is read from the settings at every registration. If the setting
// changes after installation, a fault set later is registered on the new host and leaves the old
// host's route alone.
std::string host() {
    return setting("financeServiceHost");
}

}  // namespace

void installFinanceEndpoints(Simulator& simulator) {
    // The keys are taken before any route is registered here, so that no request can reach a check
    // that has nothing to compare with.
    takeServiceKeys();
    // All feeds share one handler that tells them apart by path, so a new feed needs an entry here
    // and a branch in feedAnswer().
    for (const char* path :
         {"/portalmobile/api/index.json", "/portalmobile/api/company/ratio.json",
          "/portalmobile/api/company/tun.json", "/portalmobile/api/industry/ratio.json",
          "/portalmobile/api/industry/detail.json", "/portalmobile/api/company/search.json",
          "/portalmobile/api/stock/strategy", "/velmora/get"})
        simulator.route(host(), "GET", path, feedAnswer);
    // The pages do not go through feedAnswer(), so they ask for no access key or source header.
    simulator.route(host(), "GET", "/stock/index", [](const Request& r) { return stockPage(r, false); });
    simulator.route(host(), "GET", "/evaluate", [](const Request& r) { return stockPage(r, true); });
    simulator.route(host(), "GET", "/prediction/index", [](const Request&) { return predictionPage(); });
    // This page shows a user's own data, so it applies the same token check to its query as the
    // own-stocks feed does.
    simulator.route(host(), "GET", "/velmora/mine", [](const Request& request) {
        if (!hasValidToken(request)) return page("签名错误", "<p>请重新登录后再试。</p>");
        auto phone = phoneNumberOf(request.formValue("uid").value_or(""));
        if (!phone) return page("用户不存在", "");
        std::string rows;
        for (const Stock* stock : ownStocksOf(*phone))
            rows += "<h2>" + std::string(stock->szh) + "</h2>" + quoteTable(*stock);
        return page("我的自选股", rows);
    });
    simulator.route(host(), "GET", "/recomd/*", newsPage);
}

void serveFinanceFault(Simulator& simulator, const std::string& path, FinanceFault fault) {
    // The handler runs long after this call has returned, so `fault` and `path` are captured by
    // value. The simulator is captured by reference and has to outlive the route.
    simulator.route(host(), "GET", path, [&simulator, fault, path](const Request& request) {
        // Own stocks normally arrive as a bare array without the envelope, so their wrong-shape
        // and empty answers have to leave it out as well.
        const bool selfStocks = path == "/velmora/get";
        switch (fault) {
            case FinanceFault::ErrorStatus:
                return Response::text("<html><body>502 Bad Gateway</body></html>", "text/html", 502);
            case FinanceFault::Refused:
                return refusal(500, "系统繁忙");
            case FinanceFault::WrongShape:
                if (selfStocks) return Response::json({{"code", 500}, {"message", "系统繁忙"}});
                // The envelope still says 200, and only `message` is off, being a text where a
                // list belongs. A client that looks at `code` alone does not notice this fault.
                return envelope("维护中");
            case FinanceFault::EmptyList:
                if (selfStocks) return Response::json(plat::Json::array());
                // This feed keys its list by industry code, so its empty answer keeps the object
                // around the empty list. A bare array would be a wrong shape and not an empty
                // result.
                if (path == "/portalmobile/api/industry/detail.json")
                    return envelope({{request.formValue("code").value_or(""), plat::Json::array()}});
                return envelope(plat::Json::array());
            case FinanceFault::WrongCharset: {
                // 0xFF starts no GBK character, so the text cannot be read.
                Response response = Response::text(
                    "{\"code\":200,\"message\":[{\"code\":\"712406_KS\",\"name\":{\"szh\":\"\xff\xff\"}}]}",
                    "application/json; charset=GBK");
                return response;
            }
            case FinanceFault::Held:
                // The request is held for up to 600 seconds, less if the simulator stops, and then
                // gets its normal answer, access check included.
                simulator.waitUnlessStopped(plat::Seconds(600));
                return feedAnswer(request);
        }
        // Each case above returns, so only a value outside the listed ones gets here, and it is
        // served as if there were no fault.
        return feedAnswer(request);
    });
}

// The body is sent as it is, with no access check, envelope or GBK conversion, so the caller has
// to supply the complete answer. The handler keeps its own copy of it.
void serveFinanceAnswer(Simulator& simulator, const std::string& path, const plat::Json& body) {
    simulator.route(host(), "GET", path, [body](const Request&) { return Response::json(body); });
}

void holdFinanceSearch(Simulator& simulator, const std::string& key) {
    simulator.route(host(), "GET", "/portalmobile/api/company/search.json",
                    [&simulator, key](const Request& request) {
                        // Only a search for exactly this key is held; other keys are answered at
                        // once, so a later search can overtake the held one. The held request
                        // still gets its normal answer at the end.
                        if (request.formValue("key") == key) simulator.waitUnlessStopped(plat::Seconds(600));
                        return feedAnswer(request);
                    });
}

}  // namespace sim
