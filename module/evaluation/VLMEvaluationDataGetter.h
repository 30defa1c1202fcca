#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"
#include "platform/core/Time.h"

// The last site the user used, from the service's answer.
struct VLMLastSite {
    std::string name;
    std::string code;
    std::string loginTime;
    std::optional<double> latitude;
    std::optional<double> longitude;
};

// Nothing unless the answer holds a non-empty name, code and login time.
std::optional<VLMLastSite> vlm_readLastSite(const plat::Json& site);
// The texts among the service's complaint reasons, in order; nothing but an array holds any.
std::vector<std::string> vlm_readComplainReasons(const plat::Json& reasons);

// The client side of the hotspot survey: which site the user last used, the complaint reasons the
// survey offers, the user's rating and the wish not to be asked for a while. Main thread only; every
// block runs once, on the main loop.
class VLMEvaluationDataGetter : public std::enable_shared_from_this<VLMEvaluationDataGetter> {
public:
    // A survey is not due again within this time after the last one became due.
    static constexpr double kQueryInterval = 14400.0;

    static VLMEvaluationDataGetter& sharedInstance();

    // Calls `block` only when the user is logged in to the web service, no survey became due within
    // kQueryInterval, and the site answer was complete (its values are then stored). A query already
    // running does not stop another.
    void queryServer(plat::OnceCallback<void()> block);
    void doNotBotherMe(plat::OnceCallback<void(bool success)> callback);
    // The decoded answer when it is an object; nothing otherwise.
    void getLastField(plat::OnceCallback<void(const std::optional<plat::Json>& site)> callback);
    void commitMyEvaluation(const plat::Json& body, plat::OnceCallback<void(bool success)> callback);
    // The decoded answer when it is an array; nothing otherwise.
    void getComplainList(plat::OnceCallback<void(const std::optional<plat::Json>& reasons)> callback);

    // Written only by a complete query; nothing before the first.
    std::optional<std::string> siteName;
    std::optional<std::string> siteCode;
    std::optional<std::string> loginTime;
    std::optional<double> latitude;
    std::optional<double> longitude;
    // The service's reasons; the survey adds its own free-text reason to this same list.
    std::optional<std::vector<std::string>> reasonArray;

    VLMEvaluationDataGetter() = default;  // use sharedInstance()

private:
    void siteAnswered(const std::optional<plat::Json>& site, plat::OnceCallback<void()> block);
    // The main loop's steady time of the last complete query.
    std::optional<plat::Nanos> lastQueryTime_;
};
